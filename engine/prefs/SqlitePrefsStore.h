#pragma once
// The preference store on disk: one SQLite file in WAL mode, changes held in memory and
// committed in one transaction per Save, so the file never holds half a save.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/prefs/IPrefsStore.h"
#include "engine/prefs/PrefsOverlay.h"

struct sqlite3;

namespace engine {

struct SqlitePrefsOptions {
    // How long a statement waits for another connection's lock before it fails.
    int busyTimeoutMs = 2000;
    // An upper bound on the database size; saves beyond it fail as on a full disk. 0: no bound.
    std::int64_t maxFileBytes = 0;
};

class SqlitePrefsStore final : public IPrefsStore {
  public:
    // Opens or creates the store at `file`, creating its folders. A damaged file is moved aside
    // (with its -wal and -shm files) and a fresh store started. Null, logged, only when no
    // database can be opened there at all.
    static std::unique_ptr<SqlitePrefsStore> Open(const std::filesystem::path& file,
                                                  const SqlitePrefsOptions& options = {});

    // Saves what is pending: an orderly shutdown keeps every write.
    ~SqlitePrefsStore() override;
    SqlitePrefsStore(const SqlitePrefsStore&) = delete;
    SqlitePrefsStore& operator=(const SqlitePrefsStore&) = delete;

    bool HasKey(const std::string& key) override;
    PrefsKind KindOf(const std::string& key) override;
    // Rows found at opening that read as no value; they stay in the file until the key is
    // written or deleted.
    std::optional<UnreadableEntry> FindUnreadable(const std::string& key) override;
    int GetInt(const std::string& key, int def = 0) override;
    void SetInt(const std::string& key, int value) override;
    float GetFloat(const std::string& key, float def = 0) override;
    void SetFloat(const std::string& key, float value) override;
    std::string GetString(const std::string& key, const std::string& def = "") override;
    void SetString(const std::string& key, std::string value) override;
    void DeleteKey(const std::string& key) override;
    void DeleteAll() override;
    // On failure (disk full, lock held, read-only file) logs an error, keeps the pending
    // changes for the next try and answers false.
    bool Save() override;

    // Drops what was not saved, as a killed process would (tests).
    void DiscardUnsaved() { overlay_.DiscardPending(); }
    const std::filesystem::path& File() const { return file_; }

  private:
    SqlitePrefsStore(std::filesystem::path file, sqlite3* db, PrefsOverlay overlay,
                     std::map<std::string, UnreadableEntry, std::less<>> unreadable);
    bool WritePending(std::string& error);

    std::filesystem::path file_;
    sqlite3* db_ = nullptr;
    PrefsOverlay overlay_;
    std::map<std::string, UnreadableEntry, std::less<>> unreadable_;
};

}  // namespace engine
