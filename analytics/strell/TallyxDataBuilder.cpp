/*
 * Builds the record of one event and later corrects its date for sending.
 * TryCreateStrellLogSavingData takes one time and one id, has CreateStrellLogData fill the fields
 * from the profile, the platform, the user properties and the event's parameters, and packs the
 * result into a LogSchema. TryCreateStrellLogLoadingData then rewrites logdate in that same record
 * by the server clock; the other fields keep the values they had when the event was built.
 */
#include "analytics/strell/TallyxDataBuilder.h"

#include <stdexcept>

#include "analytics/strell/StrellText.h"
#include "engine/core/ApplicationInfo.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformContext.h"
#include "platform/native/NativeInterface.h"
#include "platform/profile/Profile.h"
#include "platform/time/ServerTime.h"
#include "platform/util/Guid.h"
#include "sdk/appsflyer/AppsFlyer.h"

namespace Analytics {

using TivraModule::Assertion;
using TivraModule::DateTime;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;
using TivraModule::TimeUtility::ServerTime;
using TivraModule::TimeUtility::ServerTimeState;
using TivraPlatform::Platform;
using TivraPlatform::Profile;

namespace {
bool Asserted(bool condition, const char* message) {
    return Assertion::Check(condition, message) == TivraConstants::Success;
}
}  // namespace

// Only the address of the dictionary is kept, so it must outlive the builder, and a property set
// later shows up in the records built after it.
TallyxDataBuilder::TallyxDataBuilder(const StringDict& userProperties) : userProperties_(&userProperties) {
    // The handler captures this, so it has to be removed before the builder dies; the destructor
    // does that through Dispose.
    subscription_ = ServerTime::onServerTimeStateChangedHandler().Add(
        [this](ServerTimeState state) { OnTimeStateChanged(static_cast<std::int32_t>(state)); });
}

TallyxDataBuilder::~TallyxDataBuilder() {
    Dispose();
}

void TallyxDataBuilder::Dispose() {
    // A second call finds no subscription and does nothing, so Dispose may be called before the
    // destructor runs.
    if (subscription_) ServerTime::onServerTimeStateChangedHandler().Remove(*subscription_);
    subscription_.reset();
}

void TallyxDataBuilder::OnTimeStateChanged(std::int32_t state) {
    isValidServerTime_ = state == static_cast<std::int32_t>(ServerTimeState::Valid);
}

bool TallyxDataBuilder::TryCreateStrellLogSavingData(const std::string& eventName,
                                                     const StringDict* parameters,
                                                     std::shared_ptr<LogSchema>& record) {
    // Cleared first, so a false answer leaves the caller with null and not with an earlier record.
    record.reset();
    const bool named = Asserted(!eventName.empty(),
                                "TallyxDataBuilder.TryCreateStrellLogSavingData eventName is null or empty");
    const bool present =
        Asserted(parameters != nullptr, "TallyxDataBuilder.TryCreateStrellLogSavingData eventParam is null");
    if (!named || !present) return false;
    // Time and id are taken once and used for both the fields and the record: log_guid equals
    // LogSchemaId, and logdate starts from TimeStamp.
    const DateTime now = DateTime::UtcNow();
    const std::string guid = TivraPlatform::Guid::NewGuidText();
    auto fields = CreateStrellLogData(eventName, now, guid, parameters);
    if (!fields) {
        TivraLogger::LogWarning("AnalyticsStrellSender.CreateStrellLogData:: Error - logdata is null");
        return false;
    }
    record = std::make_shared<LogSchema>();
    record->LogSchemaId = guid;
    record->TimeStamp = now;
    record->EventName = eventName;
    record->Log = std::move(*fields);
    return true;
}

std::optional<StringDict> TallyxDataBuilder::CreateStrellLogData(const std::string& eventName,
                                                                 const DateTime& time,
                                                                 const std::string& guid,
                                                                 const StringDict* parameters) {
    const bool named =
        Asserted(!eventName.empty(), "TallyxDataBuilder.CreateStrellLogData eventName is null or empty");
    const bool present = Asserted(parameters != nullptr, "TallyxDataBuilder.CreateStrellLogData ps is null");
    // The result is not used: without user properties the record is still built, with an empty
    // varnok_id.
    Asserted(userProperties_ != nullptr, "TallyxDataBuilder.CreateStrellLogData userProperty is null");
    if (!named || !present) return std::nullopt;
    try {
        using T = StrellText;
        StringDict fields;
        // 27 is the number of fixed fields added below, so it changes along with them. An event
        // with 3 parameters reserves 30.
        fields.Reserve(27 + parameters->Count());
        // A key that is there already throws, and the catch below turns that into nullopt: the
        // whole event goes unrecorded instead of losing one field.
        auto add = [&](const std::string& key, std::string value) {
            if (!fields.TryAdd(key, std::move(value)))
                throw std::invalid_argument("the key " + key + " is present already");
        };
        std::string varnokId;
        if (userProperties_ != nullptr) {
            if (const std::string* id = userProperties_->Get(VarnokId_Key)) varnokId = *id;
        }
        const std::string version = Profile::CurrentVersion();
        // The order of these calls is the wire order, with the event's own parameters last.
        add("event", T::Escape(eventName));
        add("logdate", T::DateText(time));
        add("a", T::Escape(TivraPlatform::PlatformContext::AppID()));
        add("b", T::Escape(TivraPlatform::NativeInterface::GetBundleIdentifier().value_or("")));
        add("vid", T::Escape(Profile::VID()));
        add("v", T::Escape(version));
        add("dv", T::Escape(version + Profile::Prefix()));
        add("o", T::Escape(engine::ApplicationInfo::operatingSystem()));
        add("d", T::Escape(engine::ApplicationInfo::deviceModel()));
        add("it", Profile::InstallTimeStr());
        add("iv", T::Escape(Profile::InstallVersion() + Profile::InstallPrefix()));
        add("varnok_id", T::Escape(varnokId));
        add("tpc", std::to_string(Platform::TotalPurchaseCount()));
        add("tpa", std::to_string(Platform::TotalPurchaseAmount()));
        add("ltv", T::Escape(T::FloatText(Platform::LTV())));
        add("iaa_revenue", T::Escape(T::FloatText(Platform::IAARevenue())));
        add("iaa_reward_revenue", T::Escape(T::FloatText(Platform::IAARewardRevenue())));
        add("iaa_reward_imp", std::to_string(Platform::IAARewardImp()));
        add("af_id", T::Escape(AppsFlyerSdk::AppsFlyer::getAppsFlyerId()));
        add("c", T::Escape(Profile::Campaign()));
        add("af_siteid", T::Escape(Profile::AFSiteID()));
        add("media_source", T::Escape(Profile::MediaSource()));
        add("af_keywords", T::Escape(Profile::AFKeywords()));
        add("agreed_ad_targeting", T::FlagText(Platform::IsTargetingAdsAgreed()));
        add("agreed_tos", T::FlagText(Platform::IsTOSAgreed()));
        add("log_guid", guid);
        add("platform", T::Escape(T::PlatformName()));
        parameters->ForEach([&](const std::string& key, const std::string& value) {
            // The raw key is compared with the names already in place, and add then compares the
            // escaped one. A parameter called event or platform therefore rejects the event.
            if (fields.Contains(key)) throw std::invalid_argument("the key " + key + " is present already");
            add(T::Escape(key), T::Escape(value));
        });
        return fields;
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
        return std::nullopt;
    }
}

bool TallyxDataBuilder::TryCreateStrellLogLoadingData(const std::shared_ptr<LogSchema>& record,
                                                      StringDict*& fields) {
    fields = nullptr;
    if (!Asserted(record != nullptr, "TallyxDataBuilder.TryCreateStrellLogLoadingData queriedLog is null"))
        return false;
    // Asking for the clock would make one (with its reachability routine) just to send a line.
    if (!ServerTime::HasInstance()) return false;
    // The offset is how far the device clock is behind the server's. With the server at 10:05 and
    // the device at 10:00 it is 5 minutes, so a record stamped 09:58 gets logdate 10:03.
    const auto offset = ServerTime::Instance().GetServerTime(true) - DateTime::UtcNow();
    // TimeStamp itself is left alone, so a repeat for the same record starts from the same base
    // and does not add the offset twice.
    if (std::string* logdate = record->Log.Get("logdate"))
        *logdate = StrellText::DateText(record->TimeStamp.Add(offset));
    // Points into the record, so it is valid only while the record lives.
    fields = &record->Log;
    return true;
}

}  // namespace Analytics
