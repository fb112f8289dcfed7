#pragma once
// The store and gift box popups on the screen fixture: the kit and the module installed,
// the packaged catalogue, purchases and restores answered by script, a video manager whose
// close the test drives (answered once or twice), and one journal of what the popups do to
// the wallet, the preferences, the message bus and the ads, in order.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/AdManager.h"
#include "platform/core/PlatformContext.h"
#include "store/Coffero.h"
#include "tests/support/ScreenFixture.h"

namespace store_test {

// Videos: possible or not, and how a show ends (answered on the next frame, `repeats` times).
class JournalAds final : public Ads::IAdManager {
  public:
    explicit JournalAds(std::vector<std::string>& journal) : journal_(journal) {}
    bool videoReady = true;
    Ads::Video::Result result = Ads::Video::Result::COMPLETE_SHOW;
    int repeats = 1;
    std::vector<std::string> zones;
    int stops = 0;
    bool IsPossibleToShowVideo() override { return videoReady; }
    void Stop() override;
    void ShowVideo(const std::string& zone, Ads::VideoCloseCallback onClose,
                   std::function<void()> onDailyLimitReached) override;

  private:
    std::vector<std::string>& journal_;
};

class StoreWorld {
  public:
    explicit StoreWorld(testing_support::ScreenFixture& fixture);
    ~StoreWorld();

    // Local time of the fake clock (zero offset).
    void SetLocal(int year, int month, int day, int hour = 12, int minute = 0, int second = 0);
    // Shows a test page of that name ("PlayScene" makes the popup tell the play page).
    bool ShowPage(const std::string& name);
    // Opens the popup and runs frames until it is open; false if it did not open.
    bool Open(const std::string& popup, std::any param = {});
    // Opens the popup and runs frames until it has entered (it may still be sliding in).
    bool StartOpening(const std::string& popup, std::any param = {});
    bool IsOpen(const std::string& popup) const;
    // Closes every open popup and waits until none is left.
    void CloseEverything();
    // The object of that name under the open popup (inactive ones too), or null.
    engine::GameObject* Find(const std::string& name) const;
    bool Shown(const std::string& name) const;  // active in the hierarchy
    std::string TextOf(const std::string& name) const;
    // The store's row `index` shown.
    bool RowShown(std::size_t index) const;

    // Every purchase answers this (ok, or failed with a reason).
    void ScriptPurchase(bool ok, Store::Reason reason = Store::Reason::None);
    // Restores answer this, on the frame after they were asked.
    void ScriptRestore(bool ok);
    std::vector<std::string> Lines(const std::string& text) const;
    std::vector<std::string> Logged(const std::string& call) const;  // the store-economy records

    std::int64_t Coins() const;
    void SetCoins(std::int64_t coins);

    testing_support::ScreenFixture& f;
    std::vector<std::string> journal;
    std::vector<std::string> products;
    std::shared_ptr<JournalAds> ads;
    TivraPlatform::PlatformContext context;
    int answers = 0;
    std::any answer;
};

}  // namespace store_test
