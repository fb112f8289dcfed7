/*
 * Keeps events in memory and in one preference string, and replays them through AnalyticsHelper.
 * BackupLogEvent appends a copy and has StoreBackupLogs write the whole list, directly on the main
 * thread or by a queued task from a worker; SendBackupLogs later parses that string, deletes it
 * and logs the entries again. The methods share one State, whose mutex covers the lists, the
 * stored copy and the two store flags. BindEvents has to run for a quit to be noticed, since
 * CanOccurCrash stays false until WantsToQuit was called.
 */
#include "analytics/hub/BackupHandler.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>

#include "analytics/AnalyticsHelper.h"
#include "analytics/hub/AnalyticsUtils.h"
#include "engine/core/Application.h"
#include "engine/core/TestResets.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/diagnostics/TivraTime.h"
#include "foundation/storage/JsonMapping.h"
#include "foundation/tasks/TaskManager.h"
#include "platform/config/ApplicationUtil.h"
#include "platform/util/JsonValidator.h"

namespace Analytics {

using TivraModule::Assertion;
using TivraModule::TivraLogger;

namespace {

// The mutex guards both lists and the two plain bool flags; isApplicationQuitting is atomic so
// that CanOccurCrash can read it without the lock. A token of 0 means no subscription, and the
// tokens are used outside the lock.
struct State {
    std::mutex mutex;
    std::vector<LogEventBackup> backupLogs;
    std::vector<std::optional<LogEventBackup>> loadedBackupLogs;
    std::atomic<bool> isApplicationQuitting{false};
    bool storedCopyBehind = false;  // the list changed since it was last stored
    bool storeAsked = false;        // the main thread was asked to store it
    engine::EventToken quitToken = 0;
    engine::EventToken quittingToken = 0;
};

// Allocated once and never freed, so a worker or quit handler running late in shutdown still finds
// the mutex and lists. The first call also registers ResetForTests.
State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Analytics::BackupHandler", &BackupHandler::ResetForTests);
    static auto* state = new State();
    return *state;
}

// Wraps the data in EventParameters to reuse its "dict" and "array" layout, which Parse reads back
// through DataFromJson.
nlohmann::ordered_json ToJson(const LogEventBackup& entry) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["eventName"] = entry.eventName;
    json["analyticsType"] = static_cast<std::int32_t>(entry.analyticsType);
    json["eventParamData"] = entry.eventParamData ? EventParameters(*entry.eventParamData).ToJsonValue()
                                                  : nlohmann::ordered_json(nullptr);
    return json;
}

// Throws on anything that is not an array of entries (null entries stay null).
std::vector<std::optional<LogEventBackup>> Parse(const std::string& text) {
    // parse and the typed get calls throw on malformed text or a wrong type, so one bad entry
    // fails the whole list. A missing or null name or type is tolerated and keeps its default, ""
    // or NONE.
    const nlohmann::ordered_json tree = nlohmann::ordered_json::parse(text);
    if (!tree.is_array()) throw std::runtime_error("the stored backup is not an array");
    std::vector<std::optional<LogEventBackup>> out;
    for (const auto& item : tree) {
        if (item.is_null()) {
            out.emplace_back();
            continue;
        }
        if (!item.is_object()) throw std::runtime_error("a stored backup entry is not an object");
        LogEventBackup entry;
        if (auto name = item.find("eventName"); name != item.end() && !name->is_null())
            entry.eventName = name->get<std::string>();
        if (auto type = item.find("analyticsType"); type != item.end() && !type->is_null())
            entry.analyticsType = static_cast<ANALYTICS_TYPE>(type->get<std::int32_t>());
        // Anything but an object leaves the data unset, and SendBackupLogs then skips the entry.
        if (auto data = item.find("eventParamData"); data != item.end() && data->is_object())
            entry.eventParamData = EventParameters::DataFromJson(*data);
        out.emplace_back(std::move(entry));
    }
    return out;
}

// The time is checked after the catch, so a body that failed is measured too. A std::exception is
// logged here and does not reach the caller.
void RunTimed(const char* name, const std::function<void()>& body) {
    const float start = TivraModule::TivraTime::UnscaledTime();
    try {
        body();
    } catch (const std::exception& e) {
        TivraLogger::LogError(e);
    }
    Log::ElapsedTime(start, name);
}

}  // namespace

// Drops an earlier subscription first, so a repeated call leaves one handler per event, not two.
void BackupHandler::BindEvents() {
    State& s = S();
    if (s.quitToken != 0) engine::Application::RemoveWantsToQuit(s.quitToken);
    s.quitToken = engine::Application::AddWantsToQuit([] { return WantsToQuit(); });
    // Events kept by workers after the request are stored once more as the quit goes ahead.
    if (s.quittingToken != 0) engine::Application::quitting().Remove(s.quittingToken);
    s.quittingToken = engine::Application::quitting().Add([] { StoreBackupLogs(); });
}

// The flag stays set until ResetForTests, even if the quit does not go through.
bool BackupHandler::WantsToQuit() {
    TivraLogger::Log("-------- AnalyticsManager :: WantsToQuit");
    S().isApplicationQuitting = true;
    return true;
}

bool BackupHandler::CanOccurCrash() {
    return S().isApplicationQuitting.load() && TivraPlatform::ApplicationUtil::IsRuntimeIOS();
}

void BackupHandler::BackupLogEvent(const std::string& eventName, ANALYTICS_TYPE analyticsType,
                                   const EventParameters& eventParameters) {
    RunTimed("BackupLogEvent", [&] {
        // Cloned before the lock is taken: the kept entry must not follow later changes to the
        // caller's parameters, and the copying need not hold up other threads.
        LogEventBackup entry{eventName, analyticsType, eventParameters.Clone().data()};
        State& s = S();
        bool ask = false;
        {
            std::lock_guard lock(s.mutex);
            s.backupLogs.push_back(std::move(entry));
            s.storedCopyBehind = true;
            // One queued store serves a burst: if three workers add events before the main thread
            // gets to it, the first one asks and the task writes all three.
            if (!TivraLogger::IsMainThread() && !s.storeAsked) ask = s.storeAsked = true;
        }
        // Stays outside the locked block because StoreBackupLogs takes the same mutex, which is
        // not recursive.
        if (TivraLogger::IsMainThread())
            StoreBackupLogs();
        else if (ask)
            TivraModule::TaskManager::ExecuteOnMainThread([] { StoreBackupLogs(); });
    });
}

void BackupHandler::StoreBackupLogs() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    // Cleared under the lock before writing, so a worker event added after this store asks for a
    // new one.
    s.storeAsked = false;
    // Makes the extra call at quitting cheap when the list is already written.
    if (!s.storedCopyBehind) return;
    try {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const LogEventBackup& kept : s.backupLogs) list.push_back(ToJson(kept));
        engine::PlayerPrefs::SetString(BACKUP_LOGS_OBJECT_KEY,
                                       TivraModule::JsonMapping::DumpOutsideText(list));
        // Reached once the write returned; an exception leaves the flag true, so the next call
        // tries again.
        s.storedCopyBehind = false;
    } catch (const std::exception& e) {
        Assertion::Check(false, std::string("BackupAllLogEventArray Failed ") + e.what());
        TivraLogger::LogError(e);
    }
}

void BackupHandler::SendBackupLogs() {
    RunTimed("SendBackupLogs", [] {
        State& s = S();
        std::vector<std::optional<LogEventBackup>> loaded;
        {
            // Held from reading to deleting, so no store can slip in between and have its text
            // deleted unread.
            std::lock_guard lock(s.mutex);
            if (!engine::PlayerPrefs::HasKey(BACKUP_LOGS_OBJECT_KEY)) {
                TivraLogger::Log("BackupLogs not found");
            } else {
                const std::string text = engine::PlayerPrefs::GetString(BACKUP_LOGS_OBJECT_KEY);
                // Text that fails validation or parsing loads nothing, yet its key is still
                // deleted below, so the next start does not meet it again.
                if (TivraPlatform::JsonValidator::Validate(text)) {
                    try {
                        loaded = Parse(text);
                    } catch (const std::exception& e) {
                        Assertion::Check(false, std::string("LoadBackupLogs Failed ") + e.what());
                        TivraLogger::LogError(e);
                        loaded.clear();
                    }
                }
            }
            s.loadedBackupLogs = loaded;
            // Deleted before the events are sent, so an interruption midway does not make the next
            // start send them twice. The two older keys are removed unread.
            engine::PlayerPrefs::DeleteKey(OLD_BACKUP_LOGS_ARRAY_KEY);
            engine::PlayerPrefs::DeleteKey(OLD_BACKUP_LOGS_DICT_KEY);
            engine::PlayerPrefs::DeleteKey(BACKUP_LOGS_OBJECT_KEY);
        }
        // Runs without the lock, because LogEvent can lead back to BackupLogEvent, which takes the
        // same mutex.
        for (const auto& entry : loaded) {
            // A null entry loses nothing else: the rest are still sent (their key is gone).
            if (!entry) {
                TivraLogger::LogError("BackupHandler.SendBackupLogs a stored entry is null");
                continue;
            }
            if (!entry->eventParamData) continue;
            // One try per entry, so an event that throws does not hold back the ones after it.
            try {
                EventParameters parameters(*entry->eventParamData);
                AnalyticsHelper::LogEvent(entry->eventName, entry->analyticsType, &parameters);
            } catch (const std::exception& e) {
                TivraLogger::LogError(e);
            }
        }
    });
}

// Keys and lists go under one lock, so a store cannot write the old list back in between.
void BackupHandler::Clear() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    engine::PlayerPrefs::DeleteKey(OLD_BACKUP_LOGS_ARRAY_KEY);
    engine::PlayerPrefs::DeleteKey(OLD_BACKUP_LOGS_DICT_KEY);
    engine::PlayerPrefs::DeleteKey(BACKUP_LOGS_OBJECT_KEY);
    s.backupLogs.clear();
    s.loadedBackupLogs.clear();
}

// The copy is made under the lock, so the caller can walk it while workers keep adding.
std::vector<LogEventBackup> BackupHandler::BackupLogs() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    return s.backupLogs;
}

// Unsubscribes the handlers and resets the in-memory state; the preference keys are left to Clear.
void BackupHandler::ResetForTests() {
    State& s = S();
    if (s.quitToken != 0) engine::Application::RemoveWantsToQuit(s.quitToken);
    if (s.quittingToken != 0) engine::Application::quitting().Remove(s.quittingToken);
    s.quitToken = 0;
    s.quittingToken = 0;
    std::lock_guard lock(s.mutex);
    s.storedCopyBehind = false;
    s.storeAsked = false;
    s.backupLogs.clear();
    s.loadedBackupLogs.clear();
    s.isApplicationQuitting = false;
}

}  // namespace Analytics
