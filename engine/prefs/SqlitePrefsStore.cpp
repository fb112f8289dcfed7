#include "engine/prefs/SqlitePrefsStore.h"

#include <fmt/core.h>
#include <sqlite3.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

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

const char* ColumnKind(int column) {
    switch (column) {
        case SQLITE_INTEGER:
            return "an integer";
        case SQLITE_FLOAT:
            return "a number";
        case SQLITE_TEXT:
            return "text";
        case SQLITE_BLOB:
            return "bytes";
        default:
            return "NULL";
    }
}

// What a row ReadValue refused holds, for the line that names it and the copy kept aside.
UnreadableEntry DescribeUnreadable(sqlite3_stmt* stmt) {
    const int column = sqlite3_column_type(stmt, 2);
    std::string row;
    switch (sqlite3_column_int(stmt, 1)) {
        case static_cast<int>(ValueType::Int):
            row = "an integer row";
            break;
        case static_cast<int>(ValueType::Float):
            row = "a number row";
            break;
        case static_cast<int>(ValueType::String):
            row = "a text row";
            break;
        default:
            row = fmt::format("a row of unknown type {}", ColumnText(stmt, 1));
    }
    std::string held = ColumnKind(column);
    if (column == SQLITE_INTEGER) held += " out of range (" + ColumnText(stmt, 2) + ")";
    return {row + " holding " + held, column == SQLITE_NULL ? std::string() : ColumnText(stmt, 2)};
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
    std::map<std::string, UnreadableEntry, std::less<>> unreadable;
    std::string reason;
    bool tableMissing = false;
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
        Statement table(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'");
        attempt.tableMissing = table.Step() == SQLITE_ROW && sqlite3_column_int(table.Get(), 0) == 0;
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
        std::string named;
        while (load.Step() == SQLITE_ROW) {
            PrefsValue value;
            if (sqlite3_column_type(load.Get(), 0) == SQLITE_NULL) {
                ++skipped;
                continue;
            }
            std::string key = ColumnText(load.Get(), 0);
            if (!ReadValue(load.Get(), value)) {
                UnreadableEntry entry = DescribeUnreadable(load.Get());
                // A few are named; the count says how many there were.
                if (++skipped <= 5)
                    named += fmt::format("{}'{}' ({})", named.empty() ? "" : ", ", key, entry.reason);
                attempt.unreadable.insert_or_assign(std::move(key), std::move(entry));
                continue;
            }
            attempt.values.SetCommitted(std::move(key), std::move(value));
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
            Console::LogDataFailure(
                fmt::format("Prefs: skipped {} unreadable entries in {}{}{}; they read as absent", skipped,
                            file.string(), named.empty() ? "" : ": ", named));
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

// The first "<name>.corrupt-<n>" with no file of that set yet.
std::optional<std::filesystem::path> NextAside(const std::filesystem::path& file) {
    for (int n = 1; n <= 10000; ++n) {
        std::filesystem::path aside = WithSuffix(file, fmt::format(".corrupt-{}", n));
        if (!Exists(aside) && !Exists(WithSuffix(aside, "-wal")) && !Exists(WithSuffix(aside, "-shm")))
            return aside;
    }
    return std::nullopt;
}

// Renames the file and its -wal and -shm companions to "<name>.corrupt-<n>", keeping them a
// set SQLite can still open. Nothing is deleted.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file) {
    std::optional<std::filesystem::path> next = NextAside(file);
    if (!next) return std::nullopt;
    std::filesystem::path aside = *next;
    std::error_code ec;
    std::filesystem::rename(file, aside, ec);
    if (ec) {
        Console::LogDataFailure(fmt::format("Prefs: could not move the damaged preference file {} aside: {}",
                                            file.string(), ec.message()));
        return std::nullopt;
    }
    for (const char* companion : {"-wal", "-shm"}) {
        std::filesystem::path from = WithSuffix(file, companion);
        if (!Exists(from)) continue;
        std::filesystem::rename(from, WithSuffix(aside, companion), ec);
        if (ec) {
            Console::LogDataFailure(
                fmt::format("Prefs: could not move {} aside: {}", from.string(), ec.message()));
            return std::nullopt;
        }
    }
    return aside;
}

std::uint32_t BigEndian32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// SQLite's log checksum: pairs of 32-bit words in the byte order the log's magic names.
void WalChecksum(bool bigEndian, const unsigned char* data, std::size_t size, std::uint32_t& s0,
                 std::uint32_t& s1) {
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        std::uint32_t x0 = 0;
        std::uint32_t x1 = 0;
        if (bigEndian) {
            x0 = BigEndian32(data + i);
            x1 = BigEndian32(data + i + 4);
        } else {
            std::memcpy(&x0, data + i, 4);
            std::memcpy(&x1, data + i + 4, 4);
        }
        s0 += x0 + s1;
        s1 += x1 + s0;
    }
}

// Why the store's write-ahead log cannot be replayed in full, or nothing when it can (no log,
// an empty one, or frames left from an earlier generation, which SQLite rightly ignores).
std::optional<std::string> WalDamage(const std::filesystem::path& file) {
    std::filesystem::path wal = WithSuffix(file, "-wal");
    std::ifstream in(wal, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.empty()) return std::nullopt;
    constexpr std::size_t kHeader = 32;
    constexpr std::size_t kFrameHeader = 24;
    if (bytes.size() < kHeader) return "a header cut short";
    std::uint32_t magic = BigEndian32(bytes.data());
    if (magic != 0x377f0682u && magic != 0x377f0683u) return std::string("no log header");
    const bool bigEndian = (magic & 1u) != 0;
    std::uint32_t pageSize = BigEndian32(bytes.data() + 8);
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) return "a bad page size";
    std::uint32_t s0 = 0;
    std::uint32_t s1 = 0;
    WalChecksum(bigEndian, bytes.data(), 24, s0, s1);
    if (s0 != BigEndian32(bytes.data() + 24) || s1 != BigEndian32(bytes.data() + 28))
        return std::string("a header that fails its checksum");
    const std::uint32_t salt1 = BigEndian32(bytes.data() + 16);
    const std::uint32_t salt2 = BigEndian32(bytes.data() + 20);
    const std::size_t frameSize = kFrameHeader + pageSize;
    std::size_t frame = 0;
    for (std::size_t at = kHeader; at + frameSize <= bytes.size(); at += frameSize, ++frame) {
        const unsigned char* header = bytes.data() + at;
        if (BigEndian32(header + 8) != salt1 || BigEndian32(header + 12) != salt2)
            break;  // earlier generation
        WalChecksum(bigEndian, header, 8, s0, s1);
        WalChecksum(bigEndian, header + kFrameHeader, pageSize, s0, s1);
        if (s0 != BigEndian32(header + 16) || s1 != BigEndian32(header + 20))
            return fmt::format("frame {} fails its checksum", frame + 1);
    }
    return std::nullopt;
}

// Keeps a copy of the store and its log as a "<name>.corrupt-<n>" set; the store itself stays.
std::optional<std::filesystem::path> CopyAside(const std::filesystem::path& file) {
    std::optional<std::filesystem::path> aside = NextAside(file);
    if (!aside) return std::nullopt;
    std::error_code ec;
    std::filesystem::copy_file(file, *aside, ec);
    if (!ec) std::filesystem::copy_file(WithSuffix(file, "-wal"), WithSuffix(*aside, "-wal"), ec);
    if (ec) {
        Console::LogDataFailure(
            fmt::format("Prefs: could not keep a copy of {} aside: {}", file.string(), ec.message()));
        return std::nullopt;
    }
    return aside;
}

struct Salvage {
    std::vector<std::pair<std::string, PrefsValue>> rows;
    int unreadable = 0;
};

// Every row of a damaged store that still reads: a scan, and where the scan breaks off, each
// row looked up on its own so one bad page costs only the rows on it. Read-only: the set is
// moved aside as it was found.
Salvage SalvageRows(const std::filesystem::path& file) {
    Salvage out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return out;
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // By rowid; an empty entry is a row this store could not have written.
    std::map<sqlite3_int64, std::optional<std::pair<std::string, PrefsValue>>> found;
    auto read = [](sqlite3_stmt* stmt) -> std::optional<std::pair<std::string, PrefsValue>> {
        PrefsValue value;
        if (sqlite3_column_type(stmt, 0) == SQLITE_NULL || !ReadValue(stmt, value)) return std::nullopt;
        return std::make_pair(ColumnText(stmt, 0), std::move(value));
    };
    bool complete = false;
    sqlite3_int64 highest = 0;
    {
        Statement scan(db, "SELECT key, type, value, rowid FROM prefs");
        if (!scan.Prepared()) {
            sqlite3_close_v2(db);
            return out;  // no prefs table to read at all
        }
        while (scan.Step() == SQLITE_ROW) {
            sqlite3_int64 rowid = sqlite3_column_int64(scan.Get(), 3);
            highest = std::max(highest, rowid);
            found[rowid] = read(scan.Get());
        }
        complete = scan.Code() == SQLITE_DONE;
    }
    if (!complete) {
        Statement last(db, "SELECT max(rowid) FROM prefs");
        if (last.Step() == SQLITE_ROW) highest = std::max(highest, sqlite3_column_int64(last.Get(), 0));
        // Rows are added at the end; past the last one seen, a margin for a damaged last page.
        constexpr sqlite3_int64 kMargin = 4096;
        constexpr sqlite3_int64 kMaxProbes = 1000000;
        const sqlite3_int64 bound = std::min(highest + kMargin, kMaxProbes);
        Statement one(db, "SELECT key, type, value FROM prefs WHERE rowid = ?1");
        for (sqlite3_int64 rowid = 1; rowid <= bound && one.Prepared(); ++rowid) {
            if (found.count(rowid) != 0) continue;
            one.Reset();
            sqlite3_bind_int64(one.Get(), 1, rowid);
            int rc = one.Step();
            if (rc == SQLITE_ROW)
                found[rowid] = read(one.Get());
            else if (rc != SQLITE_DONE)
                ++out.unreadable;
        }
    }
    // The key index is a tree of its own: when it still reads, it says how many rows there were.
    std::int64_t indexed = -1;
    if (!complete) {
        Statement count(db, "SELECT count(*) FROM prefs INDEXED BY sqlite_autoindex_prefs_1");
        if (count.Step() == SQLITE_ROW) indexed = sqlite3_column_int64(count.Get(), 0);
    }
    sqlite3_close_v2(db);
    for (auto& [rowid, row] : found) {
        if (row)
            out.rows.push_back(std::move(*row));
        else
            ++out.unreadable;
    }
    const std::int64_t missing = indexed - static_cast<std::int64_t>(out.rows.size());
    if (missing > out.unreadable && missing <= INT_MAX) out.unreadable = static_cast<int>(missing);
    return out;
}

// Writes the salvaged rows into the fresh store in one transaction; the count kept.
int Restore(OpenAttempt& attempt, Salvage& salvage) {
    if (salvage.rows.empty()) return 0;
    sqlite3* db = attempt.db;
    Statement begin(db, "BEGIN IMMEDIATE");
    if (!begin.Run()) return 0;
    Statement upsert(db,
                     "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3) "
                     "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value");
    bool ok = upsert.Prepared();
    for (const auto& [key, value] : salvage.rows) {
        if (!ok) break;
        upsert.Reset();
        ok = BindText(upsert.Get(), 1, key) == SQLITE_OK && BindValue(upsert.Get(), value) == SQLITE_OK &&
             upsert.Run();
    }
    Statement end(db, ok ? "COMMIT" : "ROLLBACK");
    if (!end.Run() || !ok) {
        if (sqlite3_get_autocommit(db) == 0) {
            Statement rollback(db, "ROLLBACK");
            rollback.Run();
        }
        return 0;
    }
    for (auto& [key, value] : salvage.rows) attempt.values.SetCommitted(key, value);
    return static_cast<int>(salvage.rows.size());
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
        // Looked at before SQLite opens it: SQLite replays a log only up to its first bad frame.
        std::optional<std::string> walDamage = WalDamage(file);
        // A file that was there and holds nothing (no page, no log) is a store that lost everything.
        const bool existed = Exists(file);
        std::error_code sizeError;
        const bool emptyFile = existed && std::filesystem::file_size(file, sizeError) == 0 && !sizeError &&
                               (!Exists(WithSuffix(file, "-wal")) ||
                                std::filesystem::file_size(WithSuffix(file, "-wal"), sizeError) == 0);
        OpenAttempt attempt = OpenDatabase(file, options);
        const bool damaged = attempt.status == OpenStatus::Damaged;
        if (damaged) {
            const std::string reason = attempt.reason;
            Salvage salvage = SalvageRows(file);
            std::optional<std::filesystem::path> aside = MoveAside(file);
            if (!aside) return nullptr;
            attempt = OpenDatabase(file, options);
            int kept = attempt.status == OpenStatus::Ok ? Restore(attempt, salvage) : 0;
            Console::LogDataFailure(
                fmt::format("Prefs: the preference file {} is damaged ({}); moved it aside to {} and started "
                            "a fresh store with the {} entries that still read ({} could not be read)",
                            file.string(), reason, aside->string(), kept,
                            salvage.unreadable + static_cast<int>(salvage.rows.size()) - kept));
        } else if (attempt.status == OpenStatus::Ok && walDamage) {
            std::optional<std::filesystem::path> aside = CopyAside(file);
            if (aside) {
                Console::LogDataFailure(
                    fmt::format("Prefs: the write-ahead log of {} is damaged ({}); the saves it held from "
                                "there on are lost; "
                                "kept a copy of the store and its log aside at {}",
                                file.string(), *walDamage, aside->string()));
            }
        }
        if (attempt.status != OpenStatus::Ok) {
            Console::LogDataFailure(fmt::format("Prefs: could not open the preference file {}: {}",
                                                file.string(), attempt.reason));
            return nullptr;
        }
        if (damaged) {
            // Said above; the fresh file has no table yet, as it should.
        } else if (emptyFile) {
            Console::LogDataFailure(
                fmt::format("Prefs: the preference file {} is empty; started a fresh store", file.string()));
        } else if (existed && attempt.tableMissing) {
            Console::LogDataFailure(
                fmt::format("Prefs: the preference file {} has no prefs table; started a fresh store in it",
                            file.string()));
        }
        return std::unique_ptr<SqlitePrefsStore>(
            new SqlitePrefsStore(file, attempt.db, std::move(attempt.values), std::move(attempt.unreadable)));
    } catch (const std::exception& e) {
        Console::LogDataFailure(fmt::format("Prefs: opening {} failed: {}", file.string(), e.what()));
        return nullptr;
    }
}

SqlitePrefsStore::SqlitePrefsStore(std::filesystem::path file, sqlite3* db, PrefsOverlay overlay,
                                   std::map<std::string, UnreadableEntry, std::less<>> unreadable)
    : file_(std::move(file)), db_(db), overlay_(std::move(overlay)), unreadable_(std::move(unreadable)) {}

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

PrefsKind SqlitePrefsStore::KindOf(const std::string& key) {
    if (unreadable_.count(key) != 0) return PrefsKind::Unreadable;
    return overlay_.KindOf(key);
}

std::optional<UnreadableEntry> SqlitePrefsStore::FindUnreadable(const std::string& key) {
    auto it = unreadable_.find(key);
    if (it == unreadable_.end()) return std::nullopt;
    return it->second;
}

int SqlitePrefsStore::GetInt(const std::string& key, int def) {
    return overlay_.GetInt(key, def);
}

void SqlitePrefsStore::SetInt(const std::string& key, int value) {
    unreadable_.erase(key);  // the write replaces the row
    overlay_.Set(key, value);
}

float SqlitePrefsStore::GetFloat(const std::string& key, float def) {
    return overlay_.GetFloat(key, def);
}

void SqlitePrefsStore::SetFloat(const std::string& key, float value) {
    unreadable_.erase(key);  // the write replaces the row
    overlay_.Set(key, value);
}

std::string SqlitePrefsStore::GetString(const std::string& key, const std::string& def) {
    return overlay_.GetString(key, def);
}

void SqlitePrefsStore::SetString(const std::string& key, std::string value) {
    unreadable_.erase(key);  // the write replaces the row
    overlay_.Set(key, std::move(value));
}

void SqlitePrefsStore::DeleteKey(const std::string& key) {
    unreadable_.erase(key);  // the write replaces the row
    overlay_.Delete(key);
}

void SqlitePrefsStore::DeleteAll() {
    unreadable_.clear();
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
    // Committed saves move into the main file at once: a damaged log then loses nothing.
    int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_BUSY)
        Console::LogWarning(fmt::format("Prefs: checkpointing {} failed: {} (code {})", file_.string(),
                                        sqlite3_errmsg(db_), rc));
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
