#pragma once
// What the foundation needs of the platform core: the user profile's flags (local logging,
// developer cheats), the device's vendor identifier and the stored install time. The
// platform installs its own implementation; until then a default keeps them in memory.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace TivraModule {

class IPlatformServices {
  public:
    virtual ~IPlatformServices() = default;
    // The user-level bitfield has LOG_LOCAL.
    virtual bool IsLogLocal() = 0;
    // The user-level bitfield has ENABLE_CHEAT.
    virtual bool IsEnableCheat() = 0;
    // The device's vendor identifier, read once and cached; "" when unknown, never absent.
    virtual std::string VID() = 0;
    // The text under the preference key "installed" ("yyyy-MM-dd HH:mm:ss", UTC), absent
    // until the platform has written it.
    virtual std::optional<std::string> InstallTime() = 0;
};

// The user-level bits the foundation reads.
struct UserLevelFlags {
    static constexpr std::int32_t ENABLE_CHEAT = 134217728;  // bit 27
    static constexpr std::int32_t LOG_LOCAL = 536870912;     // bit 29
};

// Caches the vendor identifier: asks the source once; nothing or "" logs the warning
// "Profile.VID not found" and caches "". Safe on any thread.
class VendorIdCache {
  public:
    using Source = std::function<std::optional<std::string>()>;
    explicit VendorIdCache(Source source) : source_(std::move(source)) {}
    std::string Get();

  private:
    Source source_;
    std::once_flag once_;
    std::string value_;
};

// The default: a user level held in memory, the vendor id from a settable source (the
// device bridge; none by default) and the install time from the preference store.
class DefaultPlatformServices : public IPlatformServices {
  public:
    explicit DefaultPlatformServices(VendorIdCache::Source vendorIdSource = nullptr);
    // Stores the bitfield, then sets both loggers' local-log switch to IsLogLocal().
    void SetUserLv(std::int32_t userLv);
    std::int32_t UserLv() const { return userLv_.load(); }

    bool IsLogLocal() override;
    bool IsEnableCheat() override;
    std::string VID() override;
    std::optional<std::string> InstallTime() override;

  private:
    std::atomic<std::int32_t> userLv_{0};
    VendorIdCache vid_;
};

class PlatformServices {
  public:
    static constexpr const char* InstalledKey = "installed";

    // Null puts a fresh default back.
    static void Install(std::shared_ptr<IPlatformServices> services);
    static std::shared_ptr<IPlatformServices> Current();

    // What the profile does after storing a new user level: both loggers take its
    // local-log flag.
    static void ApplyUserLv(std::int32_t userLv);

    static bool IsLogLocal() { return Current()->IsLogLocal(); }
    static bool IsEnableCheat() { return Current()->IsEnableCheat(); }
    static std::string VID() { return Current()->VID(); }
    static std::optional<std::string> InstallTime() { return Current()->InstallTime(); }
};

}  // namespace TivraModule
