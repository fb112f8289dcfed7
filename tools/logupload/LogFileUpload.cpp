/*
 * Keeps log sessions as .zip files in one folder and uploads them. The helper starts the writer,
 * or a retry loop while the writer's child is not yet valid; stopping collects the child's lines,
 * compresses them and stores a file named after repo, user and time. For an upload the storage
 * lists the files and the dispatcher posts each with the user name read back from its file name,
 * so naming and parsing must stay in step. Surplus files are trimmed after a normal stop and after
 * a successful upload.
 */
#include "tools/logupload/LogFileUpload.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <exception>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/Clock.h"
#include "engine/core/Console.h"
#include "engine/tasks/Awaitables.h"
#include "engine/tasks/Task.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/util/Compressor.h"

namespace TivraPlatform::LogFileUploader {

namespace fs = std::filesystem;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

namespace {

std::optional<fs::path>& DataFolderOverride() {
    static std::optional<fs::path> folder;
    return folder;
}

bool EnsureLogDir() {
    std::error_code ec;
    fs::create_directories(LogDirPath(), ec);
    // create_directories returns false when the folder already exists, so the error code decides,
    // not the return value.
    return !ec;
}

// The unsigned char parameter matters: tolower is undefined for negative values, which bytes
// outside ASCII can be as plain char.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The text between the first and the second "_" of a file name; none without a second "_".
std::optional<std::string> UserNameOf(const std::string& name) {
    // "r1_u7_5.zip" gives "u7", while "r1__5.zip" gives empty text, which is still a result and
    // not none.
    std::size_t first = name.find('_');
    if (first == std::string::npos) return std::nullopt;
    std::size_t second = name.find('_', first + 1);
    if (second == std::string::npos) return std::nullopt;
    return name.substr(first + 1, second - first - 1);
}

}  // namespace

fs::path LogDirPath() {
    fs::path base = DataFolderOverride() ? *DataFolderOverride() : engine::ApplicationInfo::persistentDataPath();
    return base / ILogHandler::LOG_DIR;
}

// Passing no folder returns to the engine's persistent data path. LogDirPath reads the override on
// each call, so the change applies at once.
void SetDataFolderForTests(std::optional<fs::path> folder) {
    DataFolderOverride() = std::move(folder);
}

// ---- storage

std::vector<fs::path> LogStorageBase::FindLogFiles() const {
    std::vector<fs::path> found;
    EnsureLogDir();
    std::error_code ec;
    // An error while walking the folder ends the scan with a warning, and the files found so far
    // are still returned.
    for (fs::directory_iterator it(LogDirPath(), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        const std::string text = it->path().string();
        // Only a lower-case .zip ending counts, which also keeps out the .part files that
        // WriteFile is still filling.
        if (text.size() >= 4 && text.compare(text.size() - 4, 4, ".zip") == 0) found.push_back(it->path());
    }
    if (ec) TivraLogger::LogWarning("LogStorageBase :: FindLogFiles, " + ec.message());
    return found;
}

std::optional<std::vector<fs::path>> LogStorageBase::GetLogPaths() const {
    std::vector<fs::path> shaped;
    for (const auto& path : FindLogFiles()) {
        // A file without a user name would make Dispatch stop and leave the files after it unsent,
        // so it is dropped here.
        if (UserNameOf(path.filename().string())) {
            shaped.push_back(path);
        } else {
            TivraLogger::LogWarning("LogStorageBase :: not a log file of this module, not sent: " +
                                    path.filename().string());
        }
    }
    return SelectLogFiles(shaped);
}

// Takes each .zip in the folder whatever its name, unlike GetLogPaths. A file that cannot be
// removed is logged and skipped, and the result is still Success.
std::int32_t LogStorageBase::ClearAllLogFiles() const {
    for (const auto& path : FindLogFiles()) {
        std::error_code ec;
        fs::remove(path, ec);
        if (ec) TivraLogger::LogWarning("LogStorageBase :: ClearAllLogFiles, " + ec.message());
    }
    return TivraConstants::Success;
}

std::int32_t LogStorageBase::ControlQuantity() const {
    std::error_code ec;
    // When the folder is missing it is created for later use, and Fail tells the caller that
    // nothing was counted.
    if (!fs::is_directory(LogDirPath(), ec)) {
        EnsureLogDir();
        return TivraConstants::Fail;
    }
    std::vector<fs::path> files = FindLogFiles();
    // Names made by MakeFileName start with repo and user, then the time, so within one repo and
    // user the earliest files come first.
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return Lower(a.filename().string()) < Lower(b.filename().string());
    });
    const auto count = static_cast<std::int64_t>(files.size());
    // A negative limit means no limit, and zero removes all the files found.
    if (maxFileCount_ < 0 || count < maxFileCount_) return TivraConstants::Success;
    // The surplus goes from the front: with 7 files and a limit of 5, indexes 0 and 1 are removed.
    for (std::int64_t i = 0; i < count - maxFileCount_; ++i) {
        fs::remove(files[static_cast<std::size_t>(i)], ec);
        if (ec) TivraLogger::LogWarning("LogStorageBase :: ControlQuantity, " + ec.message());
    }
    return TivraConstants::Success;
}

// ---- writer

std::int32_t LogWriterBase::Write() {
    if (!IsValid()) return TivraConstants::Fail;
    // Stop writes a file only when this flag is set.
    isLogging_ = true;
    engine::Console::Log("업로드 할 로그를 쓰기 시작합니다.");
    if (child_ != nullptr) child_->StartToWrite();
    return TivraConstants::Success;
}

// The old flag is saved before it is cleared, so a Stop with nothing being logged writes no file
// and returns Success. The child is told to stop before WriteFile asks for its lines.
std::int32_t LogWriterBase::Stop() {
    bool wasLogging = isLogging_;
    isLogging_ = false;
    if (child_ != nullptr) child_->StopWriting();
    std::int32_t result = TivraConstants::Success;
    if (wasLogging) result = WriteFile();
    engine::Console::Log("로그 쓰기를 멈춥니다.");
    return result;
}

std::string LogWriterBase::TimeStamp() {
    auto local = std::chrono::floor<std::chrono::seconds>(engine::Clock::LocalNow());
    std::time_t seconds = std::chrono::system_clock::to_time_t(
        std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            local.time_since_epoch())));
    std::tm parts{};
    // LocalNow already carries the local offset, so gmtime_r splits it into fields without
    // shifting it again. At an offset of 32400 seconds, 09:30:05 ends the stamp in 093005+09.
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &parts);
    long long offset = engine::Clock::LocalOffset().count();
    long long hours = (offset < 0 ? -offset : offset) / 3600;
    char zone[16];
    std::snprintf(zone, sizeof zone, "%c%02lld", offset < 0 ? '-' : '+', hours % 100);
    return std::string(text) + zone;
}

// UserNameOf takes the user from between the first two underscores, so the order of the parts must
// stay. Without an address both parts are empty but both underscores remain.
std::string LogWriterBase::MakeFileName(const std::string& timeStamp) const {
    std::string repo = address_ ? address_->GetRepoId() : std::string();
    std::string user = address_ ? address_->GetVarnokId() : std::string();
    return repo + "_" + user + "_" + timeStamp + ".zip";
}

std::int32_t LogWriterBase::WriteFile() {
    try {
        if (!IsValid()) {
            TivraLogger::LogError("Error : 로그 쓰기 조건이 충족되지 않았습니다.");
            return TivraConstants::Fail;
        }
        // A missing child and a child that returns no data end in the same Fail.
        std::optional<std::vector<std::string>> lines =
            child_ != nullptr ? child_->GetTargetLogData() : std::nullopt;
        if (!lines) {
            TivraLogger::LogError("Error : Null Reference, LogWriterBase child");
            return TivraConstants::Fail;
        }
        std::string joined;
        std::size_t total = 0;
        // The extra byte per line makes room for the newline between lines, so the appends below
        // need no reallocation. The last line gets no newline.
        for (const auto& line : *lines) total += line.size() + 1;
        joined.reserve(total);
        for (std::size_t i = 0; i < lines->size(); ++i) {
            if (i > 0) joined.push_back('\n');
            joined += (*lines)[i];
        }
        std::vector<std::uint8_t> bytes = Compressor::CompressFromString(joined);

        EnsureLogDir();
        const fs::path dir = LogDirPath();
        // Two stops in one second would share a name: the later one takes a suffix.
        std::string name = MakeFileName(TimeStamp());
        std::error_code ec;
        if (fs::exists(dir / name, ec)) {
            // Cuts the four characters of ".zip" so the number lands before the extension:
            // r1_u7_5.zip becomes r1_u7_5-2.zip, then r1_u7_5-3.zip.
            std::string stem = name.substr(0, name.size() - 4);
            for (int n = 2;; ++n) {
                std::string candidate = stem + "-" + std::to_string(n) + ".zip";
                if (!fs::exists(dir / candidate, ec)) {
                    name = candidate;
                    break;
                }
            }
        }
        const fs::path target = dir / name;
        // Written under another name and renamed at the end, so a search for .zip files does not
        // meet a half-written one.
        const fs::path temporary = dir / (name + ".part");
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            // Flushed before the check because buffered bytes can still fail to reach the file.
            // The enclosing scope closes the stream before the rename.
            out.flush();
            if (!out) {
                out.close();
                fs::remove(temporary, ec);
                TivraLogger::LogWarning("LogWriterBase :: could not write " + name);
                return TivraConstants::Fail;
            }
        }
        fs::rename(temporary, target, ec);
        if (ec) {
            fs::remove(temporary, ec);
            TivraLogger::LogWarning("LogWriterBase :: could not write " + name);
            return TivraConstants::Fail;
        }
        return TivraConstants::Success;
    } catch (const std::exception& failure) {
        TivraLogger::LogWarning(failure.what());
        return TivraConstants::Fail;
    }
}

// ---- dispatcher

const char* UploadOutcomeName(UploadOutcome outcome) {
    switch (outcome) {
        case UploadOutcome::Success: return "Success";
        case UploadOutcome::ConnectionError: return "ConnectionError";
        case UploadOutcome::ProtocolError: return "ProtocolError";
        case UploadOutcome::DataProcessingError: return "DataProcessingError";
    }
    return "Unknown";
}

// The bytes are moved into the file part, and the user name becomes a second, plain part. A file
// name without two underscores gives none.
std::optional<std::vector<engine::MultipartFormSection>> FileDispatcher::BuildForm(const fs::path& file,
                                                                                   std::vector<std::uint8_t> bytes) {
    const std::string name = file.filename().string();
    std::optional<std::string> user = UserNameOf(name);
    if (!user) return std::nullopt;
    std::vector<engine::MultipartFormSection> sections;
    sections.push_back({"file", std::move(bytes), name, "application/zip"});
    sections.push_back({"username", std::vector<std::uint8_t>(user->begin(), user->end()), "", ""});
    return sections;
}

// Starts one request per file without waiting for the uploads, so the result counts requests
// started, not uploads that succeeded. The first file that cannot be read or has no user name ends
// the loop, while earlier requests go on: with three files and the second unreadable, the result
// is 1.
std::int32_t FileDispatcher::Dispatch(const std::string& url, const std::optional<std::vector<fs::path>>& filePaths,
                                      EndCall endCall) {
    if (!filePaths) {
        TivraLogger::LogWarning("FileDispatcher :: no selection of files to send");
        return 0;
    }
    std::int32_t started = 0;
    try {
        for (const auto& path : *filePaths) {
            std::ifstream in(path, std::ios::binary);
            if (!in) throw std::runtime_error("FileDispatcher :: cannot read " + path.string());
            std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            auto form = BuildForm(path, std::move(bytes));
            if (!form) throw std::runtime_error("FileDispatcher :: no user name in " + path.filename().string());
            const std::string name = path.filename().string();
            engine::WebRequestPtr request = engine::WebRequest::PostMultipart(url, std::move(*form));
            request->SetTimeout(timeoutSeconds_);
            engine::Console::Log("Send : zip file (" + name + ")");
            // The callback holds the request, so its result and text can still be read after this
            // loop has moved on.
            request->SendWebRequest()->OnCompleted([request, endCall](engine::AsyncOperation&) {
                UploadOutcome outcome = UploadOutcome::ConnectionError;
                switch (request->result()) {
                    case engine::WebRequestResult::Success: outcome = UploadOutcome::Success; break;
                    case engine::WebRequestResult::ProtocolError: outcome = UploadOutcome::ProtocolError; break;
                    case engine::WebRequestResult::DataProcessingError:
                        outcome = UploadOutcome::DataProcessingError;
                        break;
                    // Results not listed above are reported as connection errors.
                    default: outcome = UploadOutcome::ConnectionError; break;
                }
                // Stays empty on success and is set on each failure; DispatchLog's callback uses
                // that to tell the two apart.
                std::optional<std::string> error;
                if (outcome == UploadOutcome::Success) {
                    engine::Console::Log("File upload complete! (Response : " + request->text() + ")");
                } else {
                    error = request->error().value_or(UploadOutcomeName(outcome));
                    engine::Console::LogError(*error);
                }
                if (endCall) endCall(outcome, error);
            });
            ++started;
        }
    } catch (const std::exception& failure) {
        TivraLogger::LogWarning(failure.what());
    }
    return started;
}

// ---- facade

struct LogFileUploadHelper::Routine {
    // True while a retry loop is waiting, not while logs are being written.
    bool running = false;
    std::uint64_t generation = 0;
};

namespace {

// Waits for the child to become valid, then starts the writer. It holds shared pointers and no
// pointer to the helper, so it can wake up after the helper is gone.
engine::Task<void> RetryStart(std::shared_ptr<LogFileUploadHelper::Routine> routine, std::uint64_t generation,
                              std::shared_ptr<LogWriterBase> writer) {
    for (;;) {
        co_await engine::DelayUnscaled(LogFileUploadHelper::RetrySeconds);
        // Tested before anything else after each wait. A loop started at 3 that finds 4 was
        // cancelled; it leaves running alone, since a newer loop may have set it.
        if (routine->generation != generation) co_return;
        if (writer->child() != nullptr && writer->child()->IsValid()) {
            writer->Write();
            routine->running = false;
            co_return;
        }
    }
}

}  // namespace

LogFileUploadHelper::LogFileUploadHelper(std::shared_ptr<IAddressData> data, std::shared_ptr<LogStorageBase> storage,
                                         std::shared_ptr<LogWriterBase> writer)
    : address_(std::move(data)),
      storage_(std::move(storage)),
      writer_(std::move(writer)),
      routine_(std::make_shared<Routine>()) {
    if (writer_) writer_->SetAddress(address_);
    TivraLogger::LogWarning("LogFileUploadHelper :: Instantiated, Ready to start debug logging");
}

LogFileUploadHelper::~LogFileUploadHelper() {
    // Cancels a waiting retry loop only. Lines still being collected are written out by
    // StopLogging, which has to be called before.
    ++routine_->generation;
}

bool LogFileUploadHelper::IsOnRoutine() const {
    return routine_->running;
}

void LogFileUploadHelper::StartLogging() {
    // A loop is already waiting, and a second one would start the writer twice.
    if (routine_->running) return;
    routine_->running = true;
    if (!writer_) {
        TivraLogger::LogError("Error : LogWriterBase의 구체클래스의 객체가 없습니다. 초기화를 종료합니다.");
        routine_->running = false;
        return;
    }
    if (writer_->child() != nullptr && writer_->child()->IsValid()) {
        routine_->running = false;
        writer_->Write();
        return;
    }
    engine::Forget(RetryStart(routine_, routine_->generation, writer_));
}

// The new generation cancels the waiting loop, and clearing running lets StartLogging begin
// another at once, even before the old loop wakes up.
void LogFileUploadHelper::StopLoggingInternal() {
    if (routine_->running) {
        ++routine_->generation;
        routine_->running = false;
    }
    if (writer_) writer_->Stop();
}

void LogFileUploadHelper::StopLogging() {
    StopLoggingInternal();
    // Trimming follows the stop, so the file just written is counted too.
    if (storage_) storage_->ControlQuantity();
}

void LogFileUploadHelper::ClearAllLogFiles() {
    engine::Console::Log("LogFileUploaderHelper :: ClearAllLogFiles");
    if (storage_) storage_->ClearAllLogFiles();
}

bool LogFileUploadHelper::IsLogging() const {
    return writer_ && writer_->child() != nullptr && writer_->child()->IsValid() && writer_->IsLogging();
}

// Returns Fail when a needed part is missing or the child is not valid, otherwise the number of
// uploads started.
std::int32_t LogFileUploadHelper::DispatchLog(ResultCall onResult, ErrorCall onError) {
    try {
        if (!writer_ || writer_->child() == nullptr || !writer_->child()->IsValid() || !address_ || !storage_) {
            return TivraConstants::Fail;
        }
        // Collected lines reach a .zip only on a stop, so logging is stopped and restarted before
        // the files are listed. StopLogging is not used because it would also trim files that have
        // not been sent.
        if (writer_->IsLogging()) {
            StopLoggingInternal();
            StartLogging();
        }
        // The callback shares ownership of the storage and does not capture this, so an upload may
        // finish after the helper is destroyed.
        std::shared_ptr<LogStorageBase> storage = storage_;
        return dispatcher_.Dispatch(
            address_->GetURL(), storage_->GetLogPaths(),
            [storage, onResult, onError](UploadOutcome outcome, const std::optional<std::string>& error) {
                engine::Console::Log(std::string("LogFileUpload Result : ") + UploadOutcomeName(outcome) +
                                     " error : " + error.value_or(""));
                // Runs once per finished file: only a success trims the folder, onResult gets each
                // outcome and onError only failures.
                if (!error) storage->ControlQuantity();
                if (onResult) onResult(outcome);
                if (error && onError) onError(*error);
            });
    } catch (const std::exception& failure) {
        TivraLogger::LogWarning(failure.what());
        return TivraConstants::Fail;
    }
}

}  // namespace TivraPlatform::LogFileUploader
