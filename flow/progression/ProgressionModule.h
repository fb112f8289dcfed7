#pragma once
// Puts the real daily missions and achievements behind their flow facades.
namespace Flow {

class ProgressionModule {
  public:
    // Registers the installation to run before the first scene loads.
    static void Install();
    static void InstallNow();
};

}  // namespace Flow
