/*
 * Formats the score with a plus sign, 120 as "+120", and schedules completion.
 */
#include "screens/PopScore.h"

#include <utility>

namespace Screens {

void PopScore::Do(double delay, std::int64_t score, Callback callback) {
    text_ = "+" + std::to_string(score);
    CompleteAfter(delay + ShowSeconds, std::move(callback));
}

}  // namespace Screens
