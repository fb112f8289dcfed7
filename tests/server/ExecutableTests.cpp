/*
 * Runs the back-end's executable as a child process and checks its ready line, its exit status
 * after signals or on a taken port, and what its data file holds after a restart or a SIGKILL.
 * BackendProcess owns the child and the pipe from its output; ExecutableTest supplies the
 * arguments and a folder with the seed file. A test that talks to the child reads the port from
 * the ready line first, because port 0 leaves the choice to the system. It then sends HTTP
 * requests, signals the child and waits for its status.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "tests/server/BackendTestSupport.h"

// POSIX leaves it to the program to declare this; it hands the test's own environment on to the
// child.
extern char** environ;

namespace {

using backend_tests::Fetch;

// tivra-backend as a child: its standard output read up to the ready line.
class BackendProcess {
  public:
    // When the pipe or the spawn fails, pid_ stays or becomes -1, and the other methods then
    // report an empty line, port -1 and status -1 instead of acting on a child.
    explicit BackendProcess(std::vector<std::string> arguments) {
        int fds[2];
        // Close-on-exec keeps both ends out of any other child; a stray copy of the write end
        // would hold back the end of file. The copy made by dup2 in the child does not carry the
        // flag.
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        // The program's name goes in before the pointers are taken, as the insertion moves the
        // strings. The indexes used by tests count without it.
        arguments.insert(arguments.begin(), TIVRA_BACKEND_PATH);
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, TIVRA_BACKEND_PATH, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // With the parent's write end closed, read returns 0 once the child is gone instead of
        // waiting for more.
        close(fds[1]);
        out_ = fds[0];
    }
    // A failed ASSERT leaves the test early, so the child is killed and reaped here. After a
    // successful Wait pid_ is -1 and both calls do nothing.
    ~BackendProcess() {
        Signal(SIGKILL);
        Wait(10000);
        if (out_ >= 0) close(out_);
    }

    // The first line, or what came before the child stopped or 30 s passed.
    std::string ReadyLine() {
        std::string text;
        while (pid_ > 0 && text.find('\n') == std::string::npos) {
            pollfd p{out_, POLLIN, 0};
            // The 30 s start anew with each wait for more bytes. A pipe may hand over the line in
            // pieces, hence the loop up to the newline.
            if (poll(&p, 1, 30000) <= 0) break;
            char buffer[256];
            ssize_t n = read(out_, buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }
    // The port of the ready line, or -1.
    int Port() {
        const std::string prefix = "tivra-backend listening on http://127.0.0.1:";
        std::string line = ReadyLine();
        // The prefix test comes first, so back() is not called on an empty string. The newline
        // shows that the number is whole: a line cut short could give 543 for 54321.
        if (line.rfind(prefix, 0) != 0 || line.back() != '\n') return -1;
        return std::stoi(line.substr(prefix.size()));
    }
    void Signal(int signal) {
        // The check matters beyond tidiness: kill with -1 would signal every process the user may
        // signal.
        if (pid_ > 0) kill(pid_, signal);
    }
    // The wait status, or -1 when the child is still running after the time.
    int Wait(int milliseconds) {
        // Once the child has been reaped its status is kept, so a second call returns the same
        // value.
        if (pid_ <= 0) return status_;
        // Polls every 10 ms without blocking, so a child that hangs fails the test instead of
        // holding it up for good.
        for (int waited = 0; waited <= milliseconds; waited += 10) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                // A reaped process number may be given to another process, so it must not be
                // signalled or waited for again.
                pid_ = -1;
                status_ = status;
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    int status_ = -1;
};

class ExecutableTest : public ::testing::Test {
  protected:
    // Tests replace values by position: 1 is the port, 3 the data file, 5 the seed file. New
    // arguments belong at the end, where --control goes too.
    std::vector<std::string> Arguments(bool control) const {
        std::vector<std::string> arguments = {
            "--port",     "0",
            "--data",     (folder_.root() / "backend.db").string(),
            "--seed",     (folder_.root() / "seed.json").string(),
            "--settings", std::string(TIVRA_ASSETS_DIR) + "/backend/settings.json"};
        if (control) arguments.push_back("--control");
        return arguments;
    }
    void SetUp() override {
        folder_.Write("seed.json", R"({"ecpmCaps":[{"platform":"*","adtype":"*","geo":"*","cap":"20"}]})");
    }
    static std::string At(int port, const std::string& path) {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }
    static long Post(int port, const std::string& path, const nlohmann::json& body) {
        return Fetch(At(port, path), {.method = "POST", .body = body.dump()}).status;
    }

    // A member outlives the locals of a test body, so the child is ended before its folder is
    // removed.
    testing_support::TempFolder folder_{"backend-exe"};
};

TEST_F(ExecutableTest, ReadyLineFreePortAndNoControlRoutesWithoutTheFlag) {
    BackendProcess process(Arguments(false));
    int port = process.Port();
    ASSERT_GT(port, 0);
    EXPECT_EQ(Fetch(At(port, "/api/geo")).body, R"({"country":"ZZ"})");
    EXPECT_EQ(Fetch(At(port, "/_control/state")).status, 404);
    EXPECT_EQ(Post(port, "/_control/faults", {{"path", "/api/geo"}, {"kind", "reset"}}), 404);
    // The fault was refused above, and this shows that it was not put in force either.
    EXPECT_EQ(Fetch(At(port, "/api/geo")).status, 200);
    process.Signal(SIGINT);
    int status = process.Wait(20000);
    ASSERT_NE(status, -1);
    // WIFEXITED tells a regular exit from death by the signal: the child has to catch SIGINT and
    // finish with 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(ExecutableTest, ATakenPortFailsTheStart) {
    BackendProcess first(Arguments(false));
    int port = first.Port();
    ASSERT_GT(port, 0);
    auto arguments = Arguments(false);
    arguments[1] = std::to_string(port);
    // With a data file of its own, the second process meets the first at the port and not at the
    // database.
    arguments[3] = (folder_.root() / "second.db").string();
    BackendProcess second(arguments);
    int status = second.Wait(30000);
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
}

TEST_F(ExecutableTest, SigtermWithAStalledRequestPendingEndsIt) {
    BackendProcess process(Arguments(true));
    int port = process.Port();
    ASSERT_GT(port, 0);
    ASSERT_EQ(Post(port, "/_control/faults", {{"path", "/api/geo"}, {"kind", "stall"}, {"times", "always"}}),
              200);
    auto held =
        std::async(std::launch::async, [port] { return Fetch(At(port, "/api/geo"), {.totalMs = 30000}); });
    // SIGTERM must not be sent before the stalled request has arrived. Control requests are not
    // recorded, so a record of one entry means that the request is being held.
    for (int i = 0; i < 1000; ++i) {
        if (nlohmann::json::parse(Fetch(At(port, "/_control/requests")).body).size() == 1) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    process.Signal(SIGTERM);
    int status = process.Wait(20000);
    ASSERT_NE(status, -1) << "the back-end did not stop";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Ending the process must not turn the stalled request into a normal answer.
    EXPECT_NE(held.get().status, 200);
}

TEST_F(ExecutableTest, StateSurvivesARestartAndTheSeedGoesInOnce) {
    {
        // The inner scope makes sure that the first process has ended before the second opens the
        // same data file.
        BackendProcess process(Arguments(true));
        int port = process.Port();
        ASSERT_GT(port, 0);
        ASSERT_EQ(Post(port, "/_control/seed", {{"userLevels", {{"device-7", 6}}}}), 200);
        process.Signal(SIGTERM);
        ASSERT_NE(process.Wait(20000), -1);
    }
    // The cap changes from 20 to 99 between the starts. Finding a single row with 20 afterwards
    // shows that the seed file was not applied a second time.
    folder_.Write("seed.json", R"({"ecpmCaps":[{"platform":"*","adtype":"*","geo":"*","cap":"99"}]})");
    BackendProcess again(Arguments(true));
    int port = again.Port();
    ASSERT_GT(port, 0);
    auto state = nlohmann::json::parse(Fetch(At(port, "/_control/state")).body);
    EXPECT_EQ(state["userLevels"]["device-7"], 6);
    ASSERT_EQ(state["ecpmCaps"].size(), 1u);
    EXPECT_EQ(state["ecpmCaps"][0]["cap"], "20");
}

TEST_F(ExecutableTest, SigkillDuringWritesLeavesTheLastWholeState) {
    BackendProcess process(Arguments(true));
    int port = process.Port();
    ASSERT_GT(port, 0);
    // The SQL below repeats this number as 300, so the two have to change together.
    constexpr int kRows = 300;
    std::atomic<bool> go{true};
    std::atomic<int> written{0};
    auto writer = std::async(std::launch::async, [&] {
        // Each batch has a platform name of its own, p0, p1 and so on, which lets the check count
        // the rows of a batch afterwards. The limit of 1000 ends the loop even if the flag were
        // never cleared.
        for (int batch = 0; go && batch < 1000; ++batch) {
            nlohmann::json caps = nlohmann::json::array();
            for (int row = 0; row < kRows; ++row)
                caps.push_back({{"platform", "p" + std::to_string(batch)},
                                {"adtype", std::to_string(row)},
                                {"geo", "*"},
                                {"cap", "1"}});
            if (Fetch(At(port, "/_control/seed"),
                      {.method = "POST", .body = nlohmann::json{{"ecpmCaps", caps}}.dump()})
                    .status == 200)
                ++written;
        }
    });
    // Waits up to 30 s for three confirmed batches, so that there is something which must survive.
    for (int i = 0; i < 6000 && written < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The flag is cleared after the kill, so the writer is still sending when the signal falls.
    // SIGKILL cannot be caught, which rules out any orderly closing of the database.
    process.Signal(SIGKILL);
    go = false;
    writer.get();
    ASSERT_GE(written.load(), 3);
    // The database is opened after the child is gone, and with it its locks.
    ASSERT_NE(process.Wait(20000), -1);

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder_.root() / "backend.db").c_str(), &db), SQLITE_OK);
    // Gives the first column of the first row as text, or an empty string when the query fails.
    // The text is copied before the finalize, which makes SQLite's pointer invalid.
    auto single = [&](const char* sql) {
        sqlite3_stmt* statement = nullptr;
        std::string value;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        return value;
    };
    EXPECT_EQ(single("PRAGMA integrity_check"), "ok");
    // Every batch is whole or absent.
    EXPECT_EQ(
        single("SELECT COUNT(*) FROM (SELECT platform, COUNT(*) AS n FROM ecpm_caps WHERE platform != '*' "
               "GROUP BY platform HAVING n != 300)"),
        "0");
    // A confirmed batch must be there. More than were confirmed may be found, since the kill can
    // fall between the commit and its answer. The seed's own row has platform '*' and is left out.
    EXPECT_GE(std::stoi(single("SELECT COUNT(DISTINCT platform) FROM ecpm_caps WHERE platform != '*'")), 3);
    sqlite3_close(db);
}

}  // namespace

namespace {

TEST_F(ExecutableTest, PackagedSeedGivesAccountsAWelcomeGiftAndConfigurationAcrossARestart) {
    auto arguments = Arguments(false);
    arguments[5] = std::string(TIVRA_ASSETS_DIR) + "/backend/seed.json";
    std::ifstream settingsFile(std::string(TIVRA_ASSETS_DIR) + "/backend/settings.json");
    auto settings = nlohmann::json::parse(settingsFile);
    std::string userId;
    std::string password;
    // Both runs use the same data file: the account made in the first has to log in again in the
    // second.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        BackendProcess process(arguments);
        int port = process.Port();
        ASSERT_GT(port, 0);
        if (run == 0) {
            auto created = nlohmann::json::parse(
                Fetch(At(port, "/varnok/auth/CreateId"), {.method = "POST"}).body, nullptr, false);
            userId = created.value("userId", "");
            password = created.value("password", "");
        }
        auto login = nlohmann::json::parse(
            Fetch(At(port, "/varnok/auth/Login"),
                  {.method = "POST",
                   .body = nlohmann::json({{"userId", userId}, {"password", password}}).dump()})
                .body,
            nullptr, false);
        // Stops here on a failed login, because reading the missing access token below would
        // throw.
        ASSERT_EQ(login.value("result", ""), "success");
        auto items = nlohmann::json::parse(
            Fetch(At(port, "/yulen/LoadItems"),
                  {.method = "POST",
                   .headers = {"Authorization: Bearer " + login["accessToken"].get<std::string>(),
                               "userId: " + userId}})
                .body,
            nullptr, false);
        // One entry in both runs: the gift must survive the restart and must not be joined by a
        // second one.
        ASSERT_EQ(items["items"].size(), 1u) << items.dump();
        EXPECT_EQ(items["items"][0]["itemId"], "coin");
        auto config = nlohmann::json::parse(
            Fetch(At(port, "/remoteconfig/getConfig"),
                  {.method = "POST",
                   .body = R"({"platform":"android"})",
                   .headers = {"apikey: " + settings["remoteConfigApiKey"].get<std::string>()}})
                .body,
            nullptr, false);
        ASSERT_EQ(config["data"].size(), 2u) << config.dump();
        EXPECT_EQ(config["data"][0], nlohmann::json({{"name", "interstitialTriggerLevel"}, {"value", "2"}}));
        process.Signal(SIGTERM);
        EXPECT_NE(process.Wait(20000), -1);
    }
    // The test writes no such file itself; the runs leave it beside the data file, under that
    // file's name with ".key" added.
    EXPECT_TRUE(std::filesystem::exists(folder_.root() / "backend.db.key"));
}

}  // namespace
