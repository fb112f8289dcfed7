#pragma once
// Pages and overlays that journal their hooks, a transition that takes a chosen number of
// frames, and a fixture with fresh page and overlay registries.
#include <any>
#include <cstdint>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "navigation/pages/OverlayHandler.h"
#include "navigation/pages/PageHandler.h"
#include "tests/navigation/NavigationTestSupport.h"

namespace pages_test {

class JournalPage : public Navlor::PageHandler {
  public:
    std::string failOn;
    void OnWillEnter(const std::any& param) override;
    void OnDidEnter(const std::any& param) override;
    void OnWillLeave() override;
    void OnDidLeave() override;
    void OnEscape() override;

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    void Note(const std::string& hook);
};

class JournalOverlay : public Navlor::OverlayHandler {
  public:
    std::string failOn;
    void OnWillEnter(const std::any& param) override;
    void OnDidEnter(const std::any& param) override;
    void OnWillLeave() override;
    void OnDidLeave() override;

  private:
    void Note(const std::string& hook);
};

// Journals each direction with the lock state, waits `frames` frames, then completes;
// `throwOut`/`throwIn` make that direction fail outward.
class FramesTransition : public Navlor::IPageTransition {
  public:
    int frames = 2;
    bool throwOut = false;
    bool throwIn = false;
    engine::Task<std::int32_t> TransitionIn(Navlor::IPageHandler* page) override;
    engine::Task<std::int32_t> TransitionOut(Navlor::IPageHandler* outPage) override;

  private:
    engine::Task<std::int32_t> Run(std::string what, bool fail);
};

// "<ScreenLock>/<escape lock count>/<back-key stack size>".
std::string PageLockState();

// A page object named `name` holding a JournalPage; with a canvas and a full-screen image
// of `color` when `drawn`.
JournalPage* MakePage(const std::string& name, bool drawn = false,
                      engine::Color color = engine::Color::white());

class PagesTest : public nav_test::NavigationTest {
  protected:
    PagesTest();
    ~PagesTest() override;
};

}  // namespace pages_test
