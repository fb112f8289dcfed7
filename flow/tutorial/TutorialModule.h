#pragma once
// Makes the two tutorial controllers known to templates ("TutorialManager",
// "BombTutorialManager") with the sprites their boards name; safe to call again.
namespace Flow {

class TutorialModule {
  public:
    static void RegisterTemplateTypes();
};

}  // namespace Flow
