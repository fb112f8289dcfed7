#pragma once
// The one road from the system to the device: a static facade over one implementation
// derived from NativeInterfaceBase. Every call is guarded: a failure is logged and turned
// into the operation's fixed value (absent text, Fail, -1.0e9, false, (0, 0)); argument
// checks are advisory. Actions that hand the screen to the device record a recover point
// before the implementation is called.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/native/NativeInterfaceBase.h"

namespace TivraPlatform {

class NativeInterface {
  public:
    using AlertCallback = NativeInterfaceBase::AlertCallback;
    using ShareCallback = NativeInterfaceBase::ShareCallback;
    using PermissionCallback = NativeInterfaceBase::PermissionCallback;
    using PathCallback = NativeInterfaceBase::PathCallback;
    using TextureCallback = NativeInterfaceBase::TextureCallback;

    // What the facade needs of the platform facade, which sits above it: recording a recover
    // point (Platform.SetRecoverPoint) and whether the start-up finished. The platform core
    // installs them; with none installed no recover point is recorded.
    struct PlatformHooks {
        std::function<std::int32_t(const std::optional<std::string>& name)> setRecoverPoint;
        std::function<bool()> isInitialized;
    };
    static void SetPlatformHooks(PlatformHooks hooks);
    // Profile.UUID, the device-id fallback; the platform start-up installs it.
    static void SetProfileUUIDProvider(std::function<std::string()> provider);
    static std::string ProfileUUID();

    // Chosen at start-up (the desktop implementation in the game); null puts DummyExt back.
    static void SetImplementation(std::shared_ptr<NativeInterfaceBase> impl);
    static std::shared_ptr<NativeInterfaceBase> Implementation();

    // Queries.
    static bool IsMusicPlaying();
    // Asks the device only while the cached id is empty; absent after a caught failure.
    static std::optional<std::string> GetCurrentLocaleID();
    static std::optional<std::string> GetBundleVersion();
    static std::int32_t GetBundleVersionCode();
    static std::int32_t GetAndroidAPILevel();
    static std::optional<std::string> GetBundleIdentifier();
    static engine::Vector2 GetContentSize();
    static engine::Vector2 GetDeviceSize();
    static bool CanOpenURL(const std::string& url);
    static bool IsCloudAvailable();
    static std::optional<std::string> VendorIdentifier();
    static bool HasCamera();
    static std::int32_t HasPermission(const std::string& permission);
    static float GetUsedMemoryByMegabytes();
    static float GetRSSMemoryByMegabytes();
    static float GetTotalMemoryByMegabytes();
    static float GetAvailableMemoryByMegabytes();
    static std::optional<std::string> GetWebViewVersion();
    // A diagonal of at least 6.0 inches; false off Android without reading any metrics.
    static bool IsTablet();
    // The cached density: read once, kept from the first positive reading.
    static float ScreenDPI();
    // The engine's density, or the metrics' "ydpi" on Android.
    static float GetScreenDPI();

    // Actions (status codes).
    static std::int32_t OpenURL(const std::string& url);
    static std::int32_t OpenReviewPage(const std::string& appid);
    static std::int32_t OpenStore(const std::string& appid);
    // The callback gets true for the positive button.
    static std::int32_t SystemAlert(const std::string& title, const std::string& message,
                                    const std::string& positiveButton, const std::string& negativeButton,
                                    AlertCallback callback);
    static std::int32_t ShowAlertWithLinks(const std::string& title, const std::string& message,
                                           const std::string& positiveButton,
                                           const std::vector<std::string>& linkTexts,
                                           const std::vector<std::string>& urls, AlertCallback callback);
    static std::int32_t ShowWebPage(const std::string& url);
    static std::int32_t ChoosePhotoAlbum(TextureCallback callback);
    static std::int32_t ShowShare(const std::string& title, const std::string& message);
    static std::int32_t ShowShare(const std::string& title, const std::string& message,
                                  ShareCallback callback);
    static std::int32_t ShowShare(const std::string& title, const std::string& message,
                                  const engine::Texture2D* texture, ShareCallback callback);
    static std::int32_t SelectAlbum(std::int32_t width, std::int32_t height, const std::string& fileName,
                                    PathCallback callback);
    static std::int32_t GrantPermission(const std::string& permission, PermissionCallback callback);
    static std::int32_t ShowAlert(const std::string& title, const std::string& message,
                                  const std::string& positiveButton, AlertCallback callback);
    static std::int32_t ShowAlert(const std::string& title, const std::string& message,
                                  const std::string& positiveButton, const std::string& negativeButton,
                                  AlertCallback callback);
    static std::int32_t SetPreferredMinViewSize(float width, float height);

    // Whether the platform finished its start-up (false without the platform core).
    static bool IsPlatformInitialized();
    // Clears the recover point (implementations whose screens answer inside the game, as the
    // desktop's, since no resume follows them).
    static std::int32_t ClearRecoverPoint();

    // Clears the caches; the hooks and the implementation stay (tests).
    static void ResetForTests();

  private:
    static std::int32_t RecordRecoverPoint(const std::string& name);
};

}  // namespace TivraPlatform
