/*
 * Ignores the requested delay: onDone is handed on with BandSeconds.
 */
#include "screens/BandLucky7.h"

#include <utility>

namespace Screens {

void BandLucky7::Do(double /*delay*/, Callback onDone) {
    CompleteAfter(BandSeconds, std::move(onDone));
}

}  // namespace Screens
