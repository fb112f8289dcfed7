#pragma once
// Inside the stand-in: puts each SDK object back to its first state (tests).
namespace FirebaseSdk::detail {

void ResetSdkObjects();

}  // namespace FirebaseSdk::detail
