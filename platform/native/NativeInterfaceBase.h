#pragma once
// Base of the device implementations behind NativeInterface: every operation has a harmless
// default (the base alerts write "SystemAlert {title} Fail : Not Impl." and never call back,
// memory figures are 1.0e9 for unknown), and an implementation overrides what its device
// can do. Each default runs under the guard.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {
class Texture2D;
}

namespace TivraPlatform {

class NativeInterfaceBase {
  public:
    using AlertCallback = std::function<void(bool positive)>;
    // True when the user canceled the share.
    using ShareCallback = std::function<void(bool canceled)>;
    using PermissionCallback = std::function<void(std::int32_t result)>;
    using PathCallback = std::function<void(const std::string& path)>;
    // Null when no image was picked.
    using TextureCallback = std::function<void(engine::Texture2D* texture)>;

    virtual ~NativeInterfaceBase() = default;

    virtual bool IsMusicPlaying();
    // "KR".
    virtual std::string GetCurrentLocaleID();
    // The engine's application version and identifier.
    virtual std::string GetBundleVersion();
    virtual std::int32_t GetBundleVersionCode();
    virtual std::int32_t GetAndroidAPILevel();
    virtual std::string GetBundleIdentifier();
    // "empty".
    virtual std::string VendorIdentifier();
    virtual std::string AdvertiserIdentifier();
    // (0, 0).
    virtual engine::Vector2 GetContentSize();
    virtual engine::Vector2 GetDeviceSize();
    virtual bool CanOpenURL(const std::string& url);
    virtual std::int32_t OpenURL(const std::string& url);
    virtual std::int32_t OpenStore(const std::string& appid);
    virtual std::int32_t OpenReviewPage(const std::string& appid);
    virtual bool IsCloudAvailable();
    virtual bool SaveUserDataToCloud();
    virtual bool LoadUserDataFromCloud();
    virtual std::int32_t SystemAlert(const std::string& title, const std::string& message,
                                     const std::string& positiveButton, const std::string& negativeButton,
                                     AlertCallback callback);
    virtual std::int32_t ShowAlertWithLinks(const std::string& title, const std::string& message,
                                            const std::string& positiveButton,
                                            const std::vector<std::string>& linkTexts,
                                            const std::vector<std::string>& urls, AlertCallback callback);
    // Opens the URL with the engine's opener.
    virtual std::int32_t ShowWebPage(const std::string& url);
    // Logs that it is not implemented and calls back with no texture.
    virtual std::int32_t ChoosePhotoAlbum(TextureCallback callback);
    virtual bool HasCamera();
    virtual std::int32_t ShowShare(const std::string& title, const std::string& message);
    virtual std::int32_t ShowShare(const std::string& title, const std::string& message,
                                   ShareCallback callback);
    // The texture is borrowed for the call (null allowed).
    virtual std::int32_t ShowShare(const std::string& title, const std::string& message,
                                   const engine::Texture2D* texture, ShareCallback callback);
    virtual std::int32_t TakePhoto(std::int32_t width, std::int32_t height, const std::string& fileName,
                                   PathCallback callback);
    virtual std::int32_t GrantPermission(const std::string& permission, PermissionCallback callback);
    // 0; on Android 2 is granted, 1 requestable.
    virtual std::int32_t HasPermission(const std::string& permission);
    virtual std::int32_t SelectAlbum(std::int32_t width, std::int32_t height, const std::string& fileName,
                                     PathCallback callback);
    virtual std::int32_t ShowAlert(const std::string& title, const std::string& message,
                                   const std::string& positiveButton, AlertCallback callback);
    virtual std::int32_t ShowAlert(const std::string& title, const std::string& message,
                                   const std::string& positiveButton, const std::string& negativeButton,
                                   AlertCallback callback);
    // 999999999 as a float (1.0e9): unknown.
    virtual float GetUsedMemoryByMegabytes();
    virtual float GetRSSMemoryByMegabytes();
    virtual float GetTotalMemoryByMegabytes();
    virtual float GetAvailableMemoryByMegabytes();
    // The engine's screen density.
    virtual float GetScreenDPI();
    // "Unknown".
    virtual std::string GetWebViewVersion();
    virtual std::int32_t SetPreferredMinViewSize(float width, float height);

  protected:
    NativeInterfaceBase() = default;
};

}  // namespace TivraPlatform
