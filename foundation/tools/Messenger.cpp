/*
 * Keeps the bus's shared table, made on first use, and the parts of its checks that do not depend
 * on a signature. They run around the work of Messenger and report through their own guard.
 */
#include "foundation/tools/Messenger.h"

MessengerInternal::Table& MessengerInternal::eventTable() {
    static Table table;
    return table;
}

void MessengerInternal::OnListenerRemoved(std::string_view eventType) {
    Check("OnListenerRemoved", [&] {
        auto& table = eventTable();
        auto it = table.find(eventType);
        // Store must have emptied the entry first; dropping the name makes a later broadcast that
        // requires a listener warn again.
        if (it != table.end() && !it->second.HasListener()) table.erase(it);
    });
}

void MessengerInternal::OnBroadcasting(std::string_view eventType, MessengerMode mode) {
    Check("OnBroadcasting", [&] {
        if (mode == MessengerMode::REQUIRE_LISTENER && !eventTable().contains(eventType)) {
            throw BroadcastException("Broadcasting message " + std::string(eventType) +
                                     " but no listener found.");
        }
    });
}

MessengerInternal::BroadcastException MessengerInternal::CreateBroadcastSignatureException(
    std::string_view eventType) {
    return BroadcastException("Broadcasting message " + std::string(eventType) +
                              " but listeners have a different signature than the broadcaster.");
}
