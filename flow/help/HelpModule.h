#pragma once
// Registers the help pages' template types and art (and the cell and wastebasket types the
// page templates hold). Safe to call more than once.
namespace Flow {

class HelpModule {
  public:
    static constexpr const char* BombPageTemplate = "BombPage";
    static constexpr const char* HammerPageTemplate = "HammerPage";
    static constexpr const char* UndoPageTemplate = "UndoPage";
    static constexpr const char* WastebasketPageTemplate = "WastebasketPage";

    static void Install();
};

}  // namespace Flow
