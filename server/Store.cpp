#include "server/Store.h"

#include <memory>
#include <stdexcept>

namespace TivraBackend {
namespace {

// One list for the whole process, built on first use, so a call during static initialisation also
// finds it ready.
std::vector<std::string>& Schemas() {
    static std::vector<std::string> schemas;
    return schemas;
}

struct StatementFinalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

}  // namespace

Store::~Store() {
    Close();
}

// Duplicates are found by exact text. A schema added while a store is open takes effect only after
// Close and another Open.
void Store::AddSchema(std::string sql) {
    for (const auto& known : Schemas()) {
        if (known == sql) return;
    }
    Schemas().push_back(std::move(sql));
}

bool Store::Open(const std::filesystem::path& file, std::string& error) {
    std::lock_guard lock(mutex_);
    // An open store keeps its present database, even when another path is given.
    if (db_ != nullptr) return true;
    if (sqlite3_open_v2(file.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails; it holds the message, so it
        // is read before the close.
        error = db_ != nullptr ? sqlite3_errmsg(db_) : "cannot open";
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    // A lock held by another connection is waited for up to 5 seconds before a statement fails as
    // busy.
    sqlite3_busy_timeout(db_, 5000);
    try {
        ExecuteLocked("PRAGMA journal_mode=WAL", {}, nullptr);
        ExecuteLocked("PRAGMA synchronous=FULL", {}, nullptr);
        // ExecuteLocked compiles only the first statement of a text, so each schema entry must
        // hold a single one.
        for (const auto& sql : Schemas()) ExecuteLocked(sql, {}, nullptr);
    } catch (const std::exception& failure) {
        error = failure.what();
        // The failed statement was finalized as the exception left ExecuteLocked; sqlite3_close
        // would refuse while one was still pending.
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    return true;
}

void Store::Close() {
    std::lock_guard lock(mutex_);
    if (db_ != nullptr) sqlite3_close(db_);
    db_ = nullptr;
}

bool Store::IsOpen() const {
    return db_ != nullptr;
}

void Store::Transaction(const std::function<void()>& work) {
    std::lock_guard lock(mutex_);
    // IMMEDIATE takes the write lock now, so waiting for another writer happens before work has
    // run. SQLite does not nest BEGIN, so calling Transaction inside work throws.
    ExecuteLocked("BEGIN IMMEDIATE", {}, nullptr);
    try {
        work();
        ExecuteLocked("COMMIT", {}, nullptr);
    } catch (...) {
        // SQLite may already have rolled back by itself, which makes ROLLBACK fail; that error is
        // dropped so the first one reaches the caller.
        try {
            ExecuteLocked("ROLLBACK", {}, nullptr);
        } catch (...) {
        }
        throw;
    }
}

void Store::Execute(const std::string& sql, const SqlRow& parameters) {
    std::lock_guard lock(mutex_);
    ExecuteLocked(sql, parameters, nullptr);
}

std::vector<SqlRow> Store::Query(const std::string& sql, const SqlRow& parameters) {
    std::lock_guard lock(mutex_);
    std::vector<SqlRow> rows;
    ExecuteLocked(sql, parameters, &rows);
    return rows;
}

void Store::ExecuteLocked(const std::string& sql, const SqlRow& parameters, std::vector<SqlRow>* rows) {
    if (db_ == nullptr) throw StoreError("database not open");
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
        throw StoreError(sqlite3_errmsg(db_));
    // Ownership starts here, so each throw below still finalizes the statement.
    std::unique_ptr<sqlite3_stmt, StatementFinalize> statement(raw);
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        // SQLite counts placeholders from 1, so parameters[0] fills the first "?". A surplus
        // parameter fails to bind and throws; a placeholder left over reads as NULL.
        int index = static_cast<int>(i + 1);
        int status = SQLITE_OK;
        if (std::holds_alternative<std::int64_t>(parameters[i])) {
            status = sqlite3_bind_int64(raw, index, std::get<std::int64_t>(parameters[i]));
        } else if (std::holds_alternative<std::string>(parameters[i])) {
            const auto& text = std::get<std::string>(parameters[i]);
            // SQLITE_TRANSIENT makes SQLite copy the text, and the explicit size keeps any
            // embedded zero bytes.
            status =
                sqlite3_bind_text(raw, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        } else {
            status = sqlite3_bind_null(raw, index);
        }
        if (status != SQLITE_OK) throw StoreError(sqlite3_errmsg(db_));
    }
    for (;;) {
        int status = sqlite3_step(raw);
        if (status == SQLITE_DONE) break;
        if (status != SQLITE_ROW) throw StoreError(sqlite3_errmsg(db_));
        if (rows == nullptr) continue;
        SqlRow row;
        int columns = sqlite3_column_count(raw);
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(raw, c)) {
                case SQLITE_INTEGER:
                    row.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(raw, c)));
                    break;
                case SQLITE_NULL:
                    row.emplace_back(nullptr);
                    break;
                // Floats and blobs also come back as text. The text is fetched before its size
                // because that call may convert the value, and the size must be that of the
                // converted form.
                default: {
                    auto text = reinterpret_cast<const char*>(sqlite3_column_text(raw, c));
                    int size = sqlite3_column_bytes(raw, c);
                    row.emplace_back(text != nullptr ? std::string(text, static_cast<std::size_t>(size))
                                                     : std::string());
                }
            }
        }
        rows->push_back(std::move(row));
    }
}

std::string Store::Text(const SqlValue& value) {
    if (std::holds_alternative<std::string>(value)) return std::get<std::string>(value);
    if (std::holds_alternative<std::int64_t>(value)) return std::to_string(std::get<std::int64_t>(value));
    return {};
}

// Text is not parsed: the integer 42 gives 42, but the string "42" gives 0, as null does.
std::int64_t Store::Integer(const SqlValue& value) {
    if (std::holds_alternative<std::int64_t>(value)) return std::get<std::int64_t>(value);
    return 0;
}

}  // namespace TivraBackend
