#pragma once
// The game's own publish-and-subscribe bus: a sender reaches the page or popup showing a
// piece of state without holding it. Main thread only; no operation guard (a listener runs
// under its own). Each subscription names its owner, held weakly: the listener of an owner
// that was destroyed is skipped and dropped.
#include <any>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/Object.h"

namespace Flow {

enum class MessageKey : std::int32_t {
    OnClickRotate = 0,         // none
    UpdateCoin = 1,            // bool: play the "coin" sound
    RefreshBoardPosition = 2,  // none
    CaptureScene = 3,          // none
    MakeShareImage = 4,        // the captured board picture
    SetButtonSignOut = 5,      // none
    ResetHammer = 6,           // none
};

// Sees every send before the listeners do (tests record sends with it).
class IMessagePort {
  public:
    virtual ~IMessagePort() = default;
    virtual void Send(MessageKey key, const std::any& param) = 0;
};

class MessageManager {
  public:
    using Callback = std::function<void(const std::any& param)>;

    // Forgets every listener and every owner record.
    static void Init();
    // Appends the listener to the key's list (no duplicate check) and records the key for
    // the owner. A null owner or an empty callback is not a subscription and is ignored.
    static void Subscribe(MessageKey message, engine::Ref<engine::Object> owner, Callback callback);
    // Calls the key's listeners in order, before returning. The list is read once at the
    // start: listeners added or removed meanwhile count from the next send on.
    static void Send(MessageKey message, const std::any& param = {});
    // Empties the list of every key the owner subscribed (other owners' listeners on those
    // keys too: each key has one subscribing page) and forgets the owner.
    static void UnsubscribeAll(const engine::Object* subscriber);

    // What the bus holds, for tests and diagnostics.
    static bool HasListenerList(MessageKey message);
    static std::size_t ListenerCount(MessageKey message);
    static bool HasOwnerRecord(const engine::Object* subscriber);
    static std::size_t OwnerRecordCount();

    // Null removes the port.
    static void SetPort(std::shared_ptr<IMessagePort> port);
    // No listeners, no owners, no port.
    static void ResetForTests();
};

}  // namespace Flow
