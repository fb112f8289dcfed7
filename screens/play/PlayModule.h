#pragma once
// The play page's module: the page component and the game controller's types for the
// "PlayScene" template, and the page's drawn sprites. Idempotent.
namespace Screens {

class PlayModule {
  public:
    static void Install();
};

}  // namespace Screens
