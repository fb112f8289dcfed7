#pragma once
// The one free continue of early installs, as a scene-object singleton that survives scene
// loads. The answer comes from a replaceable port: until the flow subsystem installs its
// rule this is a plain flag, false at start (no free continue).
#include <cstdint>
#include <memory>

#include "foundation/tasks/SingletonBehaviour.h"

namespace Flow {

class IUIUXPort {
  public:
    virtual ~IUIUXPort() = default;
    virtual bool IsFreeContinueUser() = 0;
    virtual void SetFreeContinueUser(bool value) = 0;
};

class UIUX : public TivraModule::SingletonBehaviour<UIUX> {
  public:
    static bool isFreeContinueUser();
    // The continue popup writes false once it has shown the free continue; true gives
    // nothing back under the real rule.
    static void SetFreeContinueUser(bool value);
    // A version's digits scaled to four places: 145 (1.4.5) counts as 1450.
    static std::int32_t Make4Digits(std::int32_t version) { return version < 1000 ? version * 10 : version; }
    // The pause and quit log hook: it has nothing to send.
    void SendLog() {}

    // Null restores the plain flag (keeping its value).
    static void SetPort(std::shared_ptr<IUIUXPort> port);
    // No port and the flag false.
    static void ResetForTests();
};

}  // namespace Flow
