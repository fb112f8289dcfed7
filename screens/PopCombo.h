#pragma once
// The combo pop-up, pooled under "PopCombo": shows the combo count and calls back after
// its delay and a short show.
#include <cstdint>

#include "screens/TimedStub.h"

namespace Screens {

class PopCombo : public TimedStub {
  public:
    static constexpr double ShowSeconds = 0.5;

    void Do(double delay, std::int32_t combo, Callback onDone);

    std::int32_t combo() const { return combo_; }

  private:
    std::int32_t combo_ = 0;
};

}  // namespace Screens
