#pragma once
// The popups over the play page during a game: pause, wait, continue and out-of-moves.
// Install() makes their components known to the templates; idempotent.
namespace Screens {

class InGamePopupsModule {
  public:
    static void Install();
};

}  // namespace Screens
