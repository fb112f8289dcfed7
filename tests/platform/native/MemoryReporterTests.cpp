/*
 * Checks how MemoryReporter registers one listener with the Android application and how it logs
 * the memory warnings that arrive through it. The Java side is a fake: StartReporting hands a
 * proxy to SetListener, and the test then calls that proxy as the system would. The running state
 * is shared by the whole process, so the tests rely on the base fixture to reset it.
 */
#include "tests/platform/native/NativeTestSupport.h"

namespace {

using engine::FakeJavaSide;
using engine::JavaArgs;
using engine::JavaHandle;
using engine::JavaValue;
using native_testing::NativeTest;
using TivraPlatform::MemoryReporter;

class MemoryReporterTest : public NativeTest {
  protected:
    void SetUp() override {
        NativeTest::SetUp();
        // Set after the base SetUp, which resets MemoryReporter. The 3800 returns as the total in
        // the logged lines.
        MemoryReporter::SetTotalMemoryProvider([] { return 3800; });
        fake_->Script(FakeJavaSide::kActivityClass, "getApplication",
                      [](FakeJavaSide& side, JavaHandle, const JavaArgs&) {
                          return JavaValue(side.NewObject("android.app.Application"));
                      });
    }
};

TEST_F(MemoryReporterTest, StartsOnceAndWarnsOnTheSecondStart) {
    EXPECT_EQ(MemoryReporter::StartReporting(), TivraModule::TivraConstants::Success);
    EXPECT_EQ(MemoryReporter::StartReporting(), TivraModule::TivraConstants::Success);
    EXPECT_EQ(fake_->CountCalls("android.app.Application", "SetListener"), 1u);
    EXPECT_EQ(fake_->ProxyCount(MemoryReporter::InterfaceName), 1u);
    EXPECT_TRUE(console_->Contains(engine::LogType::Warning, "MemoryReporter already running..."));
    auto registered = fake_->CallsTo("android.app.Application", "SetListener");
    // The proxy handed over must be the very one that was created, or the callbacks would never
    // arrive.
    EXPECT_EQ(registered[0].args, JavaArgs{fake_->LastProxy(MemoryReporter::InterfaceName)});
}

TEST_F(MemoryReporterTest, AFailedRegistrationCanBeTriedAgain) {
    fake_->ScriptThrow("android.app.Application", "SetListener", "no application");
    EXPECT_EQ(MemoryReporter::StartReporting(), TivraModule::TivraConstants::Fail);
    EXPECT_FALSE(MemoryReporter::IsRunning());
    // This replaces the scripted exception, so the second start gets through. It can do so because
    // a failed start leaves the reporter not running.
    fake_->Script("android.app.Application", "SetListener", JavaValue());
    EXPECT_EQ(MemoryReporter::StartReporting(), TivraModule::TivraConstants::Success);
    EXPECT_TRUE(MemoryReporter::IsRunning());
}

TEST_F(MemoryReporterTest, TrimMemoryWritesOneLineInItsFormat) {
    MemoryReporter::StartReporting();
    fake_->InvokeProxyOnThread(fake_->LastProxy(MemoryReporter::InterfaceName), "onTrimMemory", {15, "512"});
    EXPECT_TRUE(Logged("MemoryReporter.OnTrimMemory(15) : 512/3800mb"));
    // Bad arguments are reported but do not stop the call: both messages appear, and the line is
    // still written with the empty amount, as ": /3800mb".
    MemoryReporter::onTrimMemory(-1, "");
    EXPECT_TRUE(Logged("MemoryReporter.onTrimMemory level instance is less than 0"));
    EXPECT_TRUE(Logged("MemoryReporter.onTrimMemory pss instance is null or empty"));
    EXPECT_TRUE(Logged("MemoryReporter.OnTrimMemory(-1) : /3800mb"));
}

}  // namespace
