#pragma once
// What the cloud-save tests share: the account fixture with the cloud-save and cross-app
// client state of a new process, an asset whose "mirrane" and "quibel" sections point at
// the local back-end (1 s time-out), and a seeded account whose session the device holds.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "backend/mirrane/MirraneBackend.h"
#include "backend/mirrane/MirraneConfig.h"
#include "backend/quibel/QuibelBackend.h"
#include "backend/quibel/QuibelConfig.h"
#include "tests/backend/AccountTestFixture.h"

namespace mirrane_tests {

inline void NewCloudProcess() {
    TivraPlatform::Mirrane::MirraneConfig::ResetForTests();
    TivraPlatform::Mirrane::Backend::ResetForTests();
    TivraPlatform::Quibel::QuibelConfig::ResetForTests();
    TivraPlatform::Quibel::Backend::ResetForTests();
}

class MirraneTest : public account_tests::AccountTest {
  protected:
    void SetUp() override {
        NewCloudProcess();
        AccountTest::SetUp();
    }
    void TearDown() override {
        AccountTest::TearDown();
        NewCloudProcess();
    }

    // A "dev"-targeted asset with the cloud-save and cross-app sections; `edit` changes the
    // cloud-save section, `asset` the whole asset.
    void WriteCloudAsset(const std::function<void(nlohmann::ordered_json& section)>& edit = {},
                         const std::function<void(nlohmann::ordered_json& asset)>& asset = {}) {
        nlohmann::ordered_json mirrane = {
            {"url", Origin() + "/mirrane"}, {"timeOutSec", 1}, {"useAnonymousSync", false}};
        if (edit) edit(mirrane);
        nlohmann::ordered_json whole = {
            {"TargetEnv", "dev"},
            {"configs",
             {{"dev",
               {{"mirrane", mirrane}, {"quibel", {{"url", Origin() + "/quibel"}, {"timeOutSec", 1}}}}}}}};
        if (asset) asset(whole);
        WriteAsset(whole.dump(2));
    }

    // A live account on the back-end whose id and token the session holds.
    void LogIn(const std::string& userId = "u-1", const std::string& token = "t-1") {
        backend_->Seed(
            {{"accounts", {{{"userId", userId}, {"password", "p-" + userId}, {"accessToken", token}}}}});
        Backend::VarnokHelper::SetUserId(userId);
        Backend::VarnokHelper::SetAccessToken(token);
        Backend::VarnokHelper::SetCurrentState(Backend::LoginState::Connected);
    }
};

}  // namespace mirrane_tests
