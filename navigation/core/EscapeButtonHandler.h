#pragma once
// The back-key dispatcher: a stack of listeners, the page at the bottom and the open
// popups above it. Once per frame, when the back key was released and neither screen
// lock nor its own lock count holds it, the last listener alone gets OnEscape().
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/tasks/SingletonBehaviour.h"
#include "navigation/core/HandlerRef.h"

namespace Navlor {

class IEscapeListener {
  public:
    virtual ~IEscapeListener() = default;
    virtual void OnEscape() = 0;
};

// Optional: names a listener in trace lines.
class IEscapeDetailListener {
  public:
    virtual ~IEscapeDetailListener() = default;
    virtual std::string EscapeListenerName() const = 0;
};

class EscapeButtonHandler : public TivraModule::SingletonBehaviour<EscapeButtonHandler> {
  public:
    std::int32_t PushListener(IEscapeListener* handler);
    std::int32_t PopListener();
    std::int32_t Insert(int i, IEscapeListener* handler);
    std::int32_t Remove(int i);
    // Removes the topmost entry of this listener; false when it is not on the stack.
    bool RemoveListener(const IEscapeListener* handler);
    std::int32_t ClearListeners();
    std::int32_t Lock();
    std::int32_t Unlock();
    std::int32_t Count() const;
    // Bottom first; a destroyed listener reads as null.
    std::vector<IEscapeListener*> Listeners() const;
    std::int32_t LockCount() const { return lockCount_; }
    bool EnableLog() const { return enableLog_; }
    void SetEnableLog(bool enable) { enableLog_ = enable; }
    std::vector<std::string> GetListenerNames() const;
    static std::string GetName(const IEscapeListener* listener);

    // The per-frame dispatch (Update runs it).
    std::int32_t Dispatch();

  protected:
    void Update() override;

  private:
    std::string JoinedNames() const;

    std::vector<HandlerRef<IEscapeListener>> listeners_;
    std::int32_t lockCount_ = 0;
    bool enableLog_ = false;
};

// Locks the dispatcher while alive; each Dispose unlocks once more, and a scope never
// disposed unlocks when it goes away.
class EscapeLock {
  public:
    EscapeLock();
    virtual ~EscapeLock();
    EscapeLock(const EscapeLock&) = delete;
    EscapeLock& operator=(const EscapeLock&) = delete;
    virtual void Dispose();

  private:
    bool disposed_ = false;
};

}  // namespace Navlor
