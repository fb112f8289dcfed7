// Shared test main: every test process gets its own data home and a fixed zone,
// so no test reads or writes the real user's files.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <string>

#include "engine/core/Console.h"
#include "engine/core/TestResets.h"

namespace {

class TempHomeEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        char pattern[] = "/tmp/tivra-test-XXXXXX";
        char* dir = mkdtemp(pattern);
        if (dir != nullptr) {
            root_ = dir;
            setenv("XDG_DATA_HOME", dir, 1);
        }
        setenv("TZ", "UTC", 1);
        tzset();
        engine::Console::SetEchoToStderr(getenv("TIVRA_TEST_ECHO") != nullptr);
    }
    void TearDown() override {
        if (!root_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(root_, ec);
        }
    }

  private:
    std::string root_;
};

// Each case sees its own data-failure lines, also when a whole executable runs in one process.
class FreshDataFailures : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { engine::Console::ForgetDataFailures(); }
};

// After every case (its fixture already gone) every module's process-wide state is put back,
// so a whole executable run in one process, in any order, runs each case as ctest does alone.
class ResetAfterEachCase : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override { engine::TestResets::RunAll(); }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new TempHomeEnvironment());
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshDataFailures());
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetAfterEachCase());
    return RUN_ALL_TESTS();
}
