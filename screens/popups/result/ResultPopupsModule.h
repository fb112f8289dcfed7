#pragma once
// The end of a game: the result popup "ClearPopup", the rate popup and the feedback offer,
// their templates of the same names and their drawn art.
namespace Screens {

class ResultPopupsModule {
  public:
    // Idempotent for the components; the sprites are registered again every call (a test
    // may have cleared the sprite library).
    static void Install();
};

}  // namespace Screens
