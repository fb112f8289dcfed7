/*
 * Connects the support screens, player metadata and push messages to the Helpshift SDK. Metadata
 * set before there is an initialised manager waits in a process-wide queue; Initialize replays it,
 * obtains and installs the SDK handle, and passes on a push token kept from earlier. Firebase
 * tokens and messages move to the main thread before the work on them starts. Unread counts travel
 * the other way, from the SDK to the listener and through a static event into the manager's stored
 * text.
 */
#include "tools/help/HelpShiftManager.h"

#include <exception>

#include "analytics/firebase/FirebaseInitializer.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/TestResets.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/tasks/TaskManager.h"
#include "platform/config/ApplicationUtil.h"
#include "platform/config/ConfigurationTable.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformContext.h"
#include "platform/profile/Profile.h"

namespace Tools::HelpBase {

namespace {

using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

constexpr const char* Prefix = "tivraplatform.helpshift :: ";

// Shared by all managers in the process. The instance pointer does not own its manager, and the
// queue keeps pairs in arrival order, duplicates included.
struct Statics {
    HelpShiftManager* instance = nullptr;
    std::vector<std::pair<std::string, std::string>> queued;
};

// The first call registers ResetForTests, once, through the initialiser of a static whose value is
// never read.
Statics& State() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Tools::HelpBase::HelpShiftManager", &HelpShiftManager::ResetForTests);
    static Statics state;
    return state;
}

bool Blank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// The SDK exists only on the phones.
Helpshift::HelpshiftSdk* ObtainSdk() {
    if (TivraPlatform::ApplicationUtil::IsRuntimeAndroid() || TivraPlatform::ApplicationUtil::IsRuntimeIOS())
        return Helpshift::HelpshiftSdk::GetInstance();
    return nullptr;
}

}  // namespace

// One event for the whole process, made on first use, so a manager can subscribe without knowing
// which listener will raise it.
engine::Event<const std::string&>& HSEventsListener::OnUnreadMessageCountReceived() {
    static engine::Event<const std::string&> event;
    return event;
}

void HSEventsListener::HandleHelpshiftEvent(const std::string& eventName, const nlohmann::json& eventData) {
    if (eventName != Helpshift::HelpshiftSdk::UnreadMessageCountEvent) return;
    auto text = [&eventData](const char* key) {
        // A missing key, or a payload that is not an object, gives empty text instead of an
        // exception.
        if (!eventData.is_object() || !eventData.contains(key)) return std::string();
        const auto& value = eventData[key];
        // A string is taken as it is, because dump() would add quotes: the number 3 and the string
        // "3" both come out as 3.
        return value.is_string() ? value.get<std::string>() : value.dump();
    };
    std::string count = text("count");
    OnUnreadMessageCountReceived().Raise(count);
    TivraLogger::Log("Unread count: " + count);
    TivraLogger::Log("Is Unread count from cache: " + text("fromCache"));
}

void HSEventsListener::AuthenticationFailedForUser(Helpshift::HelpshiftAuthenticationFailureReason reason) {
    TivraLogger::Log("Helpshift - Authentication Failed for reason " + Helpshift::ReasonName(reason));
}

// Subscribing this early means a token that arrives before Initialize is not lost: RegisterToken
// keeps it. The weak copy of alive_ lets the Firebase callbacks notice that the manager is gone
// without owning anything of it.
HelpShiftManager::HelpShiftManager() : listener_(std::make_shared<HSEventsListener>()) {
    std::weak_ptr<bool> alive = alive_;
    tokenSubscription_ = Analytics::FirebaseInitializer::OnTokenReceived().Add(
        [this, alive](const void* sender, const std::string& token) {
            if (alive.lock()) OnTokenReceived(sender, token);
        });
    messageSubscription_ = Analytics::FirebaseInitializer::OnMessageReceived().Add(
        [this, alive](const void* sender, const Analytics::FirebaseMessageArgs& message) {
            if (alive.lock()) OnMessageReceived(sender, message);
        });
    unreadSubscription_ = HSEventsListener::OnUnreadMessageCountReceived().Add(
        [this](const std::string& count) { OnUnreadMessageCountReceived(count); });
}

HelpShiftManager::~HelpShiftManager() {
    // Dropped first, so work already queued for the main thread finds the pointer expired and does
    // not touch the manager.
    alive_.reset();
    Analytics::FirebaseInitializer::OnTokenReceived().Remove(tokenSubscription_);
    Analytics::FirebaseInitializer::OnMessageReceived().Remove(messageSubscription_);
    HSEventsListener::OnUnreadMessageCountReceived().Remove(unreadSubscription_);
    // A manager initialised later may have taken the slot, and its entry must stay.
    if (State().instance == this) State().instance = nullptr;
}

std::int32_t HelpShiftManager::Initialize() {
    return TIVRA_GUARD(InlinePlatform, TivraConstants::Fail) {
        TivraLogger::Log(std::string(Prefix) + "HelpShift.Initialize Start");
        // Set before the replay and the SDK work: from here on SetCustomMetaDataWithInitSafety
        // writes straight to this manager instead of queuing.
        State().instance = this;
        // Replayed by every Initialize: the queue is never emptied.
        const auto queued = State().queued;
        // Replay follows the queue's order, so the last value of a repeated key wins: lang=en
        // followed by lang=ko leaves ko.
        for (const auto& [key, value] : queued) SetCustomMetaData(key, value);
        helpshiftSdk_ = ObtainSdk();
        if (helpshiftSdk_ == nullptr &&
            engine::ApplicationInfo::platform() != engine::RuntimePlatform::LinuxEditor)
            TivraLogger::LogWarning(std::string(Prefix) + "helpshiftSdk is not initialized");
        std::map<std::string, std::string> installConfig = {{"enableLogging", "YES"}};
        if (helpshiftSdk_ != nullptr) {
            // A missing table or an unset value becomes empty text, and Install is still called
            // with it.
            auto table = TivraPlatform::PlatformContext::ConfigurationTable();
            std::string appId = table ? table->helpshift_appid.value_or("") : std::string();
            std::string domain = table ? table->helpshift_domain.value_or("") : std::string();
            helpshiftSdk_->Install(appId, domain, installConfig);
            // So the unread count follows the help desk.
            helpshiftSdk_->SetHelpshiftEventsListener(listener_);
        }
        // With a handle the kept token now goes to the SDK; without one RegisterToken just stores
        // it again.
        if (!Blank(receivedToken_)) RegisterToken(receivedToken_);
        // The count is not returned here: it arrives later as an event at the listener set above.
        if (helpshiftSdk_ != nullptr) helpshiftSdk_->RequestUnreadMessageCount(true);
        TivraLogger::Log(std::string(Prefix) + "HelpShift.Initialize End");
        return TivraConstants::Success;
    };
}

std::int32_t HelpShiftManager::SetCustomMetaData(const std::string& metaKey, const std::string& metaValue) {
    return TIVRA_GUARD(InlinePlatform, TivraConstants::Fail) {
        // The lookup lets the log tell an edit from an addition. An existing key needs the
        // assignment, as emplace would leave its old value in place.
        auto at = customMetaData_.find(metaKey);
        if (at != customMetaData_.end()) {
            TivraLogger::Log("edit " + metaKey + "'s Value -> " + metaValue);
            at->second = metaValue;
        } else {
            TivraLogger::Log("add " + metaKey + "'s Value -> " + metaValue);
            customMetaData_.emplace(metaKey, metaValue);
        }
        return TivraConstants::Success;
    };
}

// Success for a queued pair means only that it was stored. Queuing resumes once the current
// manager is destroyed, because its destructor clears the instance.
std::int32_t HelpShiftManager::SetCustomMetaDataWithInitSafety(const std::string& metaKey,
                                                               const std::string& metaValue) {
    if (State().instance != nullptr) return State().instance->SetCustomMetaData(metaKey, metaValue);
    State().queued.emplace_back(metaKey, metaValue);
    return TivraConstants::Success;
}

HelpShiftManager* HelpShiftManager::Instance() {
    return State().instance;
}

// Both values are read anew for each screen and written into the stored map, so a caller's own
// entry under either key is overwritten.
nlohmann::json HelpShiftManager::CreateConfigMap() {
    SetCustomMetaData("vid", TivraPlatform::Profile::VID());
    SetCustomMetaData("agreed_ad_targeting_time", TivraPlatform::Platform::GetTargetingAdsAgreedTime());
    return {{"customMetadata", customMetaData_}};
}

// The recover point and the metadata are updated even without a handle; only opening the screen
// depends on the SDK.
std::int32_t HelpShiftManager::ShowHelp() {
    return TIVRA_GUARD(InlinePlatform, TivraConstants::Fail) {
        TivraPlatform::Platform::SetRecoverPoint(std::string(helpshiftStr));
        nlohmann::json config = CreateConfigMap();
        if (helpshiftSdk_ != nullptr) helpshiftSdk_->ShowFAQs(config);
        return TivraConstants::Success;
    };
}

// Same steps as ShowHelp, with the conversation in place of the FAQs.
std::int32_t HelpShiftManager::ShowContact() {
    return TIVRA_GUARD(InlinePlatform, TivraConstants::Fail) {
        TivraPlatform::Platform::SetRecoverPoint(std::string(helpshiftStr));
        nlohmann::json config = CreateConfigMap();
        if (helpshiftSdk_ != nullptr) helpshiftSdk_->ShowConversation(config);
        return TivraConstants::Success;
    };
}

std::int32_t HelpShiftManager::RegisterToken(const std::string& token) {
    return TIVRA_GUARD(InlinePlatform, TivraConstants::Fail) {
        if (helpshiftSdk_ != nullptr) {
            helpshiftSdk_->RegisterPushToken(token);
        } else {
            // Only the latest token is kept, for Initialize to hand back to this method.
            receivedToken_ = token;
        }
        return TivraConstants::Success;
    };
}

void HelpShiftManager::OnTokenReceived(const void* /*sender*/, const std::string& token) {
    // The token and the SDK have no lock: both are touched on the main thread only.
    std::weak_ptr<bool> alive = alive_;
    // The token is copied into the task, which may run after the event has ended. The manager is
    // checked when the task runs, not when it is posted.
    TivraModule::TaskManager::ExecuteOnMainThread([this, alive, token] {
        if (alive.lock()) RegisterToken(token);
    });
}

void HelpShiftManager::OnMessageReceived(const void* /*sender*/,
                                         const Analytics::FirebaseMessageArgs& message) {
    std::weak_ptr<bool> alive = alive_;
    TivraModule::TaskManager::ExecuteOnMainThread([this, alive, data = message.Data] {
        if (alive.lock()) HandleMessage(data);
    });
}

// Passes on only messages whose origin is "helpshift" and ignores others without a log. The data
// becomes a flat JSON object of strings, so a value of 1 arrives as "1".
void HelpShiftManager::HandleMessage(const std::map<std::string, std::string>& data) {
    try {
        auto origin = data.find("origin");
        if (origin == data.end() || origin->second != helpshiftStr) return;
        nlohmann::json payload = nlohmann::json::object();
        for (const auto& [key, value] : data) payload[key] = value;
        // Asked for directly instead of through helpshiftSdk_, so a push that comes before
        // Initialize can still be handed over.
        Helpshift::HelpshiftSdk* sdk = ObtainSdk();
        if (sdk == nullptr) {
            TivraLogger::LogWarning(std::string(Prefix) + "no help desk for the push message");
            return;
        }
        sdk->HandlePushNotification(payload);
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure.what());
    }
}

void HelpShiftManager::OnUnreadMessageCountReceived(const std::string& count) {
    unreadMessageCount_ = count;
}

const std::vector<std::pair<std::string, std::string>>& HelpShiftManager::QueuedMetaData() {
    return State().queued;
}

void HelpShiftManager::ResetForTests() {
    // One assignment clears both the instance and the queue. Managers that still exist are not
    // destroyed and keep their own metadata and token.
    State() = Statics{};
    Helpshift::HelpshiftSdk::ResetForTests();
}

}  // namespace Tools::HelpBase
