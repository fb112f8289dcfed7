/*
 * Turns a list of log values into a flat map of URL-ready fields and sends it as the query of a
 * GET request. SendCriticalLog names the values and hands them to the main thread, where
 * DispatchLog builds a record and passes it to SendLogImmediatelyAsync. There the record's key is
 * looked up in a process-wide table, which decides whether SendLogInternal runs now or the line is
 * only counted. The table is reached through Table() and must be used under its mutex. Most steps
 * catch their own exceptions and answer with a log line and a fallback value, so that logging does
 * not disturb the caller.
 */
#include "analytics/strell/TallyxLight.h"

#include <map>
#include <mutex>
#include <stdexcept>

#include "analytics/hub/AnalyticsConstants.h"
#include "analytics/strell/StrellText.h"
#include "analytics/strell/TallyxDispatcher.h"
#include "backend/VarnokHelper.h"
#include "engine/bridge/JavaBridge.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/TestResets.h"
#include "engine/net/WebRequest.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/tasks/Scheduler.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/util/Guid.h"
#include "platform/util/SafeConvertUtil.h"

namespace Analytics {

using TivraModule::Assertion;
using TivraModule::DateTime;
using TivraModule::LogValue;
using TivraModule::TimeSpan;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

namespace {

// Gives the assertion's outcome as a bool, so callers can run several checks and have each one
// reported before they return.
bool Asserted(bool condition, const std::string& message) {
    return Assertion::Check(condition, message) == TivraConstants::Success;
}

// Entries by key, and their age order for eviction.
struct Aggregators {
    std::mutex mutex;
    // The number beside each aggregator is its key in byAge. The two maps must change together, or
    // eviction would meet a key that has no entry.
    std::map<std::string, std::pair<LogAggregator, std::uint64_t>> byKey;
    std::map<std::uint64_t, std::string> byAge;
    // Only grows, so the first element of byAge is the oldest entry.
    std::uint64_t next = 0;
};

Aggregators& Table() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Analytics::TallyxLight", &TallyxLight::ResetForTests);
    // Never deleted, so a line logged during static destruction still finds the table and its
    // mutex.
    static auto* table = new Aggregators();
    return *table;
}

void Erase(Aggregators& table, const std::string& key) {
    // key may refer to the string stored in byAge, as it does on eviction, and the first erase
    // destroys that string. The lookup therefore comes first, and afterwards only the iterator is
    // used.
    auto at = table.byKey.find(key);
    if (at == table.byKey.end()) return;
    table.byAge.erase(at->second.second);
    table.byKey.erase(at);
}

std::string Consent(const char* key) {
    return engine::PlayerPrefs::GetString(key) == "yes" ? "true" : "false";
}

}  // namespace

std::string TallyxLight::TallyxUrl() {
    return Constants::TallyxUrl();
}

std::int32_t TallyxLight::SendCriticalLog(const std::vector<LogValue>* args) {
    try {
        if (!Asserted(args != nullptr, "TallyxLight.SendLog eventParameters is null"))
            return TivraConstants::Fail;
        StringDict map;
        // Values are named by position from 1: "net" and "timeout" become v1=net and v2=timeout.
        // An empty list is still sent, with the fixed fields alone.
        for (std::size_t i = 0; i < args->size(); ++i)
            map.AddNew("v" + std::to_string(i + 1), (*args)[i].TextOrEmpty());
        // The record reads the preference store and the request starts: both main-thread work.
        engine::detail::RunOnMainThread([map = std::move(map)] { DispatchLog(EventName, &map); });
        // Tells only that the line was handed over; the result of DispatchLog is dropped.
        return TivraConstants::Success;
    } catch (const std::exception& failure) {
        TivraLogger::LogWarning(std::string("TallyxLight.SendCriticalLog ") + failure.what());
        return TivraConstants::Fail;
    }
}

std::int32_t TallyxLight::DispatchLog(const std::string& eventName, const StringDict* parameters) {
    try {
        const bool named = Asserted(!eventName.empty(), "TallyxLight.DispatchLog eventName is null or empty");
        const bool present = Asserted(parameters != nullptr, "TallyxLight.DispatchLog ps is null");
        if (!named || !present) return TivraConstants::Fail;
        std::shared_ptr<LogSchema> record;
        if (!TryCreateLogDbData(eventName, parameters, record) || !record) return TivraConstants::Fail;
        TivraLogger::Log("TallyxLight.DispatchLog::LogData -" + eventName + " [" +
                         TivraPlatform::SafeConvertUtil::DateTimeToString(record->TimeStamp, DateFormat) +
                         "] " + record->LogSchemaId + "| " + std::to_string(record->Log.Count()) + " params");
        SendLogImmediatelyAsync(record);
        return TivraConstants::Success;
    } catch (const std::exception& failure) {
        TivraLogger::LogWarning(std::string("TallyxLight.DispatchLog ") + failure.what());
        return TivraConstants::Fail;
    }
}

bool TallyxLight::TryCreateLogDbData(const std::string& eventName, const StringDict* parameters,
                                     std::shared_ptr<LogSchema>& record) {
    // Cleared first, so that a false return does not leave the caller holding an older record.
    record.reset();
    const bool named =
        Asserted(!eventName.empty(), "TallyxLight.TryCreateLogDbData :: eventName is null or empty");
    const bool present =
        Asserted(parameters != nullptr, "TallyxLight.TryCreateLogDbData :: eventParam is null");
    if (!named || !present) return false;
    // Time and guid are taken once, so "logdate" and "log_guid" start out matching the record's
    // TimeStamp and LogSchemaId.
    const DateTime now = DateTime::UtcNow();
    const std::string guid = TivraPlatform::Guid::NewGuidText();
    StringDict fields = CreateStrellLogData(eventName, now, guid, parameters);
    // An empty map is how CreateStrellLogData reports failure; on success it holds at least the
    // fixed fields.
    if (fields.Empty()) {
        TivraLogger::LogError("TallyxLight.TryCreateLogDbData :: Error - logdata is EMPTY");
        return false;
    }
    record = std::make_shared<LogSchema>();
    record->LogSchemaId = guid;
    record->TimeStamp = now;
    record->EventName = eventName;
    record->Log = std::move(fields);
    return true;
}

StringDict TallyxLight::CreateStrellLogData(const std::string& eventName, const DateTime& time,
                                            const std::string& guid, const StringDict* parameters) {
    try {
        using T = StrellText;
        StringDict fields;
        const std::string identifier = engine::ApplicationInfo::identifier();
        const std::string version = engine::ApplicationInfo::version();
        // Text is escaped here because ConvertDict2UriQuery later joins keys and values as they
        // are; a raw & or = would break up a field.
        fields.AddNew("event", T::Escape(eventName));
        fields.AddNew("logdate", T::DateText(time));
        fields.AddNew("a", T::Escape(T::LastSegment(identifier)));
        fields.AddNew("b", T::Escape(identifier));
        fields.AddNew("vid", T::Escape(GetAdvertiserIdentifier()));
        fields.AddNew("v", T::Escape(version));
        fields.AddNew("dv", T::Escape(version));
        fields.AddNew("o", T::Escape(engine::ApplicationInfo::operatingSystem()));
        fields.AddNew("d", T::Escape(engine::ApplicationInfo::deviceModel()));
        fields.AddNew("iv", T::Escape(GetInstallVersion().value_or("")));
        fields.AddNew("varnok_id", T::Escape(Backend::VarnokHelper::UserId().value_or("")));
        fields.AddNew("agreed_ad_targeting", Consent("Targeting_Ads_Agreed"));
        fields.AddNew("agreed_tos", Consent("TOS_Agreed"));
        fields.AddNew("log_guid", guid);
        fields.AddNew("platform", T::Escape(T::PlatformName()));
        if (parameters != nullptr) {
            parameters->ForEach([&](const std::string& key, const std::string& value) {
                // The return leaves only the lambda, so an entry with an empty key is skipped and
                // the rest still go in.
                if (!Asserted(!key.empty(), "TallyxLight.CreateStrellLogdata item. Key is null")) return;
                // Set, unlike the AddNew calls above, is meant for names that may already be
                // present, so a parameter can replace a fixed field. The names v1, v2 and so on
                // from SendCriticalLog do not clash with "v".
                fields.Set(T::Escape(key), T::Escape(value));
            });
        }
        return fields;
    } catch (const std::exception& failure) {
        TivraLogger::LogWarning(std::string("TallyxLight.CreateStrellLogData ") + failure.what());
        return {};
    }
}

std::optional<std::string> TallyxLight::GetInstallVersion() {
    try {
        // Falls back to the running version when no install version is stored. The "InstallPrefix"
        // text is appended at the end: "1.2.0" with "b" gives "1.2.0b".
        std::string version = engine::PlayerPrefs::HasKey("InstallVersion")
                                  ? engine::PlayerPrefs::GetString("InstallVersion")
                                  : engine::ApplicationInfo::version();
        return version + engine::PlayerPrefs::GetString("InstallPrefix");
    } catch (const std::exception& failure) {
        TivraLogger::LogWarning(std::string("TallyxLight.GetInstallVersion ") + failure.what());
        return std::nullopt;
    }
}

// Other platforms and failed lookups both give the text "empty", so the "vid" field is filled
// anyway. The exceptions thrown below are meant for this method's own catch, which logs the cause.
std::string TallyxLight::GetAdvertiserIdentifier() {
    if (engine::ApplicationInfo::platform() != engine::RuntimePlatform::Android) return "empty";
    try {
        if (!engine::JavaBridge::IsAvailable()) throw std::runtime_error("the engine's player class is null");
        engine::JavaHandle activity = engine::JavaBridge::CurrentActivity();
        if (!activity) throw std::runtime_error("currentActivity is null");
        engine::JavaValue info;
        try {
            info = engine::JavaBridge::CallStatic(AdIdClientClass, "getAdvertisingIdInfo", {activity});
        } catch (const std::exception& failure) {
            throw std::runtime_error(std::string("AdIdClient is null: ") + failure.what());
        }
        if (info.IsNull()) throw std::runtime_error("AdInfo is null");
        const std::string id = engine::JavaBridge::Call(info.AsObject(), "getId").AsString();
        if (id == DefaultAdvertisingId)
            throw std::runtime_error("TallyxLight : advertising_id is default value");
        return id;
    } catch (const std::exception& failure) {
        TivraLogger::LogWarning(std::string("TallyxLight.GetAdvertiserIdentifier ") + failure.what());
        return "empty";
    }
}

bool TallyxLight::TryCreateStrellLogLoadingData(const std::shared_ptr<LogSchema>& record,
                                                StringDict*& fields) {
    fields = nullptr;
    if (!Asserted(record != nullptr, "TallyxLight.TryCreateStrellLogLoadingData queriedLog is null"))
        return false;
    // Replaces the creation time with the sending time; TimeStamp keeps the former. The map handed
    // out belongs to the record, so the pointer is good only while the record lives.
    record->Log.Set("logdate", StrellText::DateText(DateTime::UtcNow()));
    fields = &record->Log;
    return true;
}

std::optional<std::string> TallyxLight::GetLogKey(const std::shared_ptr<LogSchema>& record) {
    if (!record) return std::nullopt;
    std::map<std::string, std::string> sorted;
    record->Log.ForEach([&](const std::string& key, const std::string& value) {
        // These two vary between records, and with them in the key repeats would not match. The
        // sorted map makes the key independent of field order: v1=net and a=game under "critical"
        // give "critical_a=game,v1=net".
        if (key != "logdate" && key != "log_guid") sorted[key] = value;
    });
    std::string key = record->EventName + "_";
    bool first = true;
    for (const auto& [name, value] : sorted) {
        if (!first) key += ",";
        first = false;
        key += name + "=" + value;
    }
    return key;
}

std::int32_t TallyxLight::SendLogImmediatelyAsync(const std::shared_ptr<LogSchema>& record) {
    try {
        StringDict* fields = nullptr;
        if (!TryCreateStrellLogLoadingData(record, fields) || fields == nullptr) {
            TivraLogger::LogError("TallyxLight.SendLogImmediatelyAsync:: Error - parsing logdata");
            return TivraConstants::Success;
        }
        // Built before "duplicate_count" is added, so the count cannot change the key.
        const std::string key = GetLogKey(record).value_or("");
        const DateTime now = DateTime::UtcNow();
        // The decision is made under the lock and the request starts after its release, so
        // composing and starting it does not hold up other users of the table.
        bool send = false;
        {
            Aggregators& table = Table();
            std::lock_guard lock(table.mutex);
            auto at = table.byKey.find(key);
            if (at == table.byKey.end()) {
                // At 1000 entries the oldest makes room for the new one; repeats it had counted
                // but not yet sent are dropped with it.
                if (table.byKey.size() >= MaxAggregators && !table.byAge.empty())
                    Erase(table, table.byAge.begin()->second);
                const std::uint64_t age = table.next++;
                table.byKey.emplace(key,
                                    std::make_pair(LogAggregator{now, 1, *fields, record->EventName}, age));
                table.byAge.emplace(age, key);
                send = true;
            } else {
                LogAggregator& entry = at->second.first;
                ++entry.Count;
                // Count includes the first line. A line sent at 0 s and repeated at 1 s and 3 s
                // stands at 3 with nothing more sent; a repeat at 6 s makes it 4 and goes out with
                // "duplicate_count" 4. No timer runs, so without a late repeat the count is not
                // sent.
                if (now - entry.FirstLogTime >= TimeSpan::FromSeconds(DEFAULT_AGGREGATION_INTERVAL_SEC)) {
                    fields->Set("duplicate_count", std::to_string(entry.Count));
                    // entry refers into the element erased here, so the count is written out
                    // first. With the entry gone, the next identical line counts as new and is
                    // sent at once.
                    Erase(table, key);
                    send = true;
                }
            }
        }
        if (send) SendLogInternal(*fields);
        return TivraConstants::Success;
    } catch (const std::exception& failure) {
        TivraLogger::LogWarning(std::string("TallyxLight.SendLogImmediatelyAsync ") + failure.what());
        return TivraConstants::Fail;
    }
}

// True means that the request was started, whatever its answer turns out to be.
bool TallyxLight::SendLogInternal(const StringDict& fields) {
    try {
        const std::string url = AddDict2Uri(TallyxUrl(), fields);
        TivraLogger::Log("TallyxLight.SendLogInternal::url: " + url);
        auto request = engine::WebRequest::Create(url, engine::WebRequest::kGet);
        request->SetTimeout(TallyxDispatcher::RequestTimeoutSeconds);
        auto operation = request->SendWebRequest();
        // url is copied into the callback, which may run after this function has returned. Error
        // and code are read before Dispose releases the request.
        operation->OnCompleted([url](engine::AsyncOperation& done) {
            const auto& sent = static_cast<engine::WebRequestAsyncOperation&>(done).webRequest();
            TivraLogger::Log("TallyxLight.SendLogInternal:: Complete url: " + url + ", err:" +
                             sent->error().value_or("") + ", code:" + std::to_string(sent->responseCode()));
            sent->Dispose();
        });
        return true;
    } catch (const std::exception& failure) {
        TivraLogger::LogWarning(std::string("TallyxLight.SendLogInternal ") + failure.what());
        return false;
    }
}

StringDict TallyxLight::ConvertUriQuery2Dict(const std::string& query) {
    StringDict map;
    try {
        if (query.empty()) return map;
        const std::size_t start = query.find_first_not_of('?');
        if (start == std::string::npos) return map;
        const std::string rest = query.substr(start);
        std::size_t from = 0;
        // After the last piece, end is rest.size() and from moves one past it, which ends the
        // loop.
        while (from <= rest.size()) {
            std::size_t end = rest.find('&', from);
            if (end == std::string::npos) end = rest.size();
            const std::string piece = rest.substr(from, end - from);
            const std::size_t eq = piece.find('=');
            // Only pieces with exactly one = are kept: "a=1&b&c=2=3&d=" gives a=1 and an empty d.
            // For a repeated key the later value wins.
            if (eq != std::string::npos && piece.find('=', eq + 1) == std::string::npos)
                map.Set(piece.substr(0, eq), piece.substr(eq + 1));
            from = end + 1;
        }
    } catch (const std::exception& failure) {
        TivraLogger::LogWarning(std::string("TallyxLight.ConvertUriQuery2Dict ") + failure.what());
        return {};
    }
    return map;
}

std::string TallyxLight::ConvertDict2UriQuery(const StringDict& map) {
    // An empty map gives no text, so the URL does not end in a lone question mark.
    if (map.Empty()) return {};
    std::string out = "?";
    bool first = true;
    map.ForEach([&](const std::string& key, const std::string& value) {
        if (!first) out += '&';
        first = false;
        out += key + "=" + value;
    });
    return out;
}

std::string TallyxLight::AddDict2Uri(const std::string& uri, const StringDict& fields) {
    try {
        // The fragment is cut off first, because a question mark after # belongs to it and not to
        // the query.
        const std::size_t hash = uri.find('#');
        const std::string beforeHash = uri.substr(0, hash);
        const std::string fragment = hash == std::string::npos ? std::string() : uri.substr(hash);
        const std::size_t question = beforeHash.find('?');
        const std::string base = beforeHash.substr(0, question);
        StringDict map =
            ConvertUriQuery2Dict(question == std::string::npos ? std::string() : beforeHash.substr(question));
        // The given fields win over those already in the URI: "u?a=1#f" with a=2 gives "u?a=2#f".
        fields.ForEach([&](const std::string& key, const std::string& value) { map.Set(key, value); });
        return base + ConvertDict2UriQuery(map) + fragment;
    } catch (const std::exception& failure) {
        TivraLogger::LogWarning(std::string("TallyxLight.AddDict2Uri:: Error ") + failure.what());
        return uri;
    }
}

std::size_t TallyxLight::AggregatorCount() {
    Aggregators& table = Table();
    std::lock_guard lock(table.mutex);
    return table.byKey.size();
}

void TallyxLight::ResetForTests() {
    Aggregators& table = Table();
    std::lock_guard lock(table.mutex);
    // Both maps are emptied together under the lock. The age counter runs on, since only the order
    // of its numbers matters.
    table.byKey.clear();
    table.byAge.clear();
}

}  // namespace Analytics
