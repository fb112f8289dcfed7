/*
 * Stores the combo and schedules the callback for ShowSeconds after the delay.
 */
#include "screens/PopCombo.h"

#include <utility>

namespace Screens {

void PopCombo::Do(double delay, std::int32_t combo, Callback onDone) {
    combo_ = combo;
    CompleteAfter(delay + ShowSeconds, std::move(onDone));
}

}  // namespace Screens
