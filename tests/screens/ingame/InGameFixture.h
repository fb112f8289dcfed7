#pragma once
// The play page with the real in-game popups (pause, wait, continue, out-of-moves) from
// their packaged templates, "MainScene" as a test page, the analytics recorder and a
// platform context for the recover point.
#include <memory>
#include <string>
#include <vector>

#include "analytics/AnalyticsHelper.h"
#include "platform/core/PlatformContext.h"
#include "tests/screens/play/PlayPageFixture.h"

namespace ingame_test {

class InGamePage : public play_test::PlayPage {
  public:
    explicit InGamePage(int width = 90, int height = 160);
    ~InGamePage();

    // Every "LevelQuality" event's values, in order.
    std::vector<std::vector<std::string>> LevelQualityEvents() const;
    // The open popups by name, bottom first.
    std::vector<std::string> Open() const { return fixture.OpenPopups(); }
    engine::GameObject* InPopup(const std::string& name) const;  // under the top popup
    // A popup queued by the press takes frames to load before the stack changes: a few
    // frames, then until settled.
    bool Tap(const std::string& control) {
        bool tapped = fixture.Tap(control);
        Run(0.3, 0.1);
        Settle();
        return tapped;
    }
    void Back() {
        fixture.Back();
        Run(0.3, 0.1);
        Settle();
    }
    // A tap on the control (empty: the back key), then the clicks heard right after it
    // ("button", "button_start", "button_popup"), before any closing animation runs out.
    std::vector<std::string> PressAndListen(const std::string& control);
    // Frames of the given delta for `seconds` of game time.
    void Run(double seconds, double delta = 0.05);

    std::shared_ptr<Analytics::AnalyticsRecorder> analytics;
    std::unique_ptr<TivraPlatform::PlatformContext> context;
};

}  // namespace ingame_test
