#pragma once
// What the account tests share: recording loggers, an in-memory preference store, a
// keystore and an assets folder of the test's own, the back-end state of a new process,
// and the local back-end in process on 127.0.0.1 and a free port.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "backend/VarnokHelper.h"
#include "backend/config/ConfigManager.h"
#include "backend/varnok/Backend.h"
#include "backend/varnok/VarnokConfig.h"
#include "engine/core/Resources.h"
#include "engine/keystore/Keystore.h"
#include "engine/net/WebRequests.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/network/WebRequestHelper.h"
#include "server/AccountServices.h"
#include "server/Backend.h"
#include "tests/platform/LoggedTestWorld.h"
#include "tests/support/FramePump.h"
#include "tests/support/TempFolder.h"
#include "tests/support/http/NetworkFrames.h"

namespace account_tests {

// The key the test back-end checks social proofs with.
inline constexpr const char* ProofKey = "account-test-proof-key";

// Back-end state of a new process (the preference store and the key file stay).
inline void NewProcess() {
    Backend::ConfigManager::ResetForTests();
    Backend::VarnokConfig::ResetForTests();
    Backend::Backend::ResetForTests();
    Backend::VarnokHelper::ResetForTests();
    engine::Keystore::ResetForTests();
    // Forgets what was loaded and found.
    engine::Resources::SetRoot(engine::Resources::root());
}

class AccountTest : public ::testing::Test {
  protected:
    void SetUp() override {
        prefs_ = platform_testing::InstallLoggersAndPrefs(sandbox_);
        engine::Keystore::SetFolder(folder_.root() / "data");
        std::filesystem::create_directories(folder_.root() / "assets");
        engine::Resources::SetRoot(folder_.root() / "assets");
        NewProcess();
        if (startServer_) StartServer();
    }
    void TearDown() override {
        if (backend_) backend_->Stop();
        testing_support::NetworkFramesUntil(pump_, [] { return engine::WebRequests::InFlightCount() == 0; });
        NewProcess();
        engine::Resources::SetRoot({});
        engine::Keystore::SetFolder({});
        engine::PlayerPrefs::Install(nullptr);
    }

    void StartServer() {
        TivraBackend::BackendOptions options;
        options.dataFile = folder_.root() / "backend.db";
        options.settings.requestKey = "62q48qxdthxv7nr3";
        options.settings.socialProofKey = ProofKey;
        options.control = true;  // the tests read what reached the back-end
        options.log = [](const std::string&) {};
        backend_ = std::make_unique<TivraBackend::Backend>(options);
        services_ = TivraBackend::RegisterAccountServices(*backend_);
        ASSERT_TRUE(backend_->Start());
    }
    std::string Origin() const { return backend_ ? backend_->Url("") : std::string("http://127.0.0.1:9"); }

    // The configuration asset as given.
    void WriteAsset(const std::string& text) {
        folder_.Write("assets/wendo.configuration.json", text);
        engine::Resources::SetRoot(engine::Resources::root());
    }
    // A "dev"-targeted asset whose "varnok" section points at the local back-end; `edit`
    // changes the section (or the whole asset through `asset`).
    void WriteVarnokAsset(const std::function<void(nlohmann::ordered_json& section)>& edit = {},
                          const std::function<void(nlohmann::ordered_json& asset)>& asset = {}) {
        nlohmann::ordered_json section = {{"loginUrl", Origin() + "/varnok"},
                                          {"socialUrl", Origin() + "/varnok/social"},
                                          {"timeOutSec", 15}};
        if (edit) edit(section);
        nlohmann::ordered_json whole = {{"TargetEnv", "dev"}, {"configs", {{"dev", {{"varnok", section}}}}}};
        if (asset) asset(whole);
        WriteAsset(whole.dump(2));
    }

    // Runs frames (of `delta` seconds of game time) until the task ends.
    template <typename T>
    T Await(engine::Task<T>& task, double delta = 0.0) {
        bool done = testing_support::NetworkFramesUntil(
            pump_, [&] { return task.IsCompleted(); }, delta);
        EXPECT_TRUE(done) << "the task never ended";
        if (!done) return T{};
        return task.Result();
    }

    std::vector<TivraBackend::RecordedRequest> Requests() const { return backend_->Requests(); }
    std::vector<std::string> Lines(const std::string& text) const {
        return platform_testing::LinesWith(console_, text);
    }

    bool startServer_ = true;
    foundation_doubles::LoggerSandbox sandbox_;
    testing_support::CapturingConsole console_;
    testing_support::FramePump pump_;
    testing_support::TempFolder folder_{"account"};
    engine::MemoryPrefsStore* prefs_ = nullptr;
    std::unique_ptr<TivraBackend::Backend> backend_;
    std::shared_ptr<TivraBackend::AccountServices> services_;
};

// The first recorded value of a header (names ignore case); empty when absent.
inline std::string HeaderOf(const TivraBackend::RecordedRequest& request, const std::string& name,
                            bool* present = nullptr) {
    if (present != nullptr) *present = false;
    for (const auto& [key, value] : request.headers) {
        if (engine::HttpHeaders::NameEquals(key, name)) {
            if (present != nullptr) *present = true;
            return value;
        }
    }
    return {};
}

}  // namespace account_tests
