#pragma once
// The developer tools' gate and start-up: the hot keys and the cheat pad exist only while the
// profile carries the developer-cheat flag. --dev-tools (or the TIVRA_DEV_TOOLS build)
// switches the flag on for the run without storing it; a back-end level with it (a QA
// account) turns the tools on too.
namespace Tools {

class DeveloperTools {
  public:
    // The tools' template components; idempotent.
    static void RegisterTemplateTypes();
    // Before the first scene: the hooks on the profile's user-level event. With
    // `forceEnabled`, the developer-cheat bit is added to every level this run sets.
    static void RegisterStartupHooks(bool forceEnabled);
    // What the user-level event runs: with the flag, creates the pad once, initialises the
    // hot-key overlay once and installs the page and popup managers' developer hooks.
    static void OnCompleteSetUserLv();
    static bool IsCreated();

    static void ResetForTests();
};

}  // namespace Tools
