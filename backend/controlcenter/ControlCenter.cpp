/*
 * Fetches the user's profile (a level and a list of messages), presents the messages and grants
 * the items they carry. A fetch starts after platform initialization and on each return from
 * pause; its answer is parsed, used messages are dropped, and the rest go to
 * InvokeMessageCallback, where push messages enter as well. From there a message reaches the
 * subscribed listeners or, without any, a native alert whose OK calls UseMessage. That grants into
 * the wallet and marks the message's idx in PlayerPrefs, which is what stops a second grant. The
 * download flag, last data and journal share one State.
 */
#include "backend/ControlCenter.h"

#include <charconv>
#include <deque>
#include <utility>

#include <fmt/format.h>

#include "analytics/firebase/FirebaseInitializer.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/Startup.h"
#include "engine/core/TestResets.h"
#include "engine/net/UrlEscape.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/network/KorvaneRequest.h"
#include "foundation/tasks/AwaitableGuard.h"
#include "foundation/time/Stopwatch.h"
#include "platform/config/PlatformServiceAddresses.h"
#include "platform/configuration/Configuration.h"
#include "platform/core/Platform.h"
#include "platform/deeplink/DeepLinkReceiver.h"
#include "platform/native/NativeInterface.h"
#include "platform/profile/Profile.h"
#include "platform/util/JsonValidator.h"
#include "store/CofferoInstance.h"
#include "store/Wallet.h"

namespace Backend {

using TivraModule::Assertion;
using TivraModule::GuardStyle;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

namespace {

constexpr std::size_t UsedJournalLimit = 100;

struct State {
    std::optional<ControlCenter::Data> data;
    bool isDataDownLoading = false;
    // Messages passed to UseMessage, oldest first, including those that were then refused or
    // handed to the port.
    std::deque<ControlCenter::Msg> usedJournal;
    std::vector<ControlCenter::Msg> usedCopy;
    // When set, it receives the messages in place of the real grant, so neither the wallet nor the
    // used marks change here.
    ControlCenter::UsePort port;
    bool handlersInstalled = false;
};
State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Backend::ControlCenter", &ControlCenter::ResetForTests);
    static State state;
    return state;
}

std::string Unescape(const std::string& text) {
    // Percent codes only: a "+" stays a plus.
    std::string guarded;
    guarded.reserve(text.size());
    // Escaping each plus first protects it from the unescape: "1+1%21" becomes "1%2B1%21" and
    // comes out as "1+1!".
    for (char c : text) guarded += c == '+' ? std::string("%2B") : std::string(1, c);
    return engine::UnescapeUrl(guarded);
}

// A 32-bit decimal integer; throws for anything else.
std::int32_t ParseAmount(const std::string& text) {
    std::int32_t value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars takes a minus sign but no plus, so a leading plus is skipped by hand: "+5" gives
    // 5.
    if (begin != end && *begin == '+') ++begin;
    auto [ptr, ec] = std::from_chars(begin, end, value);
    // The whole text must be used up: "12a" stops at the letter and throws, as do a leading blank,
    // an empty text and "2147483648", which is one above the 32-bit range.
    if (text.empty() || ec != std::errc() || ptr != end)
        throw TivraModule::TivraException("Input string was not in a correct format: \"" + text + "\"");
    return value;
}

std::string Reason(const ControlCenter::Msg& msg) {
    return "ControlCenter_" + msg.idx;
}

std::int64_t Times(std::int32_t amount, std::int32_t count) {
    // Widened before the multiplication, since 100000 times 30000 is 3000000000 and does not fit
    // 32 bits.
    return static_cast<std::int64_t>(amount) * count;
}

// Treats an inventory id ending in "_pkg" as a bundle and pays out the rewards of the shop item
// named by the rest of the id. With count 2, "starter_pkg" looks up "starter", and a reward of 50
// there gains 100. False means that nothing was gained, and the caller then grants the item
// itself.
bool HandlePackageItem(const Store::InventoryItem& item, std::int32_t count, const ControlCenter::Msg& msg) {
    Assertion::Check(count >= 1, "ControlCenter.HandlePackageItem count is zero or minus");
    const std::string suffix = "_pkg";
    if (count < 1 || item.id.size() < suffix.size() ||
        item.id.compare(item.id.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::string shopId = item.id.substr(0, item.id.size() - suffix.size());
    TivraLogger::Log("shopItem: " + shopId);
    std::optional<Store::ShopItem> shopItem = Store::CofferoInstance::Instance().GetShopItemByID(shopId);
    if (!shopItem) return false;
    for (const Store::ShopItem::Package& reward : shopItem->rewards)
        Store::Wallet::Gain(reward.itemId, Times(count, reward.count), Reason(msg));
    return true;
}

// True when something was granted into the (unsaved) wallet.
bool GainInventoryItem(const ControlCenter::Msg& msg, std::int32_t count) {
    std::optional<Store::InventoryItem> item = Store::CofferoInstance::Instance().GetInventoryItemByID(msg.item);
    if (!item) {
        Assertion::Check(false, "ControlCenter.Showmessage inventory item not found " + msg.item);
        return false;
    }
    // Either the bundle's contents or the plain item is gained, not both. An id with the suffix
    // but no matching shop item is gained as a plain item.
    if (!HandlePackageItem(*item, count, msg)) Store::Wallet::Gain(msg.item, count, Reason(msg));
    return true;
}

bool GainShopItem(const ControlCenter::Msg& msg, std::int32_t count) {
    std::optional<Store::ShopItem> shopItem = Store::CofferoInstance::Instance().GetShopItemByID(msg.item);
    if (!shopItem) {
        Assertion::Check(false, "ControlCenter.Showmessage shop item not found " + msg.item);
        return false;
    }
    // The amount counts whole shop items: 3 of an item whose reward is 20 gains 60 of that reward.
    for (const Store::ShopItem::Package& reward : shopItem->rewards)
        Store::Wallet::Gain(reward.itemId, Times(count, reward.count), Reason(msg));
    return true;
}

void MarkUsed(const std::string& idx) {
    // The idx itself is the preference key, and 1 is the value IsUsed looks for. This sets the
    // value without saving, so callers must follow it with a save.
    engine::PlayerPrefs::SetInt(idx, 1);
}

// Does the real grant: refuse an empty or already used message, gain the item, mark the idx, save.
// The used check has to come before the gain and the mark after it, since a mark set first and
// then saved would lose the gift if the gain did not happen.
void UseMessageNow(const ControlCenter::Msg& msg) {
    const bool empty = msg.item.empty() && msg.desc.empty();
    Assertion::Check(!empty, "ControlCenter.UseMessage item or desc is null");
    TivraLogger::Log("ControlCenter::UseMessage - " + msg.ToLogText());
    if (empty) return;
    // Checked here too: a message queued across two fetches or repeated by a push is used once.
    if (ControlCenter::IsUsed(msg.idx)) {
        TivraLogger::Log("ControlCenter.UseMessage already used message - " + msg.idx);
        return;
    }
    if (!msg.item.empty()) {
        try {
            const std::int32_t count = ParseAmount(msg.amount);
            Assertion::Check(count >= 1, "ControlCenter.UseMessage amount is Zero");
            if (count == 0) return;  // comes back at the next fetch
            if (count < 0) {
                // Nothing is taken away by a message: marked, so it does not come back.
                MarkUsed(msg.idx);
                engine::PlayerPrefs::Save();
                return;
            }
            if (msg.source.empty() || msg.source == "inventory")
                GainInventoryItem(msg, count);
            else if (msg.source == "shop")
                GainShopItem(msg, count);
            else
                TivraLogger::LogWarning("ControlCenter.UseMessage _ UnSupported source : " + msg.source);
        } catch (const std::exception& failure) {
            // An amount that is not a number ends here with a warning, and the message is still
            // marked below. The same goes for an unknown item or source, so such a message is not
            // offered again.
            TivraLogger::LogWarning(std::string("ControlCenter.UseMessage ") + failure.what());
        }
    }
    // The mark goes in before the wallet's save, so the grant and the mark commit together.
    MarkUsed(msg.idx);
    if (msg.needAck == "1")
        TivraLogger::Log(fmt::format("ControlCenter.UseMessage ack: protocolVer={}&idx={}",
                                     ControlCenter::protocolVersion, msg.idx));
    // A message with text alone gains nothing, yet its mark must still reach storage, so the
    // preferences are saved directly whenever the wallet's save returns false.
    if (!Store::Wallet::Save(false)) engine::PlayerPrefs::Save();
}

// Runs while an answer is parsed, so that used and empty messages are neither stored in the data
// nor shown. The order of the others is kept.
std::vector<ControlCenter::Msg> ValidateMessage(const std::vector<ControlCenter::Msg>& messages) {
    std::vector<ControlCenter::Msg> kept;
    for (const ControlCenter::Msg& msg : messages) {
        if (msg.item.empty() && msg.desc.empty()) {
            Assertion::Check(false, "ControlCenter.ValidateMessage item or desc is null");
            continue;
        }
        if (ControlCenter::IsUsed(msg.idx)) {
            TivraLogger::Log("ControlCenter.ValidateMessage already use message - " + msg.idx);
            continue;
        }
        kept.push_back(msg);
    }
    return kept;
}

engine::Task<void> OnCompleteInitialize(TivraPlatform::ProgressReporter progress) {
    TivraModule::Utility::Stopwatch watch = TivraModule::Utility::Stopwatch::StartNew();
    // Started but not awaited: initialization goes on without waiting for the server, and progress
    // is reported as complete straight away.
    engine::Forget(ControlCenter::GetControlCenterInfo());
    TivraLogger::Log(fmt::format("ControlCenter.OnCompleteInitialize: END {}",
                                 Korvane::KorvaneRequest::FormatTimeSpan(watch.ElapsedSeconds())));
    if (progress) progress->Report(1.0f);
    co_return;
}

}  // namespace

std::string ControlCenter::Msg::ToLogText() const {
    return idx + "_" + title + " : " + desc + " (" + source + ":" + item + " " + amount + "EA)";
}

engine::Event<const ControlCenter::Msg&>& ControlCenter::OnMessageArrived() {
    static engine::Event<const Msg&> arrived;
    return arrived;
}

bool ControlCenter::IsUsed(const std::string& idx) {
    // An empty idx does not count as used, because it cannot tell one message from another.
    return !idx.empty() && engine::PlayerPrefs::HasKey(idx) && engine::PlayerPrefs::GetInt(idx, 0) == 1;
}

void ControlCenter::UseMessage(const Msg& msg) {
    TivraModule::GuardRun(GuardStyle::Game, "ControlCenter.UseMessage", [&] {
        State& s = S();
        // Journalled before the port or the grant runs, so the entry is there even if either of
        // them fails. At 101 entries the oldest is dropped.
        s.usedJournal.push_back(msg);
        if (s.usedJournal.size() > UsedJournalLimit) s.usedJournal.pop_front();
        if (s.port) {
            // The call goes through a copy, because the port may itself call SetUsePort or
            // ResetForTests and would otherwise destroy the function that is running.
            UsePort port = s.port;
            port(msg);
            return;
        }
        UseMessageNow(msg);
    });
}

const std::optional<ControlCenter::Data>& ControlCenter::data() {
    return S().data;
}

bool ControlCenter::isDataDownLoading() {
    return S().isDataDownLoading;
}

std::optional<ControlCenter::Data> ControlCenter::ParseControlCenterInfo(const std::string& json) {
    if (!TivraPlatform::JsonValidator::Validate(json)) return std::nullopt;
    std::optional<Data> parsed;
    try {
        nlohmann::ordered_json tree = nlohmann::ordered_json::parse(json);
        // The text "null" is valid JSON but holds no record. Leaving parsed empty sends it to the
        // failure branch below instead of into the conversion.
        if (!tree.is_null()) parsed = tree.get<Data>();
    } catch (const std::exception& failure) {
        TivraLogger::LogWarning(std::string("ControlCenter.ParseControlCenterInfo - JsonDeserializationException - ") +
                                failure.what());
        return std::nullopt;
    }
    if (!parsed) {
        Assertion::Check(false, "ControlCenter.ParseControlCenterInfo json parse fail : " + json);
        return std::nullopt;
    }
    if (parsed->message) parsed->message = ValidateMessage(*parsed->message);
    return parsed;
}

// Fetches the profile, applies its level and hands out its messages. Fail means that no request
// was made, because the network is unreachable or another fetch is running, or that an exception
// was guarded. Success does not promise data: an empty or unreadable answer gives it too.
engine::Task<std::int32_t> ControlCenter::GetControlCenterInfo() {
    return TivraModule::GuardAsync(
        GuardStyle::Game, "ControlCenter.GetControlCenterInfo", TivraConstants::Fail,
        []() -> engine::Task<std::int32_t> {
            if (engine::ApplicationInfo::internetReachability() == engine::NetworkReachability::NotReachable)
                co_return TivraConstants::Fail;
            State& s = S();
            if (s.isDataDownLoading) {
                TivraLogger::Log("ControlCenter.GetControlCenterInfo::isDataDownLoading");
                co_return TivraConstants::Fail;
            }
            // As long as the platform reports that this agreement is needed, the default level is
            // applied and no request is made, so the VID is not sent.
            if (TivraPlatform::Platform::IsNeedTargetingAdsAgree()) {
                TivraPlatform::Profile::SetUserLv(TivraPlatform::Profile::DEFAULT_USER_LV);
                TivraLogger::Log("ControlCenter.GetControlCenterInfo::set default profile for eu");
                co_return TivraConstants::Success;
            }
            s.isDataDownLoading = true;
            // Lowers the flag on each way out, exceptions included; a flag left up would block
            // later fetches. It is declared after the early returns so that a refused second call
            // does not lower the flag of the fetch still running.
            struct Clear {
                ~Clear() { S().isDataDownLoading = false; }
            } clear;
            Korvane::KorvaneRequest::Parameters parameters = {{"protocolVer", protocolVersion},
                                                              {"vid", TivraPlatform::Profile::VID()}};
            const std::string url =
                TivraPlatform::PlatformServiceAddresses::Get(ServiceUrlKey) + std::string(ProfilePath);
            engine::Task<std::optional<std::string>> request = Korvane::KorvaneRequest::GetAsync(url, parameters);
            std::optional<std::string> answer = co_await request;
            // Without an answer, the data and the level of an earlier fetch stay as they are.
            if (!answer || answer->empty()) co_return TivraConstants::Success;
            // The deciphered profile is kept out of the log: only its length.
            TivraLogger::Log(fmt::format("ControlCenter.GetControlCenterInfo: answer of {} characters", answer->size()));
            // An answer that does not parse clears the stored data, but the user level set earlier
            // remains.
            s.data = ParseControlCenterInfo(*answer);
            if (!s.data) co_return TivraConstants::Success;
            // Listeners run inside the loop below and may reset the shared state, so the loop
            // walks over its own copy.
            const Data data = *s.data;
            // The level goes first, so listeners already see it when the messages arrive. The
            // download flag is still up at that point, and a fetch started by a listener returns
            // Fail.
            TivraPlatform::Profile::SetUserLv(data.userLv);
            if (data.message)
                for (const Msg& msg : *data.message) InvokeMessageCallback(msg);
            co_return TivraConstants::Success;
        });
}

// Subscribing to the event replaces the alert altogether. A listener must then call UseMessage
// itself, or the item is not granted and the message stays unmarked.
void ControlCenter::InvokeMessageCallback(const Msg& msg) {
    TivraModule::GuardRun(GuardStyle::Game, "ControlCenter.InvokeMessageCallback", [&] {
        if (OnMessageArrived().Count() > 0)
            OnMessageArrived().Raise(msg);
        else
            ShowAlert(msg);
    });
}

// Builds the alert text and leaves the grant to the OK button. An item missing from the catalogue
// or an amount that does not parse shows no alert, so that message is not used either and stays
// unmarked.
void ControlCenter::ShowAlert(const Msg& msg) {
    TivraModule::GuardRun(GuardStyle::Game, "ControlCenter.ShowAlert", [&] {
        if (msg.item.empty() && msg.desc.empty()) {
            Assertion::Check(false, "ControlCenter.ShowMessage item and desc is null");
            return;
        }
        TivraLogger::Log("ControlCenter.ShowMessage - " + msg.idx);
        std::string text = Unescape(msg.desc);
        if (!msg.item.empty()) {
            try {
                const std::int32_t amount = ParseAmount(msg.amount);
                Assertion::Check(amount >= 1, "ControlCenter.ShowMessage amount is Zero");
                std::string label;
                // This id gets its label without a catalogue look-up, whatever the source says.
                // With the description "Thanks" and amount 100, the alert reads "Thanks", then
                // "coin x 100" on a line of its own.
                if (msg.item == "gamemoney") {
                    label = "coin";
                } else if (msg.source.empty() || msg.source == "inventory") {
                    auto item = Store::CofferoInstance::Instance().GetInventoryItemByID(msg.item);
                    if (!item) {
                        Assertion::Check(false, "ControlCenter.Showmessage inventory item not found " + msg.item);
                        return;
                    }
                    label = item->name.empty() ? item->id : item->name;
                } else if (msg.source == "shop") {
                    auto item = Store::CofferoInstance::Instance().GetShopItemByID(msg.item);
                    if (!item) {
                        Assertion::Check(false, "ControlCenter.Showmessage shop item not found " + msg.item);
                        return;
                    }
                    label = item->name.empty() ? item->id : item->name;
                } else {
                    TivraLogger::LogWarning("ControlCenter.UseMessage _ UnSupported source : " + msg.source);
                }
                if (!msg.desc.empty()) text += "\n";
                text += label + " x " + std::to_string(amount);
            } catch (const std::exception& failure) {
                TivraLogger::LogWarning(std::string("ControlCenter.ShowMessage ") + failure.what());
                return;
            }
        }
        // The button callback can run after this method has returned, when the caller's message
        // may be gone, so it owns a copy.
        const Msg copy = msg;
        TivraPlatform::NativeInterface::ShowAlert(Unescape(msg.title), text, "OK", [copy](bool pressed) {
            // Closing the alert any other way grants and marks nothing, so a later fetch that
            // still carries the message shows it again.
            if (pressed) ControlCenter::UseMessage(copy);
        });
    });
}

void ControlCenter::OnEnterFromApplicationPause() {
    // Coming back while a fetch is still running does no harm: the second call sees the download
    // flag and returns Fail.
    engine::Forget(GetControlCenterInfo());
}

void ControlCenter::OnDeepLink(const std::string&, const std::map<std::string, std::string>& queryParams) {
    TivraModule::GuardRun(GuardStyle::Game, "ControlCenter.OnDeepLink", [&] {
        // The key is matched with its exact case. A link without it, or with a value that is not a
        // 32-bit number, leaves the level alone.
        auto it = queryParams.find("UserLv");
        if (it == queryParams.end()) return;
        std::int32_t level = 0;
        try {
            // Parsed before the permission is checked, so that the log line of a refused link can
            // name the level.
            level = ParseAmount(it->second);
        } catch (const std::exception&) {
            return;
        }
        // The level's bits switch logging, cheats and test modes: a link may set it only where
        // the configuration allows.
        if (!TivraModule::ConfigurationSystem::Configuration::Get<bool>(AllowUserLevelFromLinkKey, false)) {
            TivraLogger::Log(fmt::format("ControlCenter.OnDeepLink userLv:{} ignored ({} is off)", level,
                                         AllowUserLevelFromLinkKey));
            return;
        }
        TivraPlatform::Profile::SetUserLv(level);
        TivraLogger::Log(fmt::format("ControlCenter.OnDeepLink userLv:{}", level));
    });
}

void ControlCenter::OnPushMessage(const std::string& notificationTitle, const std::string& notificationBody,
                                  const std::map<std::string, std::string>& data) {
    TivraModule::GuardRun(GuardStyle::Utility, "ControlCenter.OnFIRMessageReceived", [&] {
        TivraLogger::Log("ControlCenter::OnFIRMessageReceived - Message Received !!");
        Msg msg;
        // Stands in until the data brings an idx of its own, and is compared again below to
        // recognize a gift that has none.
        msg.idx = PushIdx;
        // A push with data is read from the data alone; the notification's title and body do not
        // fill in for missing keys.
        if (!data.empty()) {
            bool hasTitle = false, hasDesc = false;
            for (const auto& [key, value] : data) {
                if (key == "idx") msg.idx = value;
                if (key == "title") (msg.title = value, hasTitle = true);
                if (key == "desc") (msg.desc = value, hasDesc = true);
                if (key == "source") msg.source = value;
                if (key == "item") msg.item = value;
                if (key == "amount") msg.amount = value;
                if (key == "url") msg.url = value;
            }
            // Both keys have to be present, though their values may be empty. The plain
            // notification branch below asks for non-empty texts instead.
            if (!hasTitle || !hasDesc) return;
            if (msg.idx == PushIdx && !msg.item.empty()) {
                // Without an idx of its own a gift cannot be marked, so it is told but not paid.
                TivraLogger::LogWarning("ControlCenter.OnFIRMessageReceived gift without idx, not granted: " +
                                        msg.item);
                // Without its item the message is plain text. If the description is empty as well,
                // ShowAlert finds nothing to show and drops it.
                msg.item.clear();
                msg.amount.clear();
                msg.source.clear();
            }
        } else {
            if (notificationTitle.empty() || notificationBody.empty()) return;
            msg.title = notificationTitle;
            msg.desc = notificationBody;
        }
        // Pushes do not pass ValidateMessage, so one that was used before can be shown again; the
        // check in UseMessageNow then prevents a second grant.
        InvokeMessageCallback(msg);
    });
}

void ControlCenter::InstallHandlers() {
    State& s = S();
    // Placed ahead of the guard, so it runs on each call, while the subscriptions below are added
    // once.
    TivraPlatform::DeepLinkReceiver::CallIfActivated(&ControlCenter::OnDeepLink);
    if (s.handlersInstalled) return;
    // Without this flag a second call would subscribe everything again, and one push would be
    // presented twice.
    s.handlersInstalled = true;
    TivraPlatform::Platform::AddOnCompleteInitialize(&OnCompleteInitialize, "ControlCenter", "OnCompleteInitialize");
    TivraPlatform::Platform::OnEnterFromApplicationPause().Add([] { ControlCenter::OnEnterFromApplicationPause(); });
    Analytics::FirebaseInitializer::OnMessageReceived().Add(
        [](const void*, const Analytics::FirebaseMessageArgs& args) {
            ControlCenter::OnPushMessage(args.NotificationTitle, args.NotificationBody, args.Data);
        });
}

void ControlCenter::RegisterStartupHooks() {
    // Merely queues the installation, which happens when the start-up phase runs.
    engine::Startup::Register(engine::LoadPhase::BeforeSceneLoad, "ControlCenter.InstallHandlers",
                              [] { InstallHandlers(); });
}

std::vector<ControlCenter::Msg>& ControlCenter::UsedMessages() {
    State& s = S();
    // Callers get a vector rebuilt from the journal on each call: changes to it do not reach the
    // journal, and the next call overwrites what an earlier reference shows.
    s.usedCopy.assign(s.usedJournal.begin(), s.usedJournal.end());
    return s.usedCopy;
}

void ControlCenter::SetUsePort(UsePort port) {
    // An empty port brings back the real grant.
    S().port = std::move(port);
}

void ControlCenter::ResetForTests() {
    // The event is a static of its own outside State, so replacing the state would leave its
    // listeners subscribed.
    OnMessageArrived().Clear();
    S() = State{};
}

}  // namespace Backend
