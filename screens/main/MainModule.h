#pragma once
// The main menu's module: "MainScene", the two mode-unlock popups and the board-size popup,
// their components and drawn sprites. Idempotent.
namespace Screens {

class MainModule {
  public:
    static void Install();
};

}  // namespace Screens
