#pragma once
// The developer tools on the screen fixture: the packaged templates, the pool, a fresh
// profile and tools, keys and touches queued for the next frame.
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "platform/profile/Profile.h"
#include "presentation/pool/PoolManager.h"
#include "tests/support/ScreenFixture.h"
#include "tools/devtools/DeveloperTools.h"

namespace devtools_test {

class DevToolsTest : public ::testing::Test {
  protected:
    DevToolsTest() {
        TivraPlatform::Profile::ResetForTests();
        Tools::DeveloperTools::ResetForTests();
        Tools::DeveloperTools::RegisterTemplateTypes();
        engine::Time::SetTimeScale(1.0);
        // The local-log bit keeps the console on, so tests can read the tools' lines.
        TivraPlatform::Profile::SetUserLv(kLevel);
    }
    ~DevToolsTest() override {
        for (auto* manager : engine::FindObjectsOfType<TivraModule::PoolManager>(true))
            engine::DestroyImmediate(manager->gameObject());
        engine::Time::SetTimeScale(1.0);
    }

    // Sets the user level (with or without the developer-cheat bit) as the profile does.
    static constexpr std::int32_t kLevel = 1024 | TivraPlatform::Profile::LOG_LOCAL;
    static void SetUserLv(bool cheat) {
        TivraPlatform::Profile::SetUserLv(cheat ? (kLevel | TivraPlatform::Profile::ENABLE_CHEAT) : kLevel);
    }
    // One frame after the key changes.
    void Keys(const std::vector<std::pair<engine::KeyCode, bool>>& changes, double delta = 1.0 / 60.0) {
        for (auto [key, down] : changes) engine::Input::QueueKey(key, down);
        fixture.pump().Frame(delta);
    }

    testing_support::ScreenFixture fixture;
};

}  // namespace devtools_test
