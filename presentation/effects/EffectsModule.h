#pragma once
// Makes the play-screen effects known to templates and the pool (the counting label, the
// pop-ups, the band, the fireworks, the loops, the press feedback). Both are safe to call
// any number of times.
namespace Screens {

class EffectsModule {
  public:
    // The types and the drawn art (registered again on every call, for a test that cleared
    // the sprite library): what the game does at start-up, before the sprite cache fills.
    static void Install();
    // The types alone: the effects call it when they are made, and the kit; their art is
    // then drawn the first time an effect shows it.
    static void RegisterTypes();
};

}  // namespace Screens
