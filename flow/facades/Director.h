#pragma once
// The two app-run statics of the start-up director that the puzzle reads and writes.
#include <cstdint>

namespace Flow {

class Director {
  public:
    // Games started since the app was opened.
    static inline std::int32_t playCountByOneSession = 0;
    // The rate popup was queued in this app run.
    static inline bool isRatePopupSaw = false;

    static void ResetForTests() {
        playCountByOneSession = 0;
        isRatePopupSaw = false;
    }
};

}  // namespace Flow
