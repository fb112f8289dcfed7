#pragma once
// The process-wide preference store, used from the main thread only: a call from another
// thread logs an error and answers the default (or does nothing).
#include <memory>
#include <string>

#include "engine/prefs/IPrefsStore.h"

namespace engine {

class PlayerPrefs {
  public:
    // Replaces the store (the previous one is destroyed, which saves a file store). Null goes
    // back to the default in-memory store. A file store reads its file when opened: to reopen the
    // same file, drop the old store first (Install(nullptr)), or the new one misses its last writes.
    static void Install(std::unique_ptr<IPrefsStore> store);
    // Drops the installed store; the next use gets a fresh in-memory one (tests).
    static void ResetForTests();
    // The installed store, or an in-memory one when nothing is installed.
    static IPrefsStore& Store();
    // Saves and drops the installed store.
    static void Shutdown();

    static bool HasKey(const std::string& key);
    static int GetInt(const std::string& key, int def = 0);
    static void SetInt(const std::string& key, int value);
    static float GetFloat(const std::string& key, float def = 0);
    static void SetFloat(const std::string& key, float value);
    static std::string GetString(const std::string& key, const std::string& def = "");
    static void SetString(const std::string& key, std::string value);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    static bool Save();

    // Reads of saved values whose type is part of their meaning. A key holding another type,
    // or a row the store could not read, is damaged: one data-failure line names the key and
    // what it held, the value is kept under the key + CorruptSuffix (as it was, or as text for
    // an unreadable row), the key is removed, the store saved, and the default answered.
    static constexpr const char* CorruptSuffix = ".corrupt";
    static int GetIntChecked(const std::string& key, int def = 0);
    static std::string GetStringChecked(const std::string& key, const std::string& def = "");
};

}  // namespace engine
