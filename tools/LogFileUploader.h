#pragma once
// Diagnostic logs support asks a player for: while the wallet holds the debugging item the
// console's lines are captured, each stop writes a log file, and an upload sends the newest
// three to the log service. A successful upload uses the item up, which ends the capture.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/tasks/Task.h"
#include "foundation/tasks/SingletonBehaviour.h"

namespace TivraPlatform::LogFileUploader {
class LogFileUploadHelper;
}

namespace Tools {

struct UploadProgress;

class LogFileUploader : public TivraModule::SingletonBehaviour<LogFileUploader> {
  public:
    enum class DispatchResult : std::int32_t { Fail = -1, Dispatching = 0, Success = 1 };
    using StateListener = std::function<void(bool active)>;

    static constexpr const char* LogItemKey = "YulenDebugging";
    static constexpr const char* UploadPath = "/log/zentra/v1/files/upload";
    static constexpr std::size_t DefaultMaxLines = 100000;
    static constexpr int DefaultRequestTimeoutSeconds = 60;

    ~LogFileUploader() override;

    std::int32_t Initialize();
    void StartLogging();
    void StopLogging();
    // Locks the screen for the whole upload; onResult is kept for callers and never called.
    engine::Task<void> DispatchLogAsync(std::function<void(DispatchResult)> onResult = {});
    engine::EventToken RegisterUi(StateListener listener);
    void UnregisterUi(engine::EventToken token);
    bool IsLogging() const;

    // Settings ("tivratools.services": "log_gateway_host", "log_upload_timeout_seconds",
    // "log_capture_max_lines"), read by Initialize; tests set them directly.
    struct Settings {
        std::string gatewayHost = "http://127.0.0.1:47315";
        int requestTimeoutSeconds = DefaultRequestTimeoutSeconds;
        std::size_t maxLines = DefaultMaxLines;
    };
    static Settings ReadSettings();
    static void SetSettingsForTests(std::optional<Settings> settings);

    std::vector<std::string> CapturedLines() const;

    static std::int32_t InitializeCalls();
    static void ResetForTests();

    class UploadLogWriter;

  private:
    void StartDispatch(const std::shared_ptr<UploadProgress>& progress);
    void FinishDispatch(const UploadProgress& progress);
    void OnChangWalletItem(const std::string& item, std::int64_t change);
    void RaiseState();

    std::shared_ptr<UploadLogWriter> writer_;
    std::shared_ptr<TivraPlatform::LogFileUploader::LogFileUploadHelper> helper_;
    engine::Event<bool> onChangeState_;
    std::optional<engine::EventToken> walletToken_;
};

}  // namespace Tools
