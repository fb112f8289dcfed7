#pragma once
// The score pop-up, pooled under "PopScore": shows "+score" and calls back 1.0 s after
// its delay. The look (rise and fade) is left to the screens subsystem.
#include <cstdint>
#include <string>

#include "engine/core/Math.h"
#include "screens/TimedStub.h"

namespace Screens {

class PopScore : public TimedStub {
  public:
    static constexpr double ShowSeconds = 1.0;

    void Do(double delay, std::int64_t score, Callback callback);
    void SetTextColor(engine::Color color) { textColor_ = color; }

    const std::string& text() const { return text_; }
    engine::Color textColor() const { return textColor_; }

  private:
    std::string text_;
    engine::Color textColor_ = engine::Color::white();
};

}  // namespace Screens
