#pragma once
// Puts the navigation's components into the template registry once ("IndicatorWithMessage",
// "Spinner", "CanvasPopupHandler", "PopupParent", "DefaultAnimation"), with the UI and
// input modules they build on, and resets the navigation's static state between tests.
namespace Navlor {

class NavigationModule {
  public:
    static void Install();
    // Every static of the navigation back to its start value.
    static void ResetForTests();
};

}  // namespace Navlor
