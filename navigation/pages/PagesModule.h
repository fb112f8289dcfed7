#pragma once
// Puts the page and overlay containers into the template registry ("PageParent",
// "OverlayParent") and resets the page and overlay registries between tests.
namespace Navlor {

class PagesModule {
  public:
    static void Install();
    static void ResetForTests();
};

}  // namespace Navlor
