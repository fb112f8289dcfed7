#pragma once
// Whether the player still has the one free continue. Until the flow subsystem installs
// its answer this is a plain flag, false at start (no free continue).
#include <memory>

namespace Flow {

class IUIUXPort {
  public:
    virtual ~IUIUXPort() = default;
    virtual bool IsFreeContinueUser() = 0;
    virtual void SetFreeContinueUser(bool value) = 0;
};

class UIUX {
  public:
    static bool isFreeContinueUser();
    // The continue popup clears it once it has shown the free continue; tests script it.
    static void SetFreeContinueUser(bool value);

    // Null restores the plain flag (keeping its value).
    static void SetPort(std::shared_ptr<IUIUXPort> port);
    // No port and the flag false.
    static void ResetForTests();
};

}  // namespace Flow
