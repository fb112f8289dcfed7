#pragma once
// The ad configuration: which mediation network serves ads, the banner size and the units
// to create, read from the packaged JSON text "adconfig." + the store label; and the
// interstitial zones (where an interstitial may appear and how long after the previous ad),
// packaged per locale and test variant and cached in the preference store.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/AdTypes.h"
#include "platform/config/StoreType.h"
#include "platform/core/BaseInterfaceList.h"

namespace Ads {

class Order {
  public:
    // A missing argument is reported by its assertion and construction goes on; a kind
    // name that does not exist (exact case) throws std::invalid_argument.
    Order(const std::optional<std::string>& network, const std::optional<std::string>& type,
          const std::optional<std::vector<std::string>>& pids, const std::optional<std::string>& key,
          std::string lowKey);

    std::string adNetwork;
    AdType adType = AdType::NONE;
    // Empty or "none": no unit.
    std::string primaryKey;
    std::string lowMemoryKey;
    std::vector<std::string> placementID;
    std::string label;
};

struct InterstitialZone {
    enum class WHEN : std::int32_t { NONE = 0, IN = 1, OUT = 2 };
    std::string Name;
    WHEN When = WHEN::NONE;
    // Minimum seconds since the last ad.
    std::int32_t Interval = 0;

    std::string ToString() const;
    friend bool operator==(const InterstitialZone&, const InterstitialZone&) = default;
};
const char* ToString(InterstitialZone::WHEN when);

// The zone file's shape; the loaders read the array directly.
struct InterstitialZoneList {
    std::vector<InterstitialZone> list;
};

class IZoneUpdater {
  public:
    virtual ~IZoneUpdater() = default;
    virtual std::int32_t UpdateZone() = 0;
};

class ZoneUpdaterList : public TivraPlatform::BaseInterfaceList<IZoneUpdater*> {
  public:
    std::int32_t UpdateZones();
};

// The remote configuration value "promotion".
struct RemotePromotion {
    std::int32_t interstitialTriggerLevel = 0;
    std::int32_t rewardDailyLimit = 0;

    // The record as JSON.
    std::string ToString() const;
    // A missing key reads as 0; nothing for text that is no JSON object of integers.
    static std::optional<RemotePromotion> FromJson(const std::string& json);
};

class Configuration {
  public:
    static constexpr const char* TAG = "Configuration";
    static constexpr std::int32_t ADMANAGER_VERSION = 3;
    static constexpr const char* ZonePrefsKey = "InterstitialZone";
    static constexpr const char* ZoneResourceName = "InterstitialZone";

    // Empty at construction; none when the JSON gave a value that is not text.
    std::optional<std::string> mediation = std::string();
    std::optional<std::string> mediationKey = std::string();
    AdSize bannerSize = AdSize::None;
    std::vector<Order> order;
    std::optional<std::vector<InterstitialZone>> zoneList;

    // The configuration of the running store with its zone list; none (logged) when it is
    // missing or does not load.
    static std::shared_ptr<Configuration> GetConfig();
    static std::shared_ptr<Configuration> GetConfig(TivraPlatform::StoreType store);
    // "adconfig." + the store label.
    static std::string ResourceName(TivraPlatform::StoreType store);

    static std::shared_ptr<Configuration> LoadFromJson(const std::string& json);
    static std::optional<std::vector<InterstitialZone>> LoadZoneListByJson(const std::string& json);

    // The first zone in list order with this exact name and the direction (IN on enter).
    std::optional<InterstitialZone> GetZoneByCondition(const std::string& zone, bool isEnter) const;
    bool IsMatchCondition(const std::string& zoneName, bool isEnter) const;
    // None instead of an empty list.
    std::optional<std::vector<Order>> GetOrdersByFilter(
        AdType typeFilter, const std::optional<std::string>& networkFilter) const;
    std::string Validate() const;
    // The preference "CurrentVersion" (default "1.0.0") against the bundle version.
    bool GetVersionChanged() const;

    static ZoneUpdaterList& ZoneUpdaters();

    // From the cached preference when the app version is unchanged, else from the resources;
    // then the registered updaters run.
    void UpdateZoneList();
    // The zone resources tried, in order.
    static std::vector<std::string> ZoneResourceCandidates();

  private:
    void UpdateZoneListByPrefs();
    void UpdateZoneListByResource();
};

}  // namespace Ads
