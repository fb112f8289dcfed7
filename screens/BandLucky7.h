#pragma once
// The lucky-seven band, pooled under "BandLucky7": calls back at the end of its band time.
// The delay is not read (the band starts at once).
#include "screens/TimedStub.h"

namespace Screens {

class BandLucky7 : public TimedStub {
  public:
    static constexpr double BandSeconds = 1.0;

    void Do(double delay, Callback onDone);
};

}  // namespace Screens
