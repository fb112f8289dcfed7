#pragma once
// Before the first scene: when the app's publisher differs from the one saved at the last
// launch (or the former publisher "quastel" meets an install with nothing saved), the
// consent answers are reset so the user is asked again.
#include <cstdint>
#include <string>

namespace TivraPlatform {

enum class PublisherTransferState : std::int32_t {
    NotInitialized = 0,
    NotInitializedQuastel = 1,
    PublisherMatched = 2,
    PublisherNotMatched = 3,
};

std::string PublisherTransferStateName(PublisherTransferState state);

class PublisherTransfer {
  public:
    static constexpr const char* BeforePublisherKey = "publishertransfer_before_publisher_key";
    static constexpr const char* FormerPublisher = "quastel";

    static std::int32_t Init();
    // The saved id is compared exactly (case counts); NotInitialized with an empty publisher
    // after a caught failure.
    static PublisherTransferState GetTransferState(std::string& currentPublisher);
    // Deletes the legacy consent keys, then withdraws both consent answers.
    static std::int32_t DeleteConsent();
};

}  // namespace TivraPlatform
