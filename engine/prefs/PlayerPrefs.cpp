#include "engine/prefs/PlayerPrefs.h"

#include <fmt/core.h>

#include <utility>

#include "engine/core/Console.h"
#include "engine/core/MainThread.h"
#include "engine/prefs/MemoryPrefsStore.h"

namespace engine {
namespace {

std::unique_ptr<IPrefsStore>& Slot() {
    static std::unique_ptr<IPrefsStore> store;
    return store;
}

bool OnMainThread(const char* operation) {
    if (MainThread::IsCurrent()) return true;
    Console::LogError(fmt::format("PlayerPrefs.{} called off the main thread; ignored", operation));
    return false;
}

IPrefsStore& Current() {
    auto& store = Slot();
    if (!store) store = std::make_unique<MemoryPrefsStore>();
    return *store;
}

}  // namespace

void PlayerPrefs::Install(std::unique_ptr<IPrefsStore> store) {
    if (!OnMainThread("Install")) return;
    // Moved out first so a store that logs while closing never sees itself half-replaced.
    std::unique_ptr<IPrefsStore> previous = std::exchange(Slot(), std::move(store));
    previous.reset();
}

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
    return OnMainThread("Save") && Current().Save();
}

}  // namespace engine
