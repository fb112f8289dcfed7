#pragma once
// Where the hot keys and cheat buttons that pages and popups declare reach the developer
// tools. Until those tools install their hooks, every call does nothing and succeeds.
#include <cstdint>
#include <functional>

namespace Navlor {

class DeveloperHooks {
  public:
    using Hook = std::function<std::int32_t(const void* caller)>;
    struct Hooks {
        Hook addKeyBindings;
        Hook removeKeyBindings;
        Hook addCheatButtons;
        Hook removeCheatButtons;
    };

    static std::int32_t AddKeyBindings(const void* caller);
    static std::int32_t RemoveKeyBindings(const void* caller);
    static std::int32_t AddCheatButtons(const void* caller);
    static std::int32_t RemoveCheatButtons(const void* caller);

    // The developer tools (or a test) install theirs; empty hooks do nothing.
    static void Install(Hooks hooks);
    static void ResetForTests();
};

}  // namespace Navlor
