#pragma once
// The answers of the pause flow's two popups: the pause popup closes with a
// PAUSED_UXTEST_CLOSE_TYPE, which is also the wait popup's parameter; the wait popup
// closes with a WAIT_CLOSE_TYPE.
#include <cstdint>

namespace Screens {

enum class PAUSED_UXTEST_CLOSE_TYPE : std::int32_t { QUIT = 0, RESET = 1, CLOSE = 2 };
enum class WAIT_CLOSE_TYPE : std::int32_t { QUIT = 0, RESET = 1, CLOSE = 2 };

}  // namespace Screens
