#pragma once
// The server message centre as the game flow reaches it: the message record and the event
// raised for each arriving message. Nothing receives server messages yet; tests raise it.
#include <string>

#include "engine/core/Event.h"
#include "engine/core/TestResets.h"

namespace Backend {

class ControlCenter {
  public:
    // One server message; every field is text, `desc` URL-escaped.
    struct Msg {
        std::string idx;
        std::string title;
        std::string desc;
        std::string source;
        std::string item;
        std::string amount;
        std::string needAck;
        std::string url;
    };

    // While it has a handler, arriving messages go to it instead of the centre's own alert.
    static engine::Event<const Msg&>& OnMessageArrived() {
        static engine::Event<const Msg&> arrived;
        return arrived;
    }
    // Marks the message used and grants its gift. Stand-in: records the message and grants
    // nothing unless a test installed a port (which may grant).
    using UsePort = std::function<void(const Msg&)>;
    static void UseMessage(const Msg& msg) {
        UsedMessages().push_back(msg);
        if (UsePort port = Port()) port(msg);
    }
    static std::vector<Msg>& UsedMessages() {
        [[maybe_unused]] static const bool reset =
            engine::TestResets::Add("Backend::ControlCenter", &ControlCenter::ResetForTests);
        static std::vector<Msg> used;
        return used;
    }
    static void SetUsePort(UsePort port) { Port() = std::move(port); }

    static void ResetForTests() {
        OnMessageArrived().Clear();
        UsedMessages().clear();
        Port() = {};
    }

  private:
    static UsePort& Port() {
        [[maybe_unused]] static const bool reset =
            engine::TestResets::Add("Backend::ControlCenter", &ControlCenter::ResetForTests);
        static UsePort port;
        return port;
    }
};

}  // namespace Backend
