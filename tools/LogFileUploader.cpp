/*
 * Captures console lines for a player who holds the log item and uploads the resulting log files
 * on request. Initialize builds the writer and the upload helper and listens to the wallet; a
 * count of the item above zero starts logging. A dispatch locks the screen, stops logging, starts
 * the uploads and waits for their completions. It then unlocks and either clears the files and
 * uses up the item, or resumes logging for another try. Authorization values are masked as lines
 * come in, the current access tokens as lines are handed out.
 */
#include "tools/LogFileUploader.h"

#include <cctype>
#include <deque>
#include <exception>
#include <fstream>
#include <nlohmann/json.hpp>

#include "backend/VarnokHelper.h"
#include "engine/core/Console.h"
#include "engine/core/Resources.h"
#include "engine/core/TestResets.h"
#include "engine/tasks/Awaitables.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "navigation/core/ScreenLock.h"
#include "platform/native/NativeInterface.h"
#include "store/Wallet.h"
#include "tools/ToolServices.h"
#include "tools/logupload/LogFileUpload.h"

namespace Tools {

namespace Upload = TivraPlatform::LogFileUploader;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

namespace {

// Both accessors register the same reset under the same name, because either one may be the first
// to be used.
std::int32_t& Calls() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Tools::LogFileUploader", &LogFileUploader::ResetForTests);
    static std::int32_t calls = 0;
    return calls;
}

std::optional<LogFileUploader::Settings>& SettingsOverride() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Tools::LogFileUploader", &LogFileUploader::ResetForTests);
    // While this is empty, ReadSettings takes the configured values.
    static std::optional<LogFileUploader::Settings> settings;
    return settings;
}

// The value after "Authorization" (a header line or a "key: value" text) is never kept.
std::string WithoutAuthorization(std::string line) {
    static const std::string key = "authorization";
    // The lower-case copy serves only the search. Each replacement is made in both strings, so a
    // position found in one stays valid in the other.
    std::string lower = line;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::size_t at = lower.find(key);
    while (at != std::string::npos) {
        std::size_t value = at + key.size();
        while (value < line.size() && (line[value] == ':' || line[value] == '=' || line[value] == ' ' ||
                                       line[value] == '"')) {
            ++value;
        }
        std::size_t end = value;
        // A space does not end the value, so a scheme and its token go together: "Authorization:
        // Bearer abc, x=1" becomes "Authorization: ***, x=1".
        while (end < line.size() && line[end] != '\n' && line[end] != ',' && line[end] != '"' && line[end] != ';') {
            ++end;
        }
        if (end > value) {
            line.replace(value, end - value, "***");
            lower.replace(value, end - value, "***");
        }
        // Goes on behind the three stars. After an empty value at the end of the line this start
        // lies past the end, where find returns npos and the loop stops.
        at = lower.find(key, value + 3);
    }
    return line;
}

void Redact(std::string& line, const std::optional<std::string>& secret) {
    // Very short values are left alone: masking them would blank out ordinary text, and an empty
    // one would match at each position.
    if (!secret || secret->size() < 4) return;
    // The search resumes after the inserted stars, so replaced text is not scanned again.
    for (std::size_t at = line.find(*secret); at != std::string::npos; at = line.find(*secret, at + 3)) {
        line.replace(at, secret->size(), "***");
    }
}

void Alert(const std::string& title, const std::string& message) {
    TivraPlatform::NativeInterface::ShowAlert(title, message, "ok", [](bool) {});
}

class UploadData final : public Upload::IAddressData {
  public:
    // Trailing slashes are cut, so "host" and "host//" give the same upload URL.
    explicit UploadData(std::string host) : host_(std::move(host)) {
        while (!host_.empty() && host_.back() == '/') host_.pop_back();
    }
    std::string GetURL() const override { return host_ + LogFileUploader::UploadPath; }
    std::string GetRepoId() const override { return "zentra"; }
    // Read at each call, so the id is that of the user at that moment, or empty when there is
    // none.
    std::string GetVarnokId() const override { return Backend::VarnokHelper::UserId().value_or(""); }

  private:
    std::string host_;
};

class UploadStorage final : public Upload::LogStorageBase {
  public:
    std::optional<std::vector<std::filesystem::path>> SelectLogFiles(
        const std::vector<std::filesystem::path>& paths) const override {
        if (paths.empty()) return std::nullopt;
        std::vector<std::filesystem::path> sorted = paths;
        // Descending by path text, then cut to three: a, b, c, d gives d, c, b. Which files are
        // sent therefore depends on how their names sort.
        std::sort(sorted.begin(), sorted.end(),
                  [](const auto& a, const auto& b) { return a.string() > b.string(); });
        if (sorted.size() > 3) sorted.resize(3);
        return sorted;
    }
};

}  // namespace

// Keeps the latest console lines in a bounded buffer. Messages may arrive on any thread, so the
// mutex guards each access to logs_; token_ is set exactly while the console listener is
// registered.
class LogFileUploader::UploadLogWriter final : public Upload::LogWriterBase {
  public:
    explicit UploadLogWriter(std::size_t maxLines) : maxLines_(maxLines) {}
    // Must be called once after construction; until then IsValid is false whatever the wallet
    // holds.
    void Init() {
        SetChild(this);
        init_ = true;
    }
    bool IsValid() const override { return init_ && Store::Wallet::GetItemCount(LogItemKey) > 0; }
    void StartToWrite() override {
        // A second start changes nothing; a second listener would store each message twice.
        if (token_) return;
        token_ = engine::Console::AddListener(
            [this](const std::string& message, const std::string&, engine::LogType) { StackLogs(message); });
    }
    void StopWriting() override {
        if (!token_) return;
        engine::Console::RemoveListener(*token_);
        token_.reset();
    }
    std::optional<std::vector<std::string>> GetTargetLogData() override {
        std::vector<std::string> copy;
        {
            std::lock_guard lock(mutex_);
            copy.assign(logs_.begin(), logs_.end());
        }
        const auto token = Backend::VarnokHelper::AccessToken();
        const auto serverToken = Backend::VarnokHelper::ServerAccessToken();
        for (auto& line : copy) {
            Redact(line, token);
            Redact(line, serverToken);
        }
        return copy;
    }
    std::vector<std::string> Lines() {
        std::lock_guard lock(mutex_);
        return {logs_.begin(), logs_.end()};
    }
    // The console listener holds a plain this, so it must be removed before the buffer and mutex
    // go.
    ~UploadLogWriter() override { StopWriting(); }

  private:
    // Any thread.
    void StackLogs(const std::string& message) {
        // Masked before it is stored and before the lock is taken, which keeps the locked part
        // short.
        std::string line = WithoutAuthorization(message);
        std::lock_guard lock(mutex_);
        // The oldest lines go first: with a limit of 3, the fourth line pushes out the first. A
        // limit of 0 keeps nothing.
        logs_.push_back(std::move(line));
        while (logs_.size() > maxLines_) logs_.pop_front();
    }

    std::size_t maxLines_;
    bool init_ = false;
    std::optional<engine::EventToken> token_;
    std::mutex mutex_;
    std::deque<std::string> logs_;
};

LogFileUploader::~LogFileUploader() {
    // The wallet callback holds a plain this, so it is removed before the helper and writer it
    // leads to are released.
    if (walletToken_) Store::Wallet::itemChangedCallback().Remove(*walletToken_);
    helper_.reset();
    writer_.reset();
}

// An override wins outright. Otherwise each value is taken only when its key is present with the
// right type, and the default stands if not; a negative line limit, for instance, is not an
// unsigned number and is ignored.
LogFileUploader::Settings LogFileUploader::ReadSettings() {
    if (SettingsOverride()) return *SettingsOverride();
    Settings settings;
    try {
        // Through the resources, so a deployment origin moves the gateway like every address.
        const nlohmann::json& json = ToolServices::Values();
        if (json.contains("log_gateway_host") && json["log_gateway_host"].is_string())
            settings.gatewayHost = json["log_gateway_host"].get<std::string>();
        if (json.contains("log_upload_timeout_seconds") && json["log_upload_timeout_seconds"].is_number_integer())
            settings.requestTimeoutSeconds = json["log_upload_timeout_seconds"].get<int>();
        if (json.contains("log_capture_max_lines") && json["log_capture_max_lines"].is_number_unsigned())
            settings.maxLines = json["log_capture_max_lines"].get<std::size_t>();
    } catch (const std::exception& failure) {
        // A failure while reading is only a warning: the values read so far and the defaults for
        // the rest are returned.
        TivraLogger::LogWarning(failure.what());
    }
    return settings;
}

void LogFileUploader::SetSettingsForTests(std::optional<Settings> settings) {
    SettingsOverride() = std::move(settings);
}

std::int32_t LogFileUploader::Initialize() {
    // Counts each call, including repeated ones that return early below.
    ++Calls();
    try {
        // An existing helper marks the work as done, so a repeat neither replaces the writer nor
        // adds a second wallet listener.
        if (helper_) return TivraConstants::Success;
        engine::Console::Log("LogFileUploader::Initialized");
        Settings settings = ReadSettings();
        writer_ = std::make_shared<UploadLogWriter>(settings.maxLines);
        writer_->Init();
        helper_ = std::make_shared<Upload::LogFileUploadHelper>(std::make_shared<UploadData>(settings.gatewayHost),
                                                                std::make_shared<UploadStorage>(), writer_);
        helper_->SetRequestTimeout(settings.requestTimeoutSeconds);
        engine::Console::Log("LogFileUploader::SetWalletCallback");
        walletToken_ = Store::Wallet::itemChangedCallback().Add(
            [this](const std::string& item, std::int64_t change) { OnChangWalletItem(item, change); });
        // The wallet callback reports changes only, so an item already held at startup has to be
        // checked for here.
        if (Store::Wallet::GetItemCount(LogItemKey) > 0) StartLogging();
        return TivraConstants::Success;
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure.what());
        return TivraConstants::Fail;
    }
}

void LogFileUploader::StartLogging() {
    engine::Console::Log("LogFileUploader::Logging Start");
    if (helper_) helper_->StartLogging();
}

void LogFileUploader::StopLogging() {
    engine::Console::Log("LogFileUploader::Logging Stop");
    if (helper_) helper_->StopLogging();
}

bool LogFileUploader::IsLogging() const {
    return helper_ && helper_->IsLogging();
}

std::vector<std::string> LogFileUploader::CapturedLines() const {
    return writer_ ? writer_->Lines() : std::vector<std::string>{};
}

// The current count decides, not the reported change. A count of zero starts nothing and does not
// stop running logging either; listeners are told the state in both cases.
void LogFileUploader::OnChangWalletItem(const std::string& item, std::int64_t) {
    if (item != LogItemKey) return;
    if (Store::Wallet::GetItemCount(LogItemKey) > 0) StartLogging();
    RaiseState();
}

void LogFileUploader::RaiseState() {
    onChangeState_.Raise(IsLogging());
}

engine::EventToken LogFileUploader::RegisterUi(StateListener listener) {
    // Added before the state is raised, so the new listener hears the current state before this
    // call returns. Listeners registered earlier are told again as well.
    engine::EventToken token = onChangeState_.Add(std::move(listener));
    RaiseState();
    return token;
}

void LogFileUploader::UnregisterUi(engine::EventToken token) {
    onChangeState_.Remove(token);
}

// Shared with the completions, which may outlive the upload routine.
struct UploadProgress {
    std::int32_t started = 0;
    std::int32_t ended = 0;
    // One failed upload is enough to make the whole dispatch a failure.
    bool failed = false;
    bool thrown = false;
    std::string message;
};

engine::Task<void> LogFileUploader::DispatchLogAsync(std::function<void(DispatchResult)> onResult) {
    (void)onResult;
    engine::Console::Log("LogFileUploader::Start Dispatching Log");
    std::shared_ptr<UploadProgress> progress = std::make_shared<UploadProgress>();
    StartDispatch(progress);
    // After an exception or with nothing started there is nothing to wait for, and the routine
    // goes straight to the finish, which must run in any case to release the screen.
    if (!progress->thrown && progress->started > 0) {
        // A plain pointer in the awaited predicate: the frame's own reference keeps it alive.
        UploadProgress* state = progress.get();
        co_await engine::WaitUntil([state] { return state->ended >= state->started; });
    }
    FinishDispatch(*progress);
}

void LogFileUploader::StartDispatch(const std::shared_ptr<UploadProgress>& progress) {
    try {
        // The matching Unlock is in FinishDispatch, so each StartDispatch must be followed by it.
        Navlor::ScreenLock::Lock("Sending Log...");
        // Logging stops before the files are handed over. The failure paths of FinishDispatch
        // start it again; success leaves it stopped.
        StopLogging();
        std::int32_t started = TivraConstants::Fail;
        if (helper_) {
            started = helper_->DispatchLog(
                [progress](Upload::UploadOutcome outcome) {
                    ++progress->ended;
                    if (outcome != Upload::UploadOutcome::Success) progress->failed = true;
                },
                [progress](const std::string& error) {
                    progress->message = error;
                    progress->failed = true;
                });
        }
        if (started <= 0) {
            // Nothing was sent: no completion will come.
            progress->failed = true;
            progress->message = "no upload started";
        } else {
            // Set only after DispatchLog returns. Completions that came in during that call are
            // already in ended, so the wait can be over at once.
            progress->started = started;
        }
    } catch (const std::exception& failure) {
        // Noted instead of passed on, so the routine still reaches FinishDispatch, where the lock
        // is released and the player is told.
        progress->thrown = true;
        progress->message = failure.what();
    }
}

void LogFileUploader::FinishDispatch(const UploadProgress& progress) {
    try {
        // Released first, before any alert is shown and whatever the outcome was.
        Navlor::ScreenLock::Unlock();
        if (progress.thrown) {
            TivraLogger::LogError("LogFileUploader::Exception, msg : " + progress.message +
                                  ", stackTrace : " + engine::Console::StackTrace());
            Alert("Send Error", "Please Retry");
            StartLogging();
            return;
        }
        if (!progress.failed) {
            engine::Console::Log("LogFileUploader::Send Success");
            // Only success clears the files, so a failed upload leaves them for the retry. The
            // item is then used up completely: a player who holds 3 has 3 taken.
            if (helper_) helper_->ClearAllLogFiles();
            Store::Wallet::Use(LogItemKey, Store::Wallet::GetItemCount(LogItemKey), "");
            Alert("Success", "Thank you for your support!");
        } else {
            engine::Console::Log("LogFileUploader::Send Fail");
            StartLogging();
            TivraLogger::LogError("LogFileUploader::Result Is Not Success, msg : " + progress.message);
            Alert("Send Error", "Please Retry");
        }
    } catch (const std::exception& failure) {
        TivraLogger::LogError(std::string("LogFileUploader::Exception, msg : ") + failure.what());
        Navlor::ScreenLock::Unlock();
    }
}

std::int32_t LogFileUploader::InitializeCalls() {
    return Calls();
}

// Clears the call count and the settings override only; an uploader that already exists keeps its
// helper, writer and listeners.
void LogFileUploader::ResetForTests() {
    Calls() = 0;
    SettingsOverride().reset();
}

}  // namespace Tools
