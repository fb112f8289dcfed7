#pragma once
// The server message centre: the user level and the notices and gifts the message service
// holds for this device (keyed by the vendor id), fetched through the enciphered GET at the
// end of the platform's start-up and on every return from pause. Each message not used yet
// goes to the game's listener, or to a native alert when there is none; using a message
// grants its items once and marks it used (the mark is the integer 1 under its idx, saved in
// the same commit as the wallet). Push messages take the same road. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/tasks/Task.h"
#include "foundation/storage/JsonMapping.h"

namespace Backend {

class ControlCenter {
  public:
    // One server message; every field is text, `title` and `desc` URL-escaped.
    struct Msg {
        std::string idx;
        std::string title;
        std::string desc;
        std::string source;  // "" or "inventory": a catalogue inventory item; "shop": a shop item
        std::string item;
        std::string amount;
        std::string needAck;
        std::string url;
        // idx_title : desc (source:item amountEA)
        std::string ToLogText() const;
        TIVRA_JSON_FIELDS(Msg, idx, title, desc, source, item, amount, needAck, url)
    };
    struct Data {
        std::string protocolVer;
        std::int32_t userLv = 0;
        std::optional<std::vector<Msg>> message;
        TIVRA_JSON_FIELDS(Data, protocolVer, userLv, message)
    };

    static constexpr const char* protocolVersion = "2.1";
    static constexpr const char* PushIdx = "fbmessage";
    // The services asset's member holding the message service's base address.
    static constexpr const char* ServiceUrlKey = "control_center_url";
    static constexpr const char* ProfilePath = "/api/v2/profile?data=";
    // The configuration store's switch for the launch link's "UserLv" (off unless set).
    static constexpr const char* AllowUserLevelFromLinkKey = "AllowUserLevelFromLink";

    // While it has a handler, arriving messages go to it instead of the centre's own alert.
    static engine::Event<const Msg&>& OnMessageArrived();

    // Grants a message's items and marks it used; a message already marked grants nothing.
    static void UseMessage(const Msg& msg);
    static bool IsUsed(const std::string& idx);

    // Before the first scene: the launch link, the end of start-up, the resumes and the
    // pushes, in that order.
    static void RegisterStartupHooks();
    static void InstallHandlers();
    // The fetch; Success or Fail. Nobody awaits it.
    static engine::Task<std::int32_t> GetControlCenterInfo();
    static void OnEnterFromApplicationPause();
    static void OnDeepLink(const std::string& host, const std::map<std::string, std::string>& queryParams);
    // A push's notification part and data payload.
    static void OnPushMessage(const std::string& notificationTitle, const std::string& notificationBody,
                              const std::map<std::string, std::string>& data);

    // The last answer that parsed (none after one that did not).
    static const std::optional<Data>& data();
    static bool isDataDownLoading();
    static std::optional<Data> ParseControlCenterInfo(const std::string& json);
    static void InvokeMessageCallback(const Msg& msg);
    static void ShowAlert(const Msg& msg);

    // Tests: every UseMessage call in order (at most 100), and a port taking them in place
    // of the grant.
    using UsePort = std::function<void(const Msg&)>;
    static std::vector<Msg>& UsedMessages();
    static void SetUsePort(UsePort port);
    static void ResetForTests();
};

}  // namespace Backend
