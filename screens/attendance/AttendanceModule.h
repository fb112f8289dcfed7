#pragma once
// Makes the attendance popup's components known to templates ("DailyRewardPopup").
namespace Screens {

struct AttendanceModule {
    // Idempotent.
    static void Install();
};

}  // namespace Screens
