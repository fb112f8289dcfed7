// The game's diagnostic log capture and upload, against the local back-end on a free port.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "backend/VarnokHelper.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/ui/widgets/Button.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "navigation/core/ScreenLock.h"
#include "platform/native/NativeInterface.h"
#include "platform/native/NativeInterfaceBase.h"
#include "platform/util/Compressor.h"
#include "server/Faults.h"
#include "store/Wallet.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"
#include "tests/support/TempFolder.h"
#include "tests/support/backend/LocalBackend.h"
#include "tools/LogFileUploader.h"
#include "tools/UploadButton.h"
#include "tools/logupload/LogFileUpload.h"

namespace {

namespace fs = std::filesystem;
using Tools::LogFileUploader;

// Keeps item counts in memory. The reason passed to Gain and Use is ignored.
struct MapWallet : Store::IWalletPort {
    std::map<std::string, std::int64_t> counts;
    // An unknown id is entered into the map with a count of 0, so it reads as an item the player
    // does not have.
    std::int64_t GetItemCount(const std::string& id) override { return counts[id]; }
    bool Gain(const std::string& id, std::int64_t count, const std::string&) override {
        counts[id] += count;
        return true;
    }
    // Takes all or nothing: with 2 held, using 2 leaves 0, while using 3 returns false and leaves
    // the 2. The count therefore does not go below zero through this method.
    bool Use(const std::string& id, std::int64_t count, const std::string&) override {
        if (counts[id] < count) return false;
        counts[id] -= count;
        return true;
    }
};

struct AlertRecorder : TivraPlatform::NativeInterfaceBase {
    std::vector<std::string> alerts;  // "title|message|button"
    using NativeInterfaceBase::ShowAlert;
    // Records the alert and returns at once without calling the callback, so no test has to answer
    // a dialog. The using declaration above keeps the other overloads visible, which this override
    // would hide.
    std::int32_t ShowAlert(const std::string& title, const std::string& message, const std::string& positive,
                           AlertCallback) override {
        alerts.push_back(title + "|" + message + "|" + positive);
        return TivraModule::TivraConstants::Success;
    }
};

// Runs the uploader against a real local server, with the wallet and the alerts replaced. Frames
// move the engine's clock by hand, while requests take real time.
class LogUploaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The server has to run before the settings are built, since they take its address from
        // Origin.
        ASSERT_TRUE(server.Start());
        TivraPlatform::LogFileUploader::SetDataFolderForTests(folder.root());
        pump.clock().SetUtcNow(engine::UtcTime(std::chrono::seconds(1772629506)));  // 2026-03-04 13:05:06
        Store::Wallet::SetPort(wallet);
        TivraPlatform::NativeInterface::SetImplementation(alerts);
        Backend::VarnokHelper::SetUserId(std::string("user7"));
        LogFileUploader::Settings settings;
        settings.gatewayHost = server.Origin();
        // Short, so the case of a stalled server ends after about a second.
        settings.requestTimeoutSeconds = 1;
        settings.maxLines = 1000;
        LogFileUploader::SetSettingsForTests(settings);
    }
    void TearDown() override {
        // The uploader goes first, while the server and the folder it works with still exist. The
        // pointer must be null or point to a living uploader at this point.
        if (uploader != nullptr) engine::DestroyImmediate(uploader->gameObject());
        // Requests held by a stall fault are let go before the server is stopped.
        server.backend().ReleaseStalled();
        server.Stop();
        Backend::VarnokHelper::SetUserId(std::nullopt);
        Backend::VarnokHelper::SetAccessToken(std::nullopt);
        TivraPlatform::NativeInterface::SetImplementation(nullptr);
        TivraPlatform::LogFileUploader::SetDataFolderForTests(std::nullopt);
    }

    // Settings are put in place before the instance is obtained and initialized. A test that wants
    // capture from the start must also have set the item count by then.
    void Start(std::optional<LogFileUploader::Settings> settings = std::nullopt) {
        if (settings) LogFileUploader::SetSettingsForTests(settings);
        uploader = LogFileUploader::Instance();
        ASSERT_NE(uploader, nullptr);
        ASSERT_EQ(uploader->Initialize(), TivraModule::TivraConstants::Success);
    }
    fs::path Dir() const { return folder.root() / "LogDumps"; }
    // Writes a real compressed file, as an earlier session would have left it. The time stamp in
    // the name decides how it ranks against newer files.
    void Keep(const std::string& name) {
        fs::create_directories(Dir());
        auto bytes = TivraPlatform::Compressor::CompressFromString("old " + name);
        std::ofstream(Dir() / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                             static_cast<std::streamsize>(bytes.size()));
    }
    // A missing folder gives an empty list, because the error code overload reports the failure
    // instead of throwing.
    std::vector<std::string> Files() {
        std::vector<std::string> names;
        std::error_code ec;
        for (fs::directory_iterator it(Dir(), ec), end; !ec && it != end; it.increment(ec))
            names.push_back(it->path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Reads what the server stored, so it shows uploads that arrived and not merely requests that
    // were made. The rows are sorted because requests may finish in another order.
    std::vector<std::string> Uploaded() {
        std::vector<std::string> names;
        for (const auto& row : server.backend().store().Query("SELECT client_name, username FROM log_uploads"))
            names.push_back(TivraBackend::Store::Text(row[0]) + " by " + TivraBackend::Store::Text(row[1]));
        std::sort(names.begin(), names.end());
        return names;
    }
    // Runs the upload to its end in frames (real time passes for the requests).
    void Upload() {
        bool done = false;
        // Kept in a named variable because the captures of a coroutine lambda live in the lambda
        // object, which must outlast the suspended coroutine.
        auto run = [&]() -> engine::Task<void> {
            co_await uploader->DispatchLogAsync();
            done = true;
        };
        auto task = run();
        // The call runs up to its first suspension, so the lock is already held unless there was
        // nothing to wait for and the task has ended.
        EXPECT_TRUE(Navlor::ScreenLock::IsLock() || done);
        // Measured in real time, since the server does not follow the frame clock. The limit turns
        // a hang into a failed test.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done && std::chrono::steady_clock::now() < until) {
            // Checked before each frame, so a gap in the lock during the upload would show.
            EXPECT_TRUE(Navlor::ScreenLock::IsLock());
            pump.Frame();
            // Leaves the server time to answer between frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(done);
        EXPECT_FALSE(Navlor::ScreenLock::IsLock());
    }

    testing_support::FramePump pump;
    testing_support::LocalBackend server;
    testing_support::TempFolder folder{"loguploader"};
    std::shared_ptr<MapWallet> wallet = std::make_shared<MapWallet>();
    std::shared_ptr<AlertRecorder> alerts = std::make_shared<AlertRecorder>();
    // Not owned here. The uploader is destroyed through its game object.
    LogFileUploader* uploader = nullptr;
};

TEST_F(LogUploaderTest, WithoutTheItemNothingIsCapturedUntilItArrives) {
    Start();
    std::vector<bool> states;
    // The callback is called at registration with the current state, which is where the first
    // false comes from. Gain then adds true.
    uploader->RegisterUi([&](bool active) { states.push_back(active); });
    engine::Console::Log("before the item");
    EXPECT_FALSE(uploader->IsLogging());
    // Goes through Store::Wallet and not straight into the map, because the uploader has to hear
    // of the change.
    Store::Wallet::Gain(LogFileUploader::LogItemKey, 1, "support");
    EXPECT_TRUE(uploader->IsLogging());
    engine::Console::Log("after the item");
    EXPECT_EQ(states, (std::vector<bool>{false, true}));
    auto lines = uploader->CapturedLines();
    // Lines logged before capture began are not added afterwards.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "before the item"), 0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "after the item"), 1);
}

// The settings popup's button over the uploader: hidden without the item, shown when it
// arrives, a press uploads behind the lock, and a full success hides it again.
TEST_F(LogUploaderTest, TheUploadButtonShowsOnlyWhileCapturingAndItsPressUploads) {
    Tools::UploadButton::RegisterTemplateType();
    Start();
    testing_support::CapturingConsole console;
    engine::GameObject* go = engine::GameObject::Create("SendLogButton");
    // The uploader's component sits on the same object as the button, whose press starts the
    // upload.
    go->AddComponent<engine::Button>();
    go->AddComponent<Tools::UploadButton>();
    pump.Frames(2);
    EXPECT_FALSE(go->activeSelf()) << "no item: hidden from the first frame";
    EXPECT_TRUE(console.Contains("LogFileUploadButton : Active (False)"));

    Store::Wallet::Gain(LogFileUploader::LogItemKey, 1, "support");
    // No frame passes between Gain and this check: the button reacts within the call.
    EXPECT_TRUE(go->activeSelf());
    EXPECT_TRUE(console.Contains("LogFileUploadButton : Active (True)"));
    engine::Console::Log("captured before the press");

    go->GetComponent<engine::Button>()->Press();
    EXPECT_TRUE(Navlor::ScreenLock::IsLock()) << "the press returns at once, the lock covers the upload";
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The press hands back no task to wait for, so the end of the lock is taken as the end of the
    // upload.
    while (Navlor::ScreenLock::IsLock() && std::chrono::steady_clock::now() < until) {
        pump.Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());
    // The folder held no older files, so the one upload is the capture written by the press.
    EXPECT_EQ(Uploaded().size(), 1u);
    EXPECT_EQ(alerts->alerts, (std::vector<std::string>{"Success|Thank you for your support!|ok"}));
    EXPECT_FALSE(go->activeSelf()) << "the item is used up: hidden again";

    // Destroyed, it no longer listens: a new item reaches no dead button.
    engine::DestroyImmediate(go);
    // The item starts capture again, which shows that the notification ran through with the
    // button's object already gone.
    Store::Wallet::Gain(LogFileUploader::LogItemKey, 1, "support");
    EXPECT_TRUE(uploader->IsLogging());
}

TEST_F(LogUploaderTest, FullSuccessSendsTheThreeNewestDeletesEverythingAndUsesTheItemUp) {
    // The names differ in the last digit of the time, so files 4 and 5 are the newest of the old
    // ones.
    for (int i = 1; i <= 5; ++i) Keep("zentra_user7_2026010112000" + std::to_string(i) + "+00.zip");
    // Two items, to show that a success uses up the whole count and not just one.
    wallet->counts[LogFileUploader::LogItemKey] = 2;
    Start();
    std::vector<bool> states;
    uploader->RegisterUi([&](bool active) { states.push_back(active); });
    engine::Console::Log("captured line");
    Upload();
    // The new capture takes one of the three places and files 4 and 5 the others. The name ends in
    // "+00" because the clock has no local offset here.
    EXPECT_EQ(Uploaded(), (std::vector<std::string>{"zentra_user7_20260101120004+00.zip by user7",
                                                    "zentra_user7_20260101120005+00.zip by user7",
                                                    "zentra_user7_20260304130506+00.zip by user7"}));
    // Files 1 to 3 were not sent, yet they are deleted as well.
    EXPECT_TRUE(Files().empty());
    EXPECT_EQ(wallet->counts[LogFileUploader::LogItemKey], 0);
    EXPECT_EQ(alerts->alerts, (std::vector<std::string>{"Success|Thank you for your support!|ok"}));
    // True at registration, since the item was there before Start, then false once it is used up.
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
    EXPECT_FALSE(uploader->IsLogging());
}

// Three ways to fail with one outcome: files and item stay, capture runs again and the retry alert
// appears.
TEST_F(LogUploaderTest, FailuresKeepTheFilesRestartCaptureAndAlert) {
    // The order matters, because the values index the expected messages below.
    enum class Way { OneOfThreeAnswers500, ConnectionRefused, ServerStalls };
    // Read once before the loop, so the unreachable host of one round does not carry over into the
    // next.
    const LogFileUploader::Settings base = LogFileUploader::ReadSettings();
    for (Way way : {Way::OneOfThreeAnswers500, Way::ConnectionRefused, Way::ServerStalls}) {
        SCOPED_TRACE(static_cast<int>(way));
        // A new uploader is needed for each round, as settings are set before it is created and
        // initialized.
        if (uploader != nullptr) engine::DestroyImmediate(uploader->gameObject());
        uploader = nullptr;
        fs::remove_all(Dir());
        alerts->alerts.clear();
        server.backend().ClearFaults();
        // Two old files and the one written by the upload make the three requests.
        for (int i = 1; i <= 2; ++i) Keep("zentra_user7_2026010112000" + std::to_string(i) + "+00.zip");
        wallet->counts[LogFileUploader::LogItemKey] = 1;
        LogFileUploader::Settings settings = base;
        if (way == Way::ConnectionRefused) settings.gatewayHost = "http://127.0.0.1:1";
        TivraBackend::Fault fault;
        fault.method = "POST";
        fault.path = LogFileUploader::UploadPath;
        fault.kind = way == Way::ServerStalls ? TivraBackend::FaultKind::Stall : TivraBackend::FaultKind::Status;
        // Has a meaning for the Status kind only; a stalled request gets no answer within the
        // limit.
        fault.status = 500;
        if (way != Way::ConnectionRefused) server.AddFault(fault);
        Start(settings);
        testing_support::CapturingConsole console;
        auto began = std::chrono::steady_clock::now();
        Upload();
        // An answer with status 500 counts as a protocol error. A refused connection and a request
        // that runs out of time both count as connection errors.
        const char* expected[] = {"LogFileUpload Result : ProtocolError", "LogFileUpload Result : ConnectionError",
                                  "LogFileUpload Result : ConnectionError"};
        EXPECT_TRUE(console.Contains(expected[static_cast<int>(way)]));
        if (way == Way::ServerStalls) {
            // The one-second limit of the test's settings ended it.
            EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(900));
        }
        // In the round with one 500 the other two requests may well succeed, but their files are
        // kept too: deletion needs a full success.
        EXPECT_EQ(Files().size(), 3u);
        EXPECT_EQ(wallet->counts[LogFileUploader::LogItemKey], 1);
        EXPECT_TRUE(uploader->IsLogging());
        EXPECT_EQ(alerts->alerts, (std::vector<std::string>{"Send Error|Please Retry|ok"}));
        server.backend().ReleaseStalled();
    }
}

// The task may already be finished when the helper first looks, which is why Upload accepts a
// finished task in place of a held lock.
TEST_F(LogUploaderTest, NothingToSendFailsAtOnceAndReleasesTheLock) {
    Start();  // no item: the writer is not valid
    Upload();
    EXPECT_EQ(alerts->alerts, (std::vector<std::string>{"Send Error|Please Retry|ok"}));
    EXPECT_TRUE(Uploaded().empty());
}

TEST_F(LogUploaderTest, LinesFromASecondThreadAreNeitherLostNorTornAndTheCapHolds) {
    wallet->counts[LogFileUploader::LogItemKey] = 1;
    LogFileUploader::Settings settings = LogFileUploader::ReadSettings();
    // Far above the 2000 worker lines, so a missing line would mean a loss and not the cap at
    // work.
    settings.maxLines = 100000;
    Start(settings);
    // Keeps the worker's lines out of the test output until the setting is restored below.
    engine::Console::SetEchoToStderr(false);
    constexpr int kLines = 2000;
    std::thread other([] {
        for (int i = 0; i < kLines; ++i) engine::Console::Log("worker line " + std::to_string(i) + " end");
    });
    // The main thread copies the list (as each file write does) while the worker appends.
    for (int i = 0; i < 50; ++i) {
        // The prefix picks out the worker's lines, since others may be captured too. A torn line
        // would lack the " end" that closes each of them.
        for (const auto& line : uploader->CapturedLines()) {
            if (line.rfind("worker line ", 0) == 0) {
                EXPECT_EQ(line.substr(line.size() - 4), " end");
            }
        }
    }
    // The worker must be finished before the stop, so that all its lines are in the list when the
    // file is written.
    other.join();
    uploader->StopLogging();
    // Reading Files()[0] needs exactly this one file to be there.
    ASSERT_EQ(Files().size(), 1u);
    std::ifstream in(Dir() / Files()[0], std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string text = TivraPlatform::Compressor::DecompressFromBytes(bytes);
    EXPECT_NE(text.find("worker line 1999 end"), std::string::npos);
    engine::Console::SetEchoToStderr(true);
    int seen = 0;
    // The list still holds its lines after the stop, so they can be counted against what the
    // worker wrote.
    for (const auto& line : uploader->CapturedLines()) {
        if (line.rfind("worker line ", 0) == 0) {
            ++seen;
            EXPECT_EQ(line.substr(line.size() - 4), " end");
        }
    }
    EXPECT_EQ(seen, kLines);

    engine::DestroyImmediate(uploader->gameObject());
    settings.maxLines = 3;
    Start(settings);
    for (int i = 0; i < 10; ++i) engine::Console::Log("capped " + std::to_string(i));
    auto lines = uploader->CapturedLines();
    EXPECT_EQ(lines, (std::vector<std::string>{"capped 7", "capped 8", "capped 9"}));
}

// Covers two ways in which a secret can reach the log: the token inside free text, and the value
// after an Authorization header name.
TEST_F(LogUploaderTest, NoWrittenLineHoldsTheAccessTokenOrAnAuthorizationValue) {
    // Set before the lines are logged, so the uploader can recognise this token in plain text.
    Backend::VarnokHelper::SetAccessToken(std::string("tok-SECRET-123"));
    wallet->counts[LogFileUploader::LogItemKey] = 1;
    Start();
    engine::Console::Log("request with token tok-SECRET-123 sent");
    engine::Console::Log("Authorization: Bearer abc.def.ghi");
    uploader->StopLogging();
    ASSERT_EQ(Files().size(), 1u);
    std::ifstream in(Dir() / Files()[0], std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The check is made on the unpacked file, since that is what would be sent.
    std::string text = TivraPlatform::Compressor::DecompressFromBytes(bytes);
    EXPECT_EQ(text.find("tok-SECRET-123"), std::string::npos);
    EXPECT_EQ(text.find("abc.def.ghi"), std::string::npos);
    // The header name stays readable and just its value gives way to asterisks.
    EXPECT_NE(text.find("Authorization: ***"), std::string::npos);
}

// The capture follows the loggers' level: what the console's listeners get is what is kept.
TEST_F(LogUploaderTest, CaptureFollowsTheLevelAndTheConsoleSwitch) {
    // One combination of console switch and level, with what must be left of one warning and one
    // plain line.
    struct Case {
        const char* name;
        bool consoleOn;
        TivraModule::LogLevel level;
        bool warningKept;
        bool logKept;
    };
    // The first row has a level that names plain lines, yet nothing is kept because the console is
    // off. The other rows leave it on and let the level decide.
    const Case cases[] = {
        {"local log off", false, TivraModule::LogLevel::Log, false, false},
        {"warning", true, TivraModule::LogLevel::Warning, true, false},
        {"verbose", true, TivraModule::LogLevel::Verbose, true, true},
        {"silent", true, TivraModule::LogLevel::Silent, false, false},
    };
    wallet->counts[LogFileUploader::LogItemKey] = 1;
    // The level is shared by all loggers, so it is saved here and put back in each round.
    const auto before = TivraModule::TivraLogger::CurrentLogLevel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (uploader != nullptr) engine::DestroyImmediate(uploader->gameObject());
        fs::remove_all(Dir());
        Start();
        // Changed after Start and restored right after the two lines, so the switch and level of a
        // row apply to those lines and not to the checks that follow.
        engine::Console::SetEnabled(c.consoleOn);
        TivraModule::TivraLogger::SetCurrentLogLevel(c.level);
        TivraModule::TivraLogger::LogWarning("level warning line");
        TivraModule::TivraLogger::Log("level log line");
        engine::Console::SetEnabled(true);
        TivraModule::TivraLogger::SetCurrentLogLevel(before);
        bool warning = false;
        bool log = false;
        for (const auto& line : uploader->CapturedLines()) {
            // Searches within the line, so text added around the message does not matter, and the
            // result builds up over all lines.
            warning |= line.find("level warning line") != std::string::npos;
            log |= line.find("level log line") != std::string::npos;
        }
        EXPECT_EQ(warning, c.warningKept);
        EXPECT_EQ(log, c.logKept);
        uploader->StopLogging();
        EXPECT_EQ(Files().size(), 1u);  // a file is written whatever was kept
    }
}

}  // namespace
