/*
 * Records support calls in one process-wide Record and forwards them to the channel held there, if
 * any. ChooseChannel puts the channel in place, normally through the startup hook, and the show
 * and metadata calls count or store themselves before they forward. The calls that report Success
 * or Fail run inside TIVRA_GUARD with Fail as the fallback. Success means the call ran through;
 * the channel's own return codes are not passed on.
 */
#include "tools/Help.h"

#include <string>
#include <utility>

#include "analytics/AnalyticsHelper.h"
#include "engine/core/Startup.h"
#include "engine/core/TestResets.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/config/ApplicationUtil.h"
#include "platform/core/Platform.h"
#include "tools/help/Email.h"
#include "tools/help/HelpShiftManager.h"
#include "tools/help/HelpUtility.h"

namespace Tools {

namespace {

using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

// All the state of the facade. ResetForTests replaces it as a whole, so a new field with a default
// value is reset without further code.
struct Record {
    std::shared_ptr<IHelpable> channel;
    std::int32_t showHelpCalls = 0;
    std::int32_t showContactCalls = 0;
    std::vector<Help::MetaDataCall> metaData;
};

// Both statics are created on first use, so the reset hook is registered once, before any state
// exists that would need resetting.
Record& Current() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Tools::Help", &Help::ResetForTests);
    static Record record;
    return record;
}

}  // namespace

std::int32_t Help::ShowHelp() {
    return TIVRA_GUARD(InlinePlatform, TivraConstants::Fail) {
        ++Current().showHelpCalls;
        // A copy: the channel may replace itself while it opens.
        std::shared_ptr<IHelpable> channel = Current().channel;
        if (channel) {
            // Set before the channel opens, so the request carries the current totals. Going
            // through SetCustomMetaData also puts them in the recorded calls.
            SetCustomMetaData("purchase_count",
                              std::to_string(TivraPlatform::Platform::TotalPurchaseCount()));
            SetCustomMetaData("purchase_amount",
                              std::to_string(TivraPlatform::Platform::TotalPurchaseAmount()));
        }
        Analytics::AnalyticsHelper::LogEvent("helpshift_click", std::vector<std::string>{});
        if (channel) channel->ShowHelp();
        return TivraConstants::Success;
    };
}

std::int32_t Help::ShowContact() {
    return TIVRA_GUARD(InlinePlatform, TivraConstants::Fail) {
        ++Current().showContactCalls;
        std::shared_ptr<IHelpable> channel = Current().channel;
        if (channel) channel->ShowContact();
        return TivraConstants::Success;
    };
}

std::int32_t Help::SetCustomMetaData(const std::string& metaKey, const std::string& metaValue) {
    return TIVRA_GUARD(InlinePlatform, TivraConstants::Fail) {
        // Recorded even without a channel, but a channel chosen later does not receive earlier
        // entries.
        Current().metaData.push_back({metaKey, metaValue});
        std::shared_ptr<IHelpable> channel = Current().channel;
        if (channel) channel->SetCustomMetaData(metaKey, metaValue);
        return TivraConstants::Success;
    };
}

std::shared_ptr<IHelpable> Help::instance() {
    return Current().channel;
}

std::int32_t Help::ChooseChannel() {
    return TIVRA_GUARD(InlinePlatform, TivraConstants::Fail) {
        if (TivraPlatform::ApplicationUtil::IsAmazonStore()) {
            TivraLogger::Log("HelpBase :: the Amazon store uses the e-mail channel");
            Current().channel = std::make_shared<HelpBase::Email>();
            return TivraConstants::Success;
        }
        std::optional<std::int32_t> version = HelpBase::Utility::GetAndroidMainVersion();
        TivraLogger::Log("osVersion is " + (version ? std::to_string(*version) : std::string()));
        std::shared_ptr<IHelpable> channel;
        const bool phone = TivraPlatform::ApplicationUtil::IsRuntimeAndroid() ||
                           TivraPlatform::ApplicationUtil::IsRuntimeIOS();
        // Needs a known version, at least 7, and a phone. Version 6 gives the mail, and so does
        // version 9 on a desktop, with one more log line; an unknown version gives the mail as
        // well.
        if (version && *version >= 7 && phone) {
            channel = std::make_shared<HelpBase::HelpShiftManager>();
        } else {
            // The help desk's SDK exists only on the phones: elsewhere it would open nothing.
            if (version && *version >= 7)
                TivraLogger::Log("HelpBase :: no help-desk SDK on this system; the e-mail channel");
            channel = std::make_shared<HelpBase::Email>();
        }
        // Stored before Initialize runs, so a call back into Help from there already reaches the
        // new channel.
        Current().channel = channel;
        channel->Initialize();
        return TivraConstants::Success;
    };
}

void Help::RegisterStartupHooks() {
    // Keeps a second call from registering the hook twice. ResetForTests leaves it set.
    static bool registered = false;
    if (registered) return;
    registered = true;
    engine::Startup::Register(engine::LoadPhase::BeforeSceneLoad, "Help.ChooseChannel",
                              [] { ChooseChannel(); });
}

void Help::SetChannel(std::shared_ptr<IHelpable> channel) {
    Current().channel = std::move(channel);
}

std::int32_t Help::ShowHelpCalls() {
    return Current().showHelpCalls;
}

std::int32_t Help::ShowContactCalls() {
    return Current().showContactCalls;
}

// A reference to the live list: later settings extend it and ResetForTests empties it, so copy it
// to keep a snapshot.
const std::vector<Help::MetaDataCall>& Help::MetaDataCalls() {
    return Current().metaData;
}

std::optional<std::string> Help::MetaData(const std::string& metaKey) {
    const std::vector<MetaDataCall>& calls = Current().metaData;
    // Searched from the back so the latest setting wins: after "a" = "1" and "a" = "2" the answer
    // is "2".
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
        if (it->key == metaKey) return it->value;
    }
    return std::nullopt;
}

void Help::ResetForTests() {
    // The two channel classes are reset separately because replacing the Record only drops its
    // channel pointer.
    Current() = Record{};
    HelpBase::Email::ResetForTests();
    HelpBase::HelpShiftManager::ResetForTests();
}

}  // namespace Tools
