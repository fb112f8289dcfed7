#pragma once
// The back-end's SQLite database: WAL mode, parameterised statements only (no request
// text ever becomes SQL), one transaction per writing request so that a kill mid-request
// leaves the last whole state. One connection behind a lock: the back-end is small and
// this keeps every access ordered.
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace TivraBackend {

using SqlValue = std::variant<std::nullptr_t, std::int64_t, std::string>;
using SqlRow = std::vector<SqlValue>;

class Store {
  public:
    Store() = default;
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Opens (creating) the file and its tables; false with the reason on failure.
    bool Open(const std::filesystem::path& file, std::string& error);
    void Close();
    bool IsOpen() const;

    // Schema of a service, run at open (CREATE ... IF NOT EXISTS statements).
    static void AddSchema(std::string sql);

    // Writes run inside one transaction; a throw rolls it back and is rethrown.
    void Transaction(const std::function<void()>& work);
    // A statement with its parameters bound in order; throws StoreError on failure.
    void Execute(const std::string& sql, const SqlRow& parameters = {});
    std::vector<SqlRow> Query(const std::string& sql, const SqlRow& parameters = {});

    static std::string Text(const SqlValue& value);
    static std::int64_t Integer(const SqlValue& value);

  private:
    void ExecuteLocked(const std::string& sql, const SqlRow& parameters, std::vector<SqlRow>* rows);

    std::recursive_mutex mutex_;
    sqlite3* db_ = nullptr;
};

struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

}  // namespace TivraBackend
