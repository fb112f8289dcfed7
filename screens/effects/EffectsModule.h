#pragma once
// Makes the play-screen effects known to templates: the counting label, the decorative
// loops and the press feedback. Safe to call any number of times; the effects call it when
// they are made, so a component added in code has its siblings' types registered too.
namespace Screens {

class EffectsModule {
  public:
    static void Install();
};

}  // namespace Screens
