/*
 * Guards one shared preference store behind static calls. Each public call first checks the
 * thread, then reaches the store through Current, which creates an in-memory one when the slot is
 * empty. The slot has no lock, so that check must come before any access to it. The checked reads
 * also pass through Intact, which may move a value of the wrong type to another key and save
 * before the default is answered.
 */
#include "engine/prefs/PlayerPrefs.h"

#include <fmt/core.h>

#include <optional>
#include <utility>

#include "engine/core/Console.h"
#include "engine/core/MainThread.h"
#include "engine/core/TestResets.h"
#include "engine/prefs/MemoryPrefsStore.h"

namespace engine {
namespace {

// The first use registers the test reset, once per process, and creates the empty slot. Being
// local statics, both are ready even for a caller that runs during static initialisation.
std::unique_ptr<IPrefsStore>& Slot() {
    [[maybe_unused]] static const bool reset =
        TestResets::Add("engine::PlayerPrefs", &PlayerPrefs::ResetForTests);
    static std::unique_ptr<IPrefsStore> store;
    return store;
}

bool OnMainThread(const char* operation) {
    if (MainThread::IsCurrent()) return true;
    Console::LogError(fmt::format("PlayerPrefs.{} called off the main thread; ignored", operation));
    return false;
}

// An empty slot is filled here, so use after Shutdown or Install(nullptr) works, but on a new
// in-memory store whose values never reach the old file.
IPrefsStore& Current() {
    auto& store = Slot();
    if (!store) store = std::make_unique<MemoryPrefsStore>();
    return *store;
}

const char* KindName(PrefsKind kind) {
    switch (kind) {
        case PrefsKind::Int:
            return "an integer";
        case PrefsKind::Float:
            return "a number";
        case PrefsKind::String:
            return "a text";
        case PrefsKind::Unreadable:
            return "an unreadable row";
        case PrefsKind::Absent:
            break;
    }
    return "nothing";
}

// True when the key holds what is expected or nothing; otherwise the damaged value is kept
// aside under its own type (an unreadable row as its text), the key dropped and the store
// saved, so the copy outlives the fresh value the caller writes next.
bool Intact(IPrefsStore& store, const std::string& key, PrefsKind expected) {
    const PrefsKind found = store.KindOf(key);
    // An absent key counts as intact: the caller's own read then answers its default and nothing
    // is logged.
    if (found == expected || found == PrefsKind::Absent) return true;
    // The key "score" is kept as "score.corrupt". A later damaged value under the same key
    // overwrites that copy.
    const std::string aside = key + PlayerPrefs::CorruptSuffix;
    std::string held;
    switch (found) {
        case PrefsKind::Int: {
            const int value = store.GetInt(key, 0);
            store.SetInt(aside, value);
            held = fmt::format("the integer {}", value);
            break;
        }
        case PrefsKind::Float: {
            const float value = store.GetFloat(key, 0.0f);
            store.SetFloat(aside, value);
            held = fmt::format("the number {}", value);
            break;
        }
        case PrefsKind::String: {
            std::string value = store.GetString(key, "");
            // The size is read before the move below empties the string.
            held = fmt::format("a text of {} bytes", value.size());
            store.SetString(aside, std::move(value));
            break;
        }
        default: {
            // The row must be fetched before DeleteKey, because the file store forgets its
            // unreadable entry on deletion.
            std::optional<UnreadableEntry> row = store.FindUnreadable(key);
            held = row ? row->reason : KindName(found);
            store.SetString(aside, row ? row->text : std::string());
            break;
        }
    }
    // Copy and removal go into the same save, along with any other pending changes. If "score"
    // held the text "12" where an integer belongs, "score.corrupt" now holds "12" and "score" is
    // absent, so the next checked read returns its default without another log line.
    store.DeleteKey(key);
    const bool saved = store.Save();
    Console::LogDataFailure(fmt::format(
        "Prefs: the saved value '{}' is {} where {} belongs; kept it as '{}'{} and started from the default",
        key, held, KindName(expected), aside, saved ? "" : " (not saved yet)"));
    return false;
}

}  // namespace

void PlayerPrefs::Install(std::unique_ptr<IPrefsStore> store) {
    // The store was passed by value, so a refused call still destroys it on return.
    if (!OnMainThread("Install")) return;
    // Moved out first so a store that logs while closing never sees itself half-replaced.
    std::unique_ptr<IPrefsStore> previous = std::exchange(Slot(), std::move(store));
    previous.reset();
}

void PlayerPrefs::ResetForTests() {
    Install(nullptr);
}

// The reference is valid only until the next Install, ResetForTests or Shutdown, so callers should
// fetch it again instead of keeping it.
IPrefsStore& PlayerPrefs::Store() {
    if (!OnMainThread("Store")) {
        // A throwaway of the calling thread's own, so the shared store is never touched.
        thread_local MemoryPrefsStore scratch;
        return scratch;
    }
    return Current();
}

void PlayerPrefs::Shutdown() {
    if (!OnMainThread("Shutdown")) return;
    // The slot is emptied before saving, so a preference call made during the save gets a new
    // in-memory store. The old one is destroyed when this method returns.
    std::unique_ptr<IPrefsStore> store = std::move(Slot());
    if (store) store->Save();
}

bool PlayerPrefs::HasKey(const std::string& key) {
    return OnMainThread("HasKey") && Current().HasKey(key);
}

int PlayerPrefs::GetInt(const std::string& key, int def) {
    return OnMainThread("GetInt") ? Current().GetInt(key, def) : def;
}

void PlayerPrefs::SetInt(const std::string& key, int value) {
    if (OnMainThread("SetInt")) Current().SetInt(key, value);
}

float PlayerPrefs::GetFloat(const std::string& key, float def) {
    return OnMainThread("GetFloat") ? Current().GetFloat(key, def) : def;
}

void PlayerPrefs::SetFloat(const std::string& key, float value) {
    if (OnMainThread("SetFloat")) Current().SetFloat(key, value);
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& def) {
    return OnMainThread("GetString") ? Current().GetString(key, def) : def;
}

void PlayerPrefs::SetString(const std::string& key, std::string value) {
    if (OnMainThread("SetString")) Current().SetString(key, std::move(value));
}

void PlayerPrefs::DeleteKey(const std::string& key) {
    if (OnMainThread("DeleteKey")) Current().DeleteKey(key);
}

void PlayerPrefs::DeleteAll() {
    if (OnMainThread("DeleteAll")) Current().DeleteAll();
}

bool PlayerPrefs::Save() {
    // False means either a call from the wrong thread or a store that could not commit.
    return OnMainThread("Save") && Current().Save();
}

int PlayerPrefs::GetIntChecked(const std::string& key, int def) {
    if (!OnMainThread("GetIntChecked")) return def;
    IPrefsStore& store = Current();
    // After a failed check the key is already gone, so the default is returned without a second
    // read.
    return Intact(store, key, PrefsKind::Int) ? store.GetInt(key, def) : def;
}

std::string PlayerPrefs::GetStringChecked(const std::string& key, const std::string& def) {
    if (!OnMainThread("GetStringChecked")) return def;
    IPrefsStore& store = Current();
    return Intact(store, key, PrefsKind::String) ? store.GetString(key, def) : def;
}

}  // namespace engine
