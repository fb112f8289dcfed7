#pragma once
// The random gift box timer as the play page and the controller drive it: bound to the
// box button on entering the play page, stopped on leaving, restarted after popups. A
// static facade over the installed timer; with none installed every call does nothing
// and the timer reads as inactive.
#include <functional>
#include <memory>

namespace engine {
class GameObject;
}

namespace Flow {

// What the flow subsystem installs; the defaults are the no-op.
class IRandomBoxManager {
  public:
    virtual ~IRandomBoxManager() = default;
    virtual void Init(engine::GameObject* randomBox) { (void)randomBox; }
    virtual bool IsTimerActive() const { return false; }
    virtual void ResetTime() {}
    virtual void StopTimer() {}
    virtual void ShowRandomBox() {}
    virtual void ResetRandomBoxRestrictions() {}
};

class RandomBoxManager {
  public:
    using Port = std::function<void()>;

    // Binds the timer to the box button (which may be destroyed later) and starts it.
    static void Init(engine::GameObject* randomBox);
    static bool IsTimerActive();
    static void ResetTime();
    static void StopTimer();
    static void ShowRandomBox();
    static void ResetRandomBoxRestrictions();

    // The installed timer, or null.
    static IRandomBoxManager* Instance();
    // Null restores the no-op.
    static void Install(std::shared_ptr<IRandomBoxManager> manager);
    // A recorder of ResetTime alone, for callers' tests; empty restores the no-op.
    static void SetPort(Port port);
    static void ResetForTests() { Install(nullptr); }
};

}  // namespace Flow
