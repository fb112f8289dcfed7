/*
 * Builds a world in which the in-house log sender can be driven by hand and watched from both
 * ends. SetUp starts the back-end, writes the assets that lead to it, and clears the process-wide
 * state, leaving the network off. A test then adds the parts it needs, such as a profile, a sender
 * or a valid server clock, and sends. RunUntil moves everything on by pumping frames while sockets
 * get time to answer. What was started is read from the captured console, what arrived from the
 * back-end's record. TearDown takes back the process-wide settings for the next test.
 */
#pragma once
// The in-house log's world: the local back-end in process (recording on) with the deployment
// assets pointed at it, a frame pump whose fake clock starts at 2024-03-05 07:08:09 UTC, a
// fixed profile and device, the loggers captured, no network until a test says so.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analytics/AnalyticsHelper.h"
#include "analytics/strell/AnalyticsStrellSender.h"
#include "analytics/strell/TallyxLight.h"
#include "backend/VarnokHelper.h"
#include "engine/bridge/JavaBridge.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/Culture.h"
#include "engine/core/Resources.h"
#include "engine/net/WebRequests.h"
#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/tasks/Scheduler.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/config/ConfigurationTable.h"
#include "platform/config/PlatformServiceAddresses.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformContext.h"
#include "platform/native/NativeInterface.h"
#include "platform/native/NativeInterfaceBase.h"
#include "platform/profile/Profile.h"
#include "platform/time/ServerTime.h"
#include "tests/foundation/doubles/FoundationDoubles.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"
#include "tests/support/TempFolder.h"
#include "tests/support/backend/LocalBackend.h"

namespace strell_test {

using TivraModule::DateTime;
using State = TivraModule::TimeUtility::ServerTimeState;

// A device whose answers a test can change while it runs, since each call returns the public field
// as it stands.
class FixedDevice final : public TivraPlatform::NativeInterfaceBase {
  public:
    std::string vendorId = "vendor-1";
    std::string country = "US";
    std::string GetCurrentLocaleID() override { return country; }
    // The same bundle name as in the configuration asset SetUp writes.
    std::string GetBundleIdentifier() override { return "com.korvane.hexmerge"; }
    std::string VendorIdentifier() override { return vendorId; }
};

// 2024-03-05 07:08:09 UTC.
inline engine::UtcTime BuiltAt() {
    // 1709596800 is midnight of that day; 7 hours, 8 minutes and 9 seconds add 25689.
    return engine::UtcTime(std::chrono::seconds(1709622489));
}

// Splits a raw target's query into its pairs as they stand on the wire.
inline std::vector<std::pair<std::string, std::string>> Pairs(const std::string& target) {
    // Order and repeated keys are kept and nothing is decoded. For example "/log?a=1&b&c=" gives a
    // with "1", then b and c, both with an empty value.
    std::vector<std::pair<std::string, std::string>> out;
    const std::size_t question = target.find('?');
    if (question == std::string::npos) return out;
    std::size_t start = question + 1;
    // Runs once more when start equals the size, so an empty last piece, as after a closing "&",
    // still shows up as a pair of empty texts.
    while (start <= target.size()) {
        std::size_t end = target.find('&', start);
        if (end == std::string::npos) end = target.size();
        const std::string piece = target.substr(start, end - start);
        const std::size_t eq = piece.find('=');
        // Splits at the first "=" only, so "k=a=b" has the value "a=b". Without one, the whole
        // piece becomes the key.
        out.emplace_back(piece.substr(0, eq), eq == std::string::npos ? std::string() : piece.substr(eq + 1));
        start = end + 1;
    }
    return out;
}

inline std::string Value(const std::vector<std::pair<std::string, std::string>>& pairs,
                         const std::string& key) {
    // The first match wins. A missing key gives a marker, not an empty text, so it cannot be taken
    // for a key sent with no value.
    for (const auto& [k, v] : pairs)
        if (k == key) return v;
    return "<absent>";
}

class StrellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pump_.clock().SetUtcNow(BuiltAt());
        sandbox_.RecordMainThread();
        TivraModule::TivraLogger::SetEnableLocalLog(true);
        TivraModule::Debugger::SetEnableLocalLog(true);
        engine::PlayerPrefs::Install(std::make_unique<engine::MemoryPrefsStore>());
        engine::ApplicationInfo::ResetForTests();
        engine::Culture::SetDecimalSeparatorForTests(std::nullopt);
        // A fatal failure here ends SetUp, and the test body is then skipped. The back-end has to
        // be up before the services asset is written, since that asset points at it.
        ASSERT_TRUE(backend_.Start());
        assets_.Write("tivraplatform.configuration.json",
                      R"({"bundle":"com.korvane.hexmerge","storeType":"LinuxStandAlone"})");
        WriteServices();
        // Both assets are on disk by now, and the reset that follows drops tables read earlier, so
        // the next read finds these files.
        engine::Resources::SetRoot(assets_.root());
        ResetWorld();
        // Comes after ResetWorld, which resets the native interface as well and could take the
        // device away again.
        TivraPlatform::NativeInterface::SetImplementation(device_);
        engine::ApplicationInfo::SetReachabilityOverride(engine::NetworkReachability::NotReachable);
        // Captured last, so lines written during the set-up do not enter a test's counts.
        console_ = std::make_unique<testing_support::CapturingConsole>();
    }

    void TearDown() override {
        console_.reset();
        sender_.reset();
        engine::WebRequests::AbortAll();
        // Requests are aborted and stalled answers let go before the back-end stops, so it does
        // not shut down with one still held.
        backend_.backend().ReleaseStalled();
        TivraPlatform::NativeInterface::SetImplementation(nullptr);
        // SetUp installs no bridge; this removes one that a test put in.
        engine::JavaBridge::Install(nullptr);
        engine::ApplicationInfo::SetReachabilityOverride(std::nullopt);
        engine::PlayerPrefs::Install(nullptr);
        backend_.Stop();
    }

    static void ResetWorld() {
        // Everything here is process-wide and would otherwise carry over from test to test. The
        // fixture's own members, the saved preferences and the back-end's record are left alone.
        Analytics::AnalyticsHelper::ResetForTests();
        Analytics::TallyxLight::ResetForTests();
        TivraModule::TimeUtility::ServerTime::ResetForTests();
        TivraPlatform::PlatformServiceAddresses::ResetForTests();
        TivraPlatform::ConfigurationTableStore::ResetForTests();
        TivraPlatform::PlatformContext::ResetForTests();
        TivraPlatform::Platform::ResetForTests();
        TivraPlatform::Profile::ResetForTests();
        TivraPlatform::NativeInterface::ResetForTests();
        Backend::VarnokHelper::ResetForTests();
    }

    // The services asset at the back-end, with members of the test's own.
    void WriteServices(const std::vector<std::pair<std::string, std::string>>& extra = {}) {
        backend_.WriteServicesAsset(assets_.root(), extra);
        // Forgets addresses already read, so a test can rewrite the asset in the middle of its run
        // and have it take effect.
        TivraPlatform::PlatformServiceAddresses::ResetForTests();
    }

    // The profile every record test starts from.
    void FixProfile() {
        using TivraPlatform::Platform;
        using TivraPlatform::Profile;
        Profile::SetInstallTime(DateTime(2024, 3, 1, 0, 0, 0));
        Profile::SetInstallVersion("1.4.0");
        // The prefix from the install and the current one differ, so a record that mixes them up
        // is noticed.
        engine::PlayerPrefs::SetString("InstallPrefix", "a");
        Profile::SetPrefix("b");
        Platform::SetTotalPurchaseCount(3);
        Platform::SetTotalPurchaseAmount(12);
        Platform::SetLTV(1.5f);
        // Small enough that default C++ stream formatting would write it as 1e-05, which shows
        // whether a record spells the number out.
        Platform::SetIAARevenue(0.00001f);
        Platform::SetIAARewardRevenue(0.0f);
        Platform::SetIAARewardImp(4);
        // The space makes the query's encoding visible.
        Profile::SetCampaign("summer sale");
        Profile::SetMediaSource("organic");
        // One yes and one no, so two swapped answers cannot pass.
        engine::PlayerPrefs::SetString("TOS_Agreed", "yes");
        engine::PlayerPrefs::SetString("Targeting_Ads_Agreed", "no");
    }

    // Not part of SetUp, so a test can arrange profile, clock and network before the sender
    // exists.
    void MakeSender() { sender_ = std::make_shared<Analytics::AnalyticsStrellSender>(); }
    void StartPlatformContext() {
        context_ = std::make_shared<TivraPlatform::PlatformContext>();
        context_->Initialize();
    }
    void SetReachable(bool reachable) {
        engine::ApplicationInfo::SetReachabilityOverride(
            reachable ? engine::NetworkReachability::ReachableViaLocalAreaNetwork
                      : engine::NetworkReachability::NotReachable);
    }

    // The server clock fetched from the back-end, whose clock reads the device's plus the
    // offset. Frames of no time pass meanwhile, so the offset holds to the tick.
    void MakeClockValid(std::chrono::seconds offset = std::chrono::seconds(0)) {
        // With an offset of 90 seconds, for instance, a device at 07:08:09 meets a server at
        // 07:09:39.
        backend_.clock().Fix(pump_.clock().UtcNow() + offset);
        auto& clock = TivraModule::TimeUtility::ServerTime::Instance();
        // The network stays on afterwards; a test that wants it off again has to say so.
        SetReachable(true);
        // A failure here leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(RunUntil([&] { return clock.State() == State::Valid; }, 0.0));
    }

    // Frames until done, waiting briefly for sockets between them; false after ten real seconds.
    bool RunUntil(const std::function<bool()>& done, double delta = 1.0 / 60.0, int seconds = 10) {
        // Measured on the real clock, not the pump's: sockets need real time, and with a delta of
        // zero the fake clock would never reach a deadline.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        // Asked before the first frame, so a condition that already holds costs none.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            engine::WebRequests::WaitForNetwork(2);
            pump_.Frame(delta);
        }
        return true;
    }
    // Frames (no game time) until no request is in flight.
    bool Settle() {
        // Waits only for requests already started; one that is due after some game time does not
        // come out here, since no game time passes.
        return RunUntil([] { return engine::WebRequests::InFlightCount() == 0; }, 0.0);
    }

    std::vector<std::string> LogTargets() const {
        std::vector<std::string> out;
        // In the order of arrival, as they stood on the wire, ready for Pairs.
        for (const auto& r : backend_.Requests("/log")) out.push_back(r.target);
        return out;
    }
    std::size_t LinesWith(const std::string& text) const {
        std::size_t n = 0;
        // Counts lines, so a text that occurs twice in one line counts once.
        for (const auto& line : console_->Messages())
            if (line.find(text) != std::string::npos) ++n;
        return n;
    }
    // The URLs of the requests started, in the order they started (arrival order may differ).
    std::vector<std::string> StartedUrls(
        const std::string& prefix = "AnalyticsStrellSender.SendLog::url: ") const {
        std::vector<std::string> out;
        for (const auto& line : console_->Messages()) {
            const std::size_t at = line.find(prefix);
            // Takes the rest of the line after the prefix, so the URL has to be the last thing in
            // it.
            if (at != std::string::npos) out.push_back(line.substr(at + prefix.size()));
        }
        return out;
    }
    // Counts sends that were begun, whether or not the back-end has recorded them yet.
    std::size_t Started() const { return LinesWith("AnalyticsStrellSender.SendLog::url: "); }

    std::int32_t Send(const std::string& name, std::vector<std::pair<std::string, std::string>> params = {}) {
        Analytics::EventParameters p;
        // Every value goes in as text; a test that needs a number or a flag has to build its
        // parameters itself.
        for (auto& [k, v] : params) p.Add(k, Analytics::AnalyticsValue(v));
        // Needs MakeSender first, as the pointer is empty until then.
        return sender_->SendLog(name, p);
    }

    // Declared first and so destroyed last, after the members below that run on its frames.
    testing_support::FramePump pump_;
    foundation_doubles::LoggerSandbox sandbox_;
    testing_support::LocalBackend backend_;
    testing_support::TempFolder assets_{"strell-assets"};
    std::shared_ptr<FixedDevice> device_ = std::make_shared<FixedDevice>();
    std::shared_ptr<TivraPlatform::PlatformContext> context_;
    std::shared_ptr<Analytics::AnalyticsStrellSender> sender_;
    std::unique_ptr<testing_support::CapturingConsole> console_;
};

}  // namespace strell_test
