#pragma once
// Diagnostic log files that support asks a player for: a writer captures lines, each stop of
// the capture writes them as one gzip file into "LogDumps" of the data folder, the storage
// keeps at most a number of them and the dispatcher posts a selection, one multipart form
// per file. The application supplies the address data, the selection and the capture.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/net/WebRequest.h"

namespace TivraPlatform::LogFileUploader {

class IAddressData {
  public:
    virtual ~IAddressData() = default;
    virtual std::string GetURL() const = 0;
    virtual std::string GetRepoId() const = 0;
    virtual std::string GetVarnokId() const = 0;
};

struct ILogHandler {
    static constexpr const char* LOG_DIR = "LogDumps";
};

// Where the log folder lives; the app's writable data folder unless a test moves it.
std::filesystem::path LogDirPath();
void SetDataFolderForTests(std::optional<std::filesystem::path> folder);

class LogStorageBase {
  public:
    virtual ~LogStorageBase() = default;

    void SetMaxFileCount(std::int32_t maxCount) { maxFileCount_ = maxCount; }
    std::int32_t maxFileCount() const { return maxFileCount_; }
    std::filesystem::path logDirPath() const { return LogDirPath(); }

    std::vector<std::filesystem::path> FindLogFiles() const;
    std::vector<std::filesystem::path> GetLogFileInfos() const { return FindLogFiles(); }
    std::optional<std::vector<std::filesystem::path>> GetLogPaths() const;
    std::int32_t ClearAllLogFiles() const;
    std::int32_t ControlQuantity() const;

    virtual std::optional<std::vector<std::filesystem::path>> SelectLogFiles(
        const std::vector<std::filesystem::path>& paths) const = 0;

  private:
    std::int32_t maxFileCount_ = 30;
};

class LogWriterBase {
  public:
    virtual ~LogWriterBase() = default;

    void SetAddress(std::shared_ptr<IAddressData> address) { address_ = std::move(address); }
    void SetChild(LogWriterBase* child) { child_ = child; }
    LogWriterBase* child() const { return child_; }

    bool IsLogging() const { return isLogging_; }
    bool IsInitialized() const { return child_ != nullptr && child_->IsValid(); }
    std::int32_t Write();
    std::int32_t Stop();
    std::int32_t WriteFile();
    // repo id + "_" + account id + "_" + stamp + ".zip".
    std::string MakeFileName(const std::string& timeStamp) const;
    // The local time now as "yyyyMMddHHmmsszz".
    static std::string TimeStamp();

    virtual void StartToWrite() {}
    virtual void StopWriting() {}
    // None when the writer has no list at all.
    virtual std::optional<std::vector<std::string>> GetTargetLogData() { return std::nullopt; }
    virtual bool IsValid() const = 0;

  private:
    std::shared_ptr<IAddressData> address_;
    LogWriterBase* child_ = nullptr;
    bool isLogging_ = false;
};

enum class UploadOutcome { Success, ConnectionError, ProtocolError, DataProcessingError };
const char* UploadOutcomeName(UploadOutcome outcome);

class FileDispatcher {
  public:
    using EndCall = std::function<void(UploadOutcome, const std::optional<std::string>& error)>;

    // Every request's total limit in seconds (0: none).
    void SetTimeout(int seconds) { timeoutSeconds_ = seconds; }
    // The number of requests started.
    std::int32_t Dispatch(const std::string& url, const std::optional<std::vector<std::filesystem::path>>& filePaths,
                          EndCall endCall);

    // "file" (the bytes, the name, application/zip), then "username" (between the first and the
    // second "_" of the name). None for a name without a second "_".
    static std::optional<std::vector<engine::MultipartFormSection>> BuildForm(const std::filesystem::path& file,
                                                                              std::vector<std::uint8_t> bytes);

  private:
    int timeoutSeconds_ = 60;
};

class LogFileUploadHelper {
  public:
    using ResultCall = std::function<void(UploadOutcome)>;
    using ErrorCall = std::function<void(const std::string&)>;

    LogFileUploadHelper(std::shared_ptr<IAddressData> data, std::shared_ptr<LogStorageBase> storage,
                        std::shared_ptr<LogWriterBase> writer);
    ~LogFileUploadHelper();
    LogFileUploadHelper(const LogFileUploadHelper&) = delete;
    LogFileUploadHelper& operator=(const LogFileUploadHelper&) = delete;

    void StartLogging();
    void StopLogging();
    void ClearAllLogFiles();
    void SetMaxFileCount(std::int32_t maxCount) { storage_->SetMaxFileCount(maxCount); }
    void SetRequestTimeout(int seconds) { dispatcher_.SetTimeout(seconds); }
    bool IsLogging() const;
    bool IsOnRoutine() const;
    std::vector<std::filesystem::path> GetAllLogFilePaths() const { return storage_->GetLogFileInfos(); }
    // The number of uploads started, or the failure code when none can start.
    std::int32_t DispatchLog(ResultCall onResult, ErrorCall onError);

    static constexpr double RetrySeconds = 5.0;
    struct Routine;

  private:
    void StopLoggingInternal();

    std::shared_ptr<IAddressData> address_;
    std::shared_ptr<LogStorageBase> storage_;
    std::shared_ptr<LogWriterBase> writer_;
    FileDispatcher dispatcher_;
    std::shared_ptr<Routine> routine_;
};

}  // namespace TivraPlatform::LogFileUploader
