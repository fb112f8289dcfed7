#pragma once
// The Android implementation: each override reaches the device through engine::JavaBridge
// (the native extension class, its web-view checker, Android SDK classes and the current
// activity). Later answers come back through one persistent NativeInterfaceManager listener
// that routes each answer to whichever callback is pending; the pending slots are guarded,
// since the Android layer reports on its own thread. State is process-wide (one device).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/config/StoreType.h"
#include "platform/native/NativeInterfaceBase.h"

namespace TivraPlatform {

class AndroidExt final : public NativeInterfaceBase {
  public:
    static constexpr const char* ExtensionClass = "com.korvane.korvaneext.korvaneext";
    static constexpr const char* WebViewCheckerClass = "com.korvane.korvaneext.WebViewChecker";

    AndroidExt() = default;

    using NativeInterfaceBase::ShowAlert;
    using NativeInterfaceBase::ShowShare;

    std::string GetCurrentLocaleID() override;
    std::int32_t GetBundleVersionCode() override;
    std::int32_t GetAndroidAPILevel() override;
    std::string VendorIdentifier() override;
    engine::Vector2 GetContentSize() override;
    engine::Vector2 GetDeviceSize() override;
    bool CanOpenURL(const std::string& url) override;
    std::int32_t OpenURL(const std::string& url) override;
    std::int32_t OpenStore(const std::string& appid) override;
    std::int32_t OpenReviewPage(const std::string& appid) override;
    bool IsCloudAvailable() override;
    std::int32_t SystemAlert(const std::string& title, const std::string& message,
                             const std::string& positiveButton, const std::string& negativeButton,
                             AlertCallback callback) override;
    std::int32_t ShowAlertWithLinks(const std::string& title, const std::string& message,
                                    const std::string& positiveButton,
                                    const std::vector<std::string>& linkTexts,
                                    const std::vector<std::string>& urls, AlertCallback callback) override;
    std::int32_t ShowWebPage(const std::string& url) override;
    std::int32_t ChoosePhotoAlbum(TextureCallback callback) override;
    bool HasCamera() override;
    std::int32_t ShowShare(const std::string& title, const std::string& message) override;
    std::int32_t ShowShare(const std::string& title, const std::string& message,
                           ShareCallback callback) override;
    std::int32_t ShowShare(const std::string& title, const std::string& message,
                           const engine::Texture2D* texture, ShareCallback callback) override;
    std::int32_t GrantPermission(const std::string& permission, PermissionCallback callback) override;
    std::int32_t HasPermission(const std::string& permission) override;
    std::int32_t SelectAlbum(std::int32_t width, std::int32_t height, const std::string& fileName,
                             PathCallback callback) override;
    std::int32_t ShowAlert(const std::string& title, const std::string& message,
                           const std::string& positiveButton, AlertCallback callback) override;
    std::int32_t ShowAlert(const std::string& title, const std::string& message,
                           const std::string& positiveButton, const std::string& negativeButton,
                           AlertCallback callback) override;
    float GetUsedMemoryByMegabytes() override;
    float GetRSSMemoryByMegabytes() override;
    float GetTotalMemoryByMegabytes() override;
    float GetAvailableMemoryByMegabytes() override;
    std::string GetWebViewVersion() override;

    // Static operations beside the base's. The advertising id has its own name so that
    // through the base AdvertiserIdentifier stays "empty".
    // The advertising id, or "empty" after a failure (logged as a warning).
    static std::string GetAdvertiserIdentifier();
    // The stored device id (see DeviceId).
    static std::string StaticAdvertiserIdentifier();
    static bool IsValidAdvertisingId(const std::string& id);
    static bool HasSystemFeature(const std::string& feature);
    static std::int32_t GetMediaVolume();
    static std::int32_t SetMediaVolume(std::int32_t volume);
    static std::int32_t MakePlusOneButton(const std::string& url, const std::string& annotation,
                                          std::int32_t size, std::int32_t x, std::int32_t y);
    static std::int32_t RemovePlusOneButton();
    static void SetKorvaneext();

    // Where the answers of the Android layer land (the listener's handlers).
    static void alertButtonClickedEvent(const std::string& text);
    static void alertButtonCanceledEvent();
    static void shareClosedEvent(bool isCanceled);
    static void OnPermissionGranted(std::int32_t granted);
    static void selectAlbumSucceededEvent(const std::string& filePath);
    static void selectAlbumCanceledEvent();
    static void takePhotoSucceededEvent(const std::string& filePath);
    static void takePhotoCanceledEvent();

    // The store the build is for; the configuration table's by default (tests replace it).
    static void SetStoreTypeProvider(std::function<StoreType()> provider);
    // Forgets the handles, the cached locale and the pending callbacks (tests).
    static void ResetForTests();
};

// The default display's metrics, read once through the bridge; all 0 off Android.
class DisplayMetricsAndroid {
  public:
    static float Density();
    static std::int32_t DensityDPI();
    static std::int32_t HeightPixels();
    static std::int32_t WidthPixels();
    static float ScaledDensity();
    static float XDPI();
    static float YDPI();
    static void ResetForTests();
};

}  // namespace TivraPlatform
