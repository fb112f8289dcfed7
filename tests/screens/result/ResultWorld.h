#pragma once
// The result, rate and feedback popups on the play page's fixture: the packaged templates
// over the test stand-ins of the same names, the sprite cache with the kit's and the popups'
// art, recorders on analytics, achievements and the device, the install version scripted.
#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analytics/AnalyticsHelper.h"
#include "flow/facades/AchievementHandler.h"
#include "platform/native/NativeInterfaceBase.h"
#include "screens/popups/result/ClearPopupHandler.h"
#include "tests/screens/play/PlayPageFixture.h"

namespace result_test {

using Screens::ClearPopupHandler;

class RecordingAnalytics : public Analytics::IAnalyticsPort {
  public:
    std::vector<std::string> events;  // "name v1,v2"
    void LogEvent(const std::string& name, const std::vector<std::string>& values) override;
    void StartStageEvent(const std::string&, std::int32_t) override {}
    void EndStageEvent(bool, std::int32_t, float, std::int32_t) override {}
};

class RecordingAchievements : public Flow::IAchievementPort {
  public:
    int rateReports = 0;
    std::int32_t ReportRateAchievement() override;
};

// The device as the share sees it: the permission state and the grant's answer scripted,
// the shares kept.
class ScriptedDevice : public TivraPlatform::NativeInterfaceBase {
  public:
    std::int32_t permission = 2;
    std::int32_t grantAnswer = 2;
    int grants = 0;
    struct Share {
        std::string title, message;
        std::shared_ptr<engine::Texture2D> image;
    };
    std::vector<Share> shares;
    float GetAvailableMemoryByMegabytes() override { return 2048.0f; }
    std::int32_t HasPermission(const std::string& permission) override;
    std::int32_t GrantPermission(const std::string& permission, PermissionCallback callback) override;
    std::int32_t ShowShare(const std::string& title, const std::string& message,
                           const engine::Texture2D* texture, ShareCallback callback) override;
};

class ResultWorld : public play_test::PlayPage {
  public:
    explicit ResultWorld(int width = 180, int height = 320);
    ~ResultWorld();

    // Shows "ClearPopup" with the parameter and runs until it has entered (well before the
    // counts start); false when it did not open.
    bool OpenClear(const std::any& param);
    bool OpenClear(std::int32_t score, std::int32_t best, std::int32_t coins);
    ClearPopupHandler* clear() const;
    // Under the top popup (its name or path), inactive ones too.
    engine::GameObject* Node(const std::string& path) const;
    std::string Text(const std::string& path) const;
    bool Active(const std::string& path) const;  // active in the hierarchy
    bool Tap(const std::string& control);        // a button under the top popup, by name
    std::vector<std::string> Open() const { return fixture.OpenPopups(); }

    std::shared_ptr<RecordingAnalytics> analytics;
    std::shared_ptr<RecordingAchievements> achievements;
    std::shared_ptr<ScriptedDevice> device;
};

// The packaged template registered again over a test stand-in of the same name.
void ShipPackaged(const std::string& name);

}  // namespace result_test
