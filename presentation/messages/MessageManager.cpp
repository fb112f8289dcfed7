/*
 * Delivers messages to callbacks tied to an owner object, after passing each one to an optional
 * port. Subscribe records a callback under its message and the message under its owner, both in
 * one shared Bus. Listeners whose owner has been destroyed are skipped by Send and then removed
 * from that message's list.
 */
#include "presentation/messages/MessageManager.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "engine/core/TestResets.h"

namespace Flow {

namespace {

struct Listener {
    engine::Ref<engine::Object> owner;
    MessageManager::Callback callback;
};

struct OwnerRecord {
    engine::Ref<engine::Object> owner;
    std::vector<MessageKey> keys;  // each once, in the order first subscribed
};

struct Bus {
    std::map<MessageKey, std::vector<Listener>> subscribers;
    std::vector<OwnerRecord> subscriberMessages;
    std::shared_ptr<IMessagePort> port;
};

// The bus is built on first use, and the first call also registers the test reset once.
Bus& B() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Flow::MessageManager", &MessageManager::ResetForTests);
    static Bus bus;
    return bus;
}

// Records of destroyed owners can never be asked for again.
void DropDeadOwners() {
    std::erase_if(B().subscriberMessages, [](const OwnerRecord& r) { return !r.owner; });
}

// The pointer leads into the vector, so it holds only until a record is added or erased.
OwnerRecord* FindOwner(const engine::Object* subscriber) {
    if (subscriber == nullptr) return nullptr;
    for (OwnerRecord& r : B().subscriberMessages)
        if (r.owner.Get() == subscriber) return &r;
    return nullptr;
}

}  // namespace

// The port is kept; ResetForTests clears it separately.
void MessageManager::Init() {
    B().subscribers.clear();
    B().subscriberMessages.clear();
}

void MessageManager::Subscribe(MessageKey message, engine::Ref<engine::Object> owner, Callback callback) {
    if (!owner || !callback) return;
    // Done before FindOwner, because erasing records would move the one it points to.
    DropDeadOwners();
    // Not checked for duplicates: subscribing twice means being called twice, though the key is
    // recorded once.
    B().subscribers[message].push_back({owner, std::move(callback)});
    OwnerRecord* record = FindOwner(owner.Get());
    if (record == nullptr) {
        B().subscriberMessages.push_back({owner, {}});
        record = &B().subscriberMessages.back();
    }
    if (std::find(record->keys.begin(), record->keys.end(), message) == record->keys.end())
        record->keys.push_back(message);
}

void MessageManager::Send(MessageKey message, const std::any& param) {
    // The port gets the message even when nobody subscribes. The local pointer keeps it alive if
    // SetPort replaces it during the call.
    if (std::shared_ptr<IMessagePort> port = B().port) port->Send(message, param);
    auto it = B().subscribers.find(message);
    if (it == B().subscribers.end()) return;
    // A copy, so callbacks may change the list. A listener added during the send waits for the
    // next one.
    const std::vector<Listener> snapshot = it->second;
    bool sawDead = false;
    for (const Listener& listener : snapshot) {
        // Tested just before each call, so an owner destroyed by an earlier callback is skipped.
        if (!listener.owner) {
            sawDead = true;
            continue;
        }
        listener.callback(param);
    }
    if (!sawDead) return;
    // Looked up again: a listener may have changed the map meanwhile.
    auto again = B().subscribers.find(message);
    if (again != B().subscribers.end())
        std::erase_if(again->second, [](const Listener& l) { return !l.owner; });
}

void MessageManager::UnsubscribeAll(const engine::Object* subscriber) {
    OwnerRecord* record = FindOwner(subscriber);
    if (record == nullptr) return;
    const std::vector<MessageKey> keys = record->keys;
    for (MessageKey key : keys) {
        auto it = B().subscribers.find(key);
        if (it != B().subscribers.end()) it->second.clear();
    }
    std::erase_if(B().subscriberMessages, [&](const OwnerRecord& r) { return r.owner.Get() == subscriber; });
    DropDeadOwners();
}

// Stays true for a list that has become empty; only Init removes the lists themselves.
bool MessageManager::HasListenerList(MessageKey message) {
    return B().subscribers.contains(message);
}

// Includes listeners of destroyed owners until a Send of this message removes them.
std::size_t MessageManager::ListenerCount(MessageKey message) {
    auto it = B().subscribers.find(message);
    return it == B().subscribers.end() ? 0 : it->second.size();
}

bool MessageManager::HasOwnerRecord(const engine::Object* subscriber) {
    return FindOwner(subscriber) != nullptr;
}

std::size_t MessageManager::OwnerRecordCount() {
    DropDeadOwners();
    return B().subscriberMessages.size();
}

void MessageManager::SetPort(std::shared_ptr<IMessagePort> port) {
    B().port = std::move(port);
}

void MessageManager::ResetForTests() {
    Init();
    SetPort(nullptr);
}

}  // namespace Flow
