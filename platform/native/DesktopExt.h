#pragma once
// The Linux desktop implementation: locale from LC_ALL or LANG, sizes from the window, memory
// from /proc, a stable device id in the preference store, alerts through an alert presenter
// (an in-game dialog, or scripted replies when headless), shares written to files under the
// data folder, pages and store links through the engine's URL opener. Alerts and shares
// answer inside the game, so they clear the recover point the facade set for them.
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/native/DesktopAlertPresenter.h"
#include "platform/native/NativeInterfaceBase.h"

namespace TivraPlatform {

class DesktopExt final : public NativeInterfaceBase {
  public:
    // Store page of an app id on the web.
    static constexpr const char* StorePageUrl = "https://play.google.com/store/apps/details?id=";

    // Null: a ScriptedAlertPresenter.
    explicit DesktopExt(std::shared_ptr<IDesktopAlertPresenter> presenter = nullptr);

    // The presenter alerts go through (the game's window replaces the scripted one).
    void SetAlertPresenter(std::shared_ptr<IDesktopAlertPresenter> presenter);
    std::shared_ptr<IDesktopAlertPresenter> AlertPresenter() const;
    // Where /proc is read from (tests point it at a folder of fake files).
    void SetProcRoot(std::filesystem::path root);

    using NativeInterfaceBase::ShowAlert;
    using NativeInterfaceBase::ShowShare;

    std::string GetCurrentLocaleID() override;
    std::string VendorIdentifier() override;
    engine::Vector2 GetContentSize() override;
    engine::Vector2 GetDeviceSize() override;
    bool CanOpenURL(const std::string& url) override;
    std::int32_t OpenURL(const std::string& url) override;
    std::int32_t OpenStore(const std::string& appid) override;
    std::int32_t OpenReviewPage(const std::string& appid) override;
    std::int32_t SystemAlert(const std::string& title, const std::string& message,
                             const std::string& positiveButton, const std::string& negativeButton,
                             AlertCallback callback) override;
    std::int32_t ShowAlertWithLinks(const std::string& title, const std::string& message,
                                    const std::string& positiveButton,
                                    const std::vector<std::string>& linkTexts,
                                    const std::vector<std::string>& urls, AlertCallback callback) override;
    bool HasCamera() override;
    std::int32_t ShowShare(const std::string& title, const std::string& message) override;
    std::int32_t ShowShare(const std::string& title, const std::string& message,
                           ShareCallback callback) override;
    std::int32_t ShowShare(const std::string& title, const std::string& message,
                           const engine::Texture2D* texture, ShareCallback callback) override;
    std::int32_t GrantPermission(const std::string& permission, PermissionCallback callback) override;
    std::int32_t HasPermission(const std::string& permission) override;
    std::int32_t ShowAlert(const std::string& title, const std::string& message,
                           const std::string& positiveButton, AlertCallback callback) override;
    std::int32_t ShowAlert(const std::string& title, const std::string& message,
                           const std::string& positiveButton, const std::string& negativeButton,
                           AlertCallback callback) override;
    float GetUsedMemoryByMegabytes() override;
    float GetRSSMemoryByMegabytes() override;
    float GetTotalMemoryByMegabytes() override;
    float GetAvailableMemoryByMegabytes() override;

    // "en_US.UTF-8" gives "US", "de" gives "de"; "C", "POSIX" and nothing give "".
    static std::string LocaleFromEnvironment(const std::string& value);

  private:
    std::int32_t Present(IDesktopAlertPresenter::Alert alert, AlertCallback callback);
    std::int32_t WriteShare(const std::string& title, const std::string& message,
                            const engine::Texture2D* texture, ShareCallback callback);
    float ProcFigure(const char* file, const char* key) const;

    mutable std::mutex mutex_;
    std::shared_ptr<IDesktopAlertPresenter> presenter_;
    std::filesystem::path procRoot_ = "/proc";
};

}  // namespace TivraPlatform
