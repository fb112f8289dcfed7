#pragma once
// The ad manager as the puzzle asks it: whether one exists and shows a banner, whether a
// rewarded video can be shown, the banner's height. A static facade over the installed
// manager; with none installed there is no banner, no video and a height of 0.
#include <cstdint>
#include <memory>

namespace Ads {

class IBanner {
  public:
    virtual ~IBanner() = default;
    virtual bool IsVisible() const = 0;
};

// What the ads subsystem installs; every answer defaults to "nothing there".
class IAdManager {
  public:
    virtual ~IAdManager() = default;
    virtual bool Running() const { return false; }
    virtual IBanner* BannerInst() const { return nullptr; }
    virtual bool IsPossibleToShowVideo() { return false; }
    virtual std::int32_t GetBannerHeightInPixel() { return 0; }
};

// A manager answered by plain fields, for tests and tools.
class ScriptedAdManager : public IAdManager {
  public:
    bool running = false;
    bool videoReady = false;
    bool bannerVisible = false;
    bool hasBanner = false;
    std::int32_t bannerHeight = 0;
    std::int32_t videoChecks = 0;  // IsPossibleToShowVideo calls

    bool Running() const override { return running; }
    IBanner* BannerInst() const override { return hasBanner ? &banner_ : nullptr; }
    bool IsPossibleToShowVideo() override {
        ++videoChecks;
        return videoReady;
    }
    std::int32_t GetBannerHeightInPixel() override { return bannerHeight; }

  private:
    class Banner : public IBanner {
      public:
        explicit Banner(const ScriptedAdManager& owner) : owner_(owner) {}
        bool IsVisible() const override { return owner_.bannerVisible; }

      private:
        const ScriptedAdManager& owner_;
    };
    mutable Banner banner_{*this};
};

class AdManager {
  public:
    // The installed manager, or null (so no banner).
    static IAdManager* Instance();
    static bool IsPossibleToShowVideo();
    static std::int32_t GetBannerHeightInPixel();
    // A banner takes screen space: a running manager with a visible banner.
    static bool HasVisibleBanner();

    // Null removes the manager.
    static void Install(std::shared_ptr<IAdManager> manager);
    static void ResetForTests() { Install(nullptr); }
};

}  // namespace Ads
