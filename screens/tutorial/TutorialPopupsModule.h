#pragma once
// Makes the tutorial popups' handlers known to templates, with the tutorial controllers and
// boards they host; safe to call again.
namespace Screens {

class TutorialPopupsModule {
  public:
    static void Install();
};

}  // namespace Screens
