#pragma once
// Puts the periphery's components into the template registry once ("ScaleAnimation",
// "SlideAnimation"), over the navigation core's own.
namespace Navlor {

class PeripheryModule {
  public:
    static void Install();
};

}  // namespace Navlor
