#include "engine/prefs/SqlitePrefsStore.h"

#include <fmt/core.h>
#include <sqlite3.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>

#include "engine/core/Console.h"

// No SQLite callback is ever registered here (no sqlite3_exec, no custom functions; the busy
// handler is SQLite's own), so no exception of ours can cross into SQLite.

namespace engine {
namespace {

enum class ValueType : int { Int = 0, Float = 1, String = 2 };

// One prepared statement, finalized on every path so no read or write stays open.
class Statement {
  public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
        if (rc_ == SQLITE_OK && stmt_ == nullptr) rc_ = SQLITE_MISUSE;  // no statement in the text
        prepared_ = rc_ == SQLITE_OK;
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Prepared() const { return prepared_; }
    sqlite3_stmt* Get() const { return stmt_; }
    // SQLITE_ROW, SQLITE_DONE or an error code (also kept for Code()).
    int Step() {
        if (!prepared_) return rc_;
        rc_ = sqlite3_step(stmt_);
        return rc_;
    }
    // Steps to the end; true when it finished cleanly.
    bool Run() {
        int rc;
        do rc = Step();
        while (rc == SQLITE_ROW);
        return rc == SQLITE_DONE;
    }
    void Reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        if (prepared_) rc_ = SQLITE_OK;
    }
    int Code() const { return rc_; }
    std::string Error() const { return fmt::format("{} (code {})", sqlite3_errmsg(db_), rc_); }

  private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_OK;
    bool prepared_ = false;
};

std::string ColumnText(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    int bytes = sqlite3_column_bytes(stmt, column);
    return text != nullptr && bytes > 0 ? std::string(text, static_cast<std::size_t>(bytes)) : std::string();
}

float ToFloat(double value) {
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    if (value > FLT_MAX) return std::numeric_limits<float>::infinity();
    if (value < -FLT_MAX) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// Reads a row as this store writes it; false for a row it could not have written.
bool ReadValue(sqlite3_stmt* stmt, PrefsValue& out) {
    int column = sqlite3_column_type(stmt, 2);
    switch (sqlite3_column_int(stmt, 1)) {
        case static_cast<int>(ValueType::Int): {
            if (column != SQLITE_INTEGER) return false;
            sqlite3_int64 v = sqlite3_column_int64(stmt, 2);
            if (v < INT_MIN || v > INT_MAX) return false;
            out.emplace<int>(static_cast<int>(v));
            return true;
        }
        case static_cast<int>(ValueType::Float):
            // SQLite keeps NaN as NULL.
            if (column == SQLITE_NULL) {
                out.emplace<float>(std::numeric_limits<float>::quiet_NaN());
                return true;
            }
            if (column != SQLITE_FLOAT && column != SQLITE_INTEGER) return false;
            out.emplace<float>(ToFloat(sqlite3_column_double(stmt, 2)));
            return true;
        case static_cast<int>(ValueType::String):
            if (column != SQLITE_TEXT && column != SQLITE_BLOB) return false;
            out.emplace<std::string>(ColumnText(stmt, 2));
            return true;
        default:
            return false;
    }
}

int BindText(sqlite3_stmt* stmt, int index, const std::string& text) {
    if (text.size() > static_cast<std::size_t>(INT_MAX)) return SQLITE_TOOBIG;
    return sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

// Binds the type (?2) and the value (?3) of an upsert.
int BindValue(sqlite3_stmt* stmt, const PrefsValue& value) {
    if (const int* i = std::get_if<int>(&value)) {
        int rc = sqlite3_bind_int(stmt, 2, static_cast<int>(ValueType::Int));
        return rc == SQLITE_OK ? sqlite3_bind_int(stmt, 3, *i) : rc;
    }
    if (const float* f = std::get_if<float>(&value)) {
        int rc = sqlite3_bind_int(stmt, 2, static_cast<int>(ValueType::Float));
        if (rc != SQLITE_OK) return rc;
        // SQLite would turn NaN into NULL anyway; say so explicitly, the reader maps it back.
        return std::isnan(*f) ? sqlite3_bind_null(stmt, 3)
                              : sqlite3_bind_double(stmt, 3, static_cast<double>(*f));
    }
    int rc = sqlite3_bind_int(stmt, 2, static_cast<int>(ValueType::String));
    return rc == SQLITE_OK ? BindText(stmt, 3, std::get<std::string>(value)) : rc;
}

enum class OpenStatus { Ok, Damaged, Failed };

struct OpenAttempt {
    OpenStatus status = OpenStatus::Failed;
    sqlite3* db = nullptr;
    PrefsOverlay values;
    std::string reason;
};

// A statement failing this way means the file itself is bad, not that it is busy or unreachable.
bool IsDamage(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

OpenAttempt Fail(OpenAttempt& attempt, OpenStatus status, std::string reason) {
    attempt.status = status;
    attempt.reason = std::move(reason);
    sqlite3_close_v2(attempt.db);
    attempt.db = nullptr;
    return std::move(attempt);
}

OpenAttempt OpenDatabase(const std::filesystem::path& file, const SqlitePrefsOptions& options) {
    OpenAttempt attempt;
    int rc = sqlite3_open_v2(file.c_str(), &attempt.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        std::string error = attempt.db != nullptr ? sqlite3_errmsg(attempt.db) : sqlite3_errstr(rc);
        return Fail(attempt, IsDamage(rc) ? OpenStatus::Damaged : OpenStatus::Failed, error);
    }
    sqlite3* db = attempt.db;
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, options.busyTimeoutMs);
    // Until the file proves sound, closing must neither checkpoint nor delete its -wal: a damaged
    // set is moved aside as it was found.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    // A header SQLite cannot read fails the first query; damaged pages fail the quick check.
    {
        Statement probe(db, "SELECT count(*) FROM sqlite_schema");
        if (!probe.Run()) {
            return Fail(attempt, IsDamage(probe.Code()) ? OpenStatus::Damaged : OpenStatus::Failed,
                        probe.Error());
        }
        Statement check(db, "PRAGMA quick_check");
        std::string verdict;
        while (check.Step() == SQLITE_ROW) {
            if (verdict.empty()) verdict = ColumnText(check.Get(), 0);
        }
        if (check.Code() != SQLITE_DONE) {
            return Fail(attempt, IsDamage(check.Code()) ? OpenStatus::Damaged : OpenStatus::Failed,
                        check.Error());
        }
        if (verdict != "ok") return Fail(attempt, OpenStatus::Damaged, "integrity check: " + verdict);
    }

    {
        Statement wal(db, "PRAGMA journal_mode=WAL");
        std::string mode = wal.Step() == SQLITE_ROW ? ColumnText(wal.Get(), 0) : std::string();
        if (wal.Code() != SQLITE_ROW && wal.Code() != SQLITE_DONE) {
            return Fail(attempt, IsDamage(wal.Code()) ? OpenStatus::Damaged : OpenStatus::Failed,
                        wal.Error());
        }
        if (mode != "wal")
            Console::LogWarning(fmt::format("Prefs: {} is not in WAL mode ({})", file.string(), mode));
    }
    {
        Statement sync(db, "PRAGMA synchronous=FULL");
        if (!sync.Run()) return Fail(attempt, OpenStatus::Failed, sync.Error());
    }
    if (options.maxFileBytes > 0) {
        Statement pageSize(db, "PRAGMA page_size");
        sqlite3_int64 size = pageSize.Step() == SQLITE_ROW ? sqlite3_column_int64(pageSize.Get(), 0) : 0;
        if (size > 0) {
            sqlite3_int64 pages = options.maxFileBytes / size;
            if (pages < 1) pages = 1;
            // PRAGMA arguments cannot be bound; this one is our own number.
            std::string sql = fmt::format("PRAGMA max_page_count={}", pages);
            Statement limit(db, sql.c_str());
            if (!limit.Run()) return Fail(attempt, OpenStatus::Failed, limit.Error());
        }
    }
    {
        Statement create(
            db,
            "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)");
        if (!create.Run()) {
            return Fail(attempt, IsDamage(create.Code()) ? OpenStatus::Damaged : OpenStatus::Failed,
                        create.Error());
        }
    }
    {
        Statement load(db, "SELECT key, type, value FROM prefs");
        int skipped = 0;
        while (load.Step() == SQLITE_ROW) {
            PrefsValue value;
            if (sqlite3_column_type(load.Get(), 0) == SQLITE_NULL || !ReadValue(load.Get(), value)) {
                ++skipped;
                continue;
            }
            attempt.values.SetCommitted(ColumnText(load.Get(), 0), std::move(value));
        }
        // A prefs table of another shape is not ours either: set it aside rather than guess.
        int primary = load.Code() & 0xff;
        if (load.Code() != SQLITE_DONE) {
            return Fail(
                attempt,
                IsDamage(load.Code()) || primary == SQLITE_ERROR ? OpenStatus::Damaged : OpenStatus::Failed,
                load.Error());
        }
        if (skipped > 0) {
            Console::LogWarning(
                fmt::format("Prefs: skipped {} unreadable entries in {}", skipped, file.string()));
        }
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    attempt.status = OpenStatus::Ok;
    return attempt;
}

std::filesystem::path WithSuffix(const std::filesystem::path& file, const std::string& suffix) {
    std::filesystem::path out = file;
    out += suffix;
    return out;
}

bool Exists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found;
}

// Renames the file and its -wal and -shm companions to "<name>.corrupt-<n>", keeping them a
// set SQLite can still open. Nothing is deleted.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file) {
    std::filesystem::path aside;
    for (int n = 1;; ++n) {
        if (n > 10000) return std::nullopt;
        aside = WithSuffix(file, fmt::format(".corrupt-{}", n));
        if (!Exists(aside) && !Exists(WithSuffix(aside, "-wal")) && !Exists(WithSuffix(aside, "-shm"))) break;
    }
    std::error_code ec;
    std::filesystem::rename(file, aside, ec);
    if (ec) {
        Console::LogError(fmt::format("Prefs: could not move the damaged preference file {} aside: {}",
                                      file.string(), ec.message()));
        return std::nullopt;
    }
    for (const char* companion : {"-wal", "-shm"}) {
        std::filesystem::path from = WithSuffix(file, companion);
        if (!Exists(from)) continue;
        std::filesystem::rename(from, WithSuffix(aside, companion), ec);
        if (ec) {
            Console::LogError(fmt::format("Prefs: could not move {} aside: {}", from.string(), ec.message()));
            return std::nullopt;
        }
    }
    return aside;
}

}  // namespace

std::unique_ptr<SqlitePrefsStore> SqlitePrefsStore::Open(const std::filesystem::path& file,
                                                         const SqlitePrefsOptions& options) {
    try {
        std::error_code ec;
        if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
        if (ec) {
            Console::LogError(
                fmt::format("Prefs: could not create the folder of {}: {}", file.string(), ec.message()));
            return nullptr;
        }
        OpenAttempt attempt = OpenDatabase(file, options);
        if (attempt.status == OpenStatus::Damaged) {
            std::optional<std::filesystem::path> aside = MoveAside(file);
            if (!aside) return nullptr;
            Console::LogError(
                fmt::format("Prefs: the preference file {} is damaged ({}); moved it aside to {} and started "
                            "a fresh store",
                            file.string(), attempt.reason, aside->string()));
            attempt = OpenDatabase(file, options);
        }
        if (attempt.status != OpenStatus::Ok) {
            Console::LogError(fmt::format("Prefs: could not open the preference file {}: {}", file.string(),
                                          attempt.reason));
            return nullptr;
        }
        return std::unique_ptr<SqlitePrefsStore>(
            new SqlitePrefsStore(file, attempt.db, std::move(attempt.values)));
    } catch (const std::exception& e) {
        Console::LogError(fmt::format("Prefs: opening {} failed: {}", file.string(), e.what()));
        return nullptr;
    }
}

SqlitePrefsStore::SqlitePrefsStore(std::filesystem::path file, sqlite3* db, PrefsOverlay overlay)
    : file_(std::move(file)), db_(db), overlay_(std::move(overlay)) {}

SqlitePrefsStore::~SqlitePrefsStore() {
    try {
        Save();
    } catch (...) {
        // Save logs its own failures; a failing log line must not end the process.
    }
    sqlite3_close_v2(db_);
}

bool SqlitePrefsStore::HasKey(const std::string& key) {
    return overlay_.Find(key) != nullptr;
}

int SqlitePrefsStore::GetInt(const std::string& key, int def) {
    return overlay_.GetInt(key, def);
}

void SqlitePrefsStore::SetInt(const std::string& key, int value) {
    overlay_.Set(key, value);
}

float SqlitePrefsStore::GetFloat(const std::string& key, float def) {
    return overlay_.GetFloat(key, def);
}

void SqlitePrefsStore::SetFloat(const std::string& key, float value) {
    overlay_.Set(key, value);
}

std::string SqlitePrefsStore::GetString(const std::string& key, const std::string& def) {
    return overlay_.GetString(key, def);
}

void SqlitePrefsStore::SetString(const std::string& key, std::string value) {
    overlay_.Set(key, std::move(value));
}

void SqlitePrefsStore::DeleteKey(const std::string& key) {
    overlay_.Delete(key);
}

void SqlitePrefsStore::DeleteAll() {
    overlay_.DeleteAll();
}

bool SqlitePrefsStore::Save() {
    if (!overlay_.HasPending()) return true;
    std::string error;
    bool committed = false;
    try {
        Statement begin(db_, "BEGIN IMMEDIATE");
        if (!begin.Run()) {
            error = begin.Error();
        } else if (WritePending(error)) {
            Statement commit(db_, "COMMIT");
            committed = commit.Run();
            if (!committed) error = commit.Error();
        }
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (!committed) {
        // Some errors roll back on their own; otherwise nothing may stay open until the next call.
        if (sqlite3_get_autocommit(db_) == 0) {
            Statement rollback(db_, "ROLLBACK");
            rollback.Run();
        }
        Console::LogError(fmt::format("Prefs: saving {} failed, changes kept for the next save: {}",
                                      file_.string(), error));
        return false;
    }
    overlay_.Commit();
    return true;
}

bool SqlitePrefsStore::WritePending(std::string& error) {
    if (overlay_.ClearsAll()) {
        Statement clear(db_, "DELETE FROM prefs");
        if (!clear.Run()) {
            error = clear.Error();
            return false;
        }
    }
    Statement upsert(db_,
                     "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3) "
                     "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value");
    Statement remove(db_, "DELETE FROM prefs WHERE key = ?1");
    if (!upsert.Prepared() || !remove.Prepared()) {
        error = upsert.Prepared() ? remove.Error() : upsert.Error();
        return false;
    }
    for (const auto& [key, change] : overlay_.Pending()) {
        Statement& statement = change ? upsert : remove;
        statement.Reset();
        int rc = BindText(statement.Get(), 1, key);
        if (rc == SQLITE_OK && change) rc = BindValue(statement.Get(), *change);
        if (rc != SQLITE_OK) {
            error = fmt::format("{} (code {})", sqlite3_errstr(rc), rc);
            return false;
        }
        if (!statement.Run()) {
            error = statement.Error();
            return false;
        }
    }
    return true;
}

}  // namespace engine
