/*
 * Loads a list of entries from Firebase Remote Config and tells subscribers when it is there. The
 * steps form a chain: Init waits for the Firebase gate, then defaults are set and values fetched;
 * on success they are activated, parsed and saved, on failure the saved text is used. The Remote
 * Config callbacks hop to the main thread before going on, so the steps that change configs_ and
 * raise the event run there. They hold the helper weakly and end the chain once it is destroyed,
 * which requires that a shared_ptr owns it.
 */
#include "analytics/firebase/FirebaseActionEventConfigHelper.h"

#include "analytics/firebase/FirebaseInitializer.h"
#include "engine/core/Console.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/storage/JsonMapping.h"
#include "foundation/storage/SimpleJsonConverter.h"
#include "foundation/tasks/TaskManager.h"
#include "platform/core/Platform.h"
#include "platform/util/JsonValidator.h"
#include "sdk/firebase/FirebaseRemoteConfig.h"

namespace Analytics {

TIVRA_JSON_TYPE(ActionEventConfig, key, cv30BoundaryValue)

using FirebaseSdk::FirebaseRemoteConfig;
using TivraModule::TivraLogger;

namespace {
// Remote Config completes on its own thread; everything after runs on the main thread.
template <typename F>
void OnMain(F&& step) {
    TivraModule::TaskManager::ExecuteOnMainThread(std::forward<F>(step));
}
}  // namespace

engine::EventToken FirebaseActionEventConfigHelper::AddOnFetchComplete(FetchHandler handler) {
    // The event has no arguments, so the wrapper supplies the helper itself. Capturing a plain
    // this works because the event is a member and is destroyed with the object.
    return onFetchComplete_.Add([handler = std::move(handler), this] { handler(*this); });
}

void FirebaseActionEventConfigHelper::Init() {
    TivraLogger::Log("FirebaseActionEventConfigHelper Init!");
    // Weak, so waiting for Firebase does not keep the helper alive. Without an owning shared_ptr
    // this pointer is empty and the chain ends at the gate with no message.
    std::weak_ptr<FirebaseActionEventConfigHelper> weak = weak_from_this();
    FirebaseInitializer::InvokeWithInitSafety([weak] {
        if (auto self = weak.lock()) self->InitWithFirebaseRemoteConfig();
    });
}

void FirebaseActionEventConfigHelper::InitWithFirebaseRemoteConfig() {
    std::weak_ptr<FirebaseActionEventConfigHelper> weak = weak_from_this();
    // The default is an empty JSON array, so a key that is not set remotely stands for no entries
    // instead of an empty text. The result of this task is not examined; the fetch follows either
    // way.
    FirebaseRemoteConfig::DefaultInstance().SetDefaultsAsync({{CONFIG_DATASET_KEY, "[]"}},
                                                             [weak](const FirebaseSdk::SdkTask<bool>&) {
                                                                 OnMain([weak] {
                                                                     if (auto self = weak.lock())
                                                                         self->FetchDataAsync();
                                                                 });
                                                             });
}

void FirebaseActionEventConfigHelper::FetchDataAsync() {
    TivraLogger::Log("Fetching data...");
    std::weak_ptr<FirebaseActionEventConfigHelper> weak = weak_from_this();
    // The zero is the cache expiration: values fetched earlier count as stale at once, so the
    // server is asked again.
    FirebaseRemoteConfig::DefaultInstance().FetchAsync(0, [weak](const FirebaseSdk::SdkTask<bool>& task) {
        // The task is only a reference here, so its state is copied out before the hop to the main
        // thread, where the next step runs later.
        const bool canceled = task.IsCanceled;
        const bool faulted = task.IsFaulted();
        OnMain([weak, canceled, faulted] {
            if (auto self = weak.lock()) self->FetchComplete(canceled, faulted);
        });
    });
}

void FirebaseActionEventConfigHelper::FetchComplete(bool canceled, bool faulted) {
    // The two flags choose only the log line; what happens next depends on LastFetchStatus below.
    if (canceled)
        TivraLogger::Log("Fetch canceled.");
    else if (faulted)
        TivraLogger::Log("Fetch encountered an error.");
    else
        TivraLogger::Log("Fetch completed successfully!");
    FirebaseRemoteConfig& config = FirebaseRemoteConfig::DefaultInstance();
    const FirebaseSdk::ConfigInfo info = config.Info();
    switch (info.LastFetchStatus) {
        case FirebaseSdk::LastFetchStatus::Success: {
            std::weak_ptr<FirebaseActionEventConfigHelper> weak = weak_from_this();
            // Fetched values become readable only after activation, so the text is read in this
            // callback and not right after the fetch.
            config.ActivateAsync([weak](const FirebaseSdk::SdkTask<bool>&) {
                OnMain([weak] {
                    // Locked anew, as the helper may have been destroyed while the activation was
                    // running.
                    auto self = weak.lock();
                    if (!self) return;
                    const std::string text =
                        FirebaseRemoteConfig::DefaultInstance().GetValue(CONFIG_DATASET_KEY).StringValue;
                    TivraLogger::Log("Remote data loaded : " + text);
                    // Assigned before the event is raised, so a handler that calls Configs() gets
                    // the new entries.
                    self->configs_ = SafeDeserialize(text);
                    // Saves the raw text and not the parsed entries, so the failure branch can
                    // pass it through the same SafeDeserialize.
                    engine::PlayerPrefs::SetString(CONFIG_DATASET_KEY, text);
                    self->RaiseFetchComplete();
                });
            });
            break;
        }
        case FirebaseSdk::LastFetchStatus::Failure:
            // With no saved text configs_ keeps what it had, which is an empty list if nothing was
            // loaded before.
            if (engine::PlayerPrefs::HasKey(CONFIG_DATASET_KEY)) {
                const std::string saved = engine::PlayerPrefs::GetString(CONFIG_DATASET_KEY);
                TivraLogger::Log("Remote data from the cache : " + saved);
                configs_ = SafeDeserialize(saved);
            }
            // Raised with or without a saved text, so subscribers are not left waiting after a
            // failed fetch.
            RaiseFetchComplete();
            if (info.LastFetchFailureReason == FirebaseSdk::FetchFailureReason::Error)
                TivraLogger::Log("Fetch failed for unknown reason");
            else if (info.LastFetchFailureReason == FirebaseSdk::FetchFailureReason::Throttled)
                TivraLogger::Log("Fetch throttled until " + info.ThrottledEndTime);
            break;
        // Leaves configs_ as it is and raises no event.
        case FirebaseSdk::LastFetchStatus::Pending:
            TivraLogger::Log("Latest Fetch call still pending.");
            break;
    }
}

void FirebaseActionEventConfigHelper::RaiseFetchComplete() {
    TivraPlatform::Platform::SafeCallback(
        [this](FirebaseActionEventConfigHelper*) { onFetchComplete_.Raise(); }, this);
}

std::vector<ActionEventConfig> FirebaseActionEventConfigHelper::SafeDeserialize(const std::string& text) {
    // Text that is not valid JSON ends here without a log line. The catch below is for valid JSON
    // that the converter cannot turn into entries, and that case is logged.
    if (!TivraPlatform::JsonValidator::Validate(text)) return {};
    try {
        return TivraModule::SimpleJsonBase::SimpleJsonConverter::Deserialize<std::vector<ActionEventConfig>>(
            text);
    } catch (const std::exception& failure) {
        // Written to the engine console instead of through TivraLogger, which the other messages
        // here use.
        engine::Console::LogError(std::string("fail deserialize config : ") + failure.what());
        return {};
    }
}

}  // namespace Analytics
