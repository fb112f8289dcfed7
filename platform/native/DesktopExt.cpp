/*
 * Serves the platform calls on a desktop with the environment, the application layer, plain files
 * and the Linux proc tree. The public calls mostly wrap their work in GuardRun and hand it a
 * fallback, so helpers such as WriteShare and ProcFigure report trouble by throwing. Alerts go
 * through one replaceable presenter, shares end up as files, and both clear the recover point
 * before running the caller's callback. The mutex covers just the presenter and the proc root, and
 * is released before either is used.
 */
#include "platform/native/DesktopExt.h"

#include <cstdlib>
#include <fstream>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/Console.h"
#include "engine/core/Screen.h"
#include "engine/render/Texture2D.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "platform/native/DeviceId.h"
#include "platform/native/NativeInterface.h"

namespace TivraPlatform {
namespace {

using TivraModule::GuardRun;
using TivraModule::TivraConstants;
using TivraModule::TivraException;
constexpr auto kStyle = TivraModule::GuardStyle::ProfiledPlatform;
// The proc files give their sizes in kB, so one division yields megabytes.
constexpr float kKilobytesPerMegabyte = 1024.0f;

// getenv returns null for an unset variable, and a std::string must not be built from null; unset
// and empty therefore look the same to callers.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// Runs a caller's callback under its own guard name, apart from the operation that triggered it.
// An empty std::function is skipped, since calling one throws.
template <typename F, typename... Args>
void RunCallback(const char* name, const F& callback, Args&&... args) {
    GuardRun(kStyle, name, [&] {
        if (callback) callback(std::forward<Args>(args)...);
    });
}

// Written under a temporary name and renamed, so a reader never sees half a file.
void WriteFileAtomically(const std::filesystem::path& path, const std::string& content) {
    std::filesystem::create_directories(path.parent_path());
    // The temporary file sits beside the target, which keeps the rename within one file system.
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    {
        // The inner scope closes the stream before the rename. The flush comes before the check
        // because buffered output could otherwise fail unnoticed in the destructor.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << content;
        out.flush();
        if (!out) throw TivraException("DesktopExt: writing " + temporary.string() + " failed");
    }
    std::filesystem::rename(temporary, path);
}

}  // namespace

// A null presenter is replaced by a scripted one here and in SetAlertPresenter, so presenter_ is
// never null and Present can use it unchecked.
DesktopExt::DesktopExt(std::shared_ptr<IDesktopAlertPresenter> presenter)
    : presenter_(presenter ? std::move(presenter) : std::make_shared<ScriptedAlertPresenter>()) {}

void DesktopExt::SetAlertPresenter(std::shared_ptr<IDesktopAlertPresenter> presenter) {
    std::lock_guard lock(mutex_);
    presenter_ = presenter ? std::move(presenter) : std::make_shared<ScriptedAlertPresenter>();
}

// Returns a shared copy, which keeps the presenter alive for its user even if another one is
// installed meanwhile.
std::shared_ptr<IDesktopAlertPresenter> DesktopExt::AlertPresenter() const {
    std::lock_guard lock(mutex_);
    return presenter_;
}

void DesktopExt::SetProcRoot(std::filesystem::path root) {
    std::lock_guard lock(mutex_);
    procRoot_ = std::move(root);
}

// Cuts the encoding and modifier, then prefers the country: "ko_KR.UTF-8" becomes "ko_KR", then
// "KR". Without a country the language is returned, so "de" stays "de" and "ko_" gives "ko".
// "C.UTF-8" is cut to "C" and, like "POSIX" or an empty value, gives an empty string, which tells
// the caller to look elsewhere.
std::string DesktopExt::LocaleFromEnvironment(const std::string& value) {
    std::string name = value.substr(0, value.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return "";
    std::size_t underscore = name.find('_');
    if (underscore == std::string::npos) return name;
    std::string country = name.substr(underscore + 1);
    return country.empty() ? name.substr(0, underscore) : country;
}

std::string DesktopExt::GetCurrentLocaleID() {
    return GuardRun(kStyle, "GetCurrentLocaleID", std::string(), [] {
        // LC_ALL overrides LANG, as for every other program on the desktop.
        std::string locale = LocaleFromEnvironment(Env("LC_ALL"));
        // LANG is also consulted when LC_ALL is set but names no place, such as "C"; if neither
        // helps, the answer is "KR".
        if (locale.empty()) locale = LocaleFromEnvironment(Env("LANG"));
        return locale.empty() ? std::string("KR") : locale;
    });
}

std::string DesktopExt::VendorIdentifier() {
    return GuardRun(kStyle, "VendorIdentifier", std::string(), [] {
        // The desktop supplies no advertising id of its own, hence the fixed "empty"; callers get
        // the MD5 hex of the resulting id, not the id itself.
        std::string id = DeviceId::StaticAdvertiserIdentifier([] { return std::string("empty"); });
        return DeviceId::Md5Hex(id);
    });
}

engine::Vector2 DesktopExt::GetContentSize() {
    return GuardRun(kStyle, "GetContentSize", engine::Vector2{0, 0}, [] {
        return engine::Vector2{static_cast<float>(engine::Screen::width()),
                               static_cast<float>(engine::Screen::height())};
    });
}

engine::Vector2 DesktopExt::GetDeviceSize() {
    return GetContentSize();
}

bool DesktopExt::CanOpenURL(const std::string& url) {
    return GuardRun(kStyle, "CanOpenURL", false, [&] { return engine::ApplicationInfo::IsUrlAllowed(url); });
}

std::int32_t DesktopExt::OpenURL(const std::string& url) {
    return GuardRun(kStyle, "OpenURL", TivraConstants::Fail, [&] {
        return engine::ApplicationInfo::OpenURL(url) ? TivraConstants::Success : TivraConstants::Fail;
    });
}

std::int32_t DesktopExt::OpenStore(const std::string& appid) {
    return OpenURL(StorePageUrl + appid);
}

std::int32_t DesktopExt::OpenReviewPage(const std::string& appid) {
    return OpenStore(appid);
}

// Success means the alert was handed over, not that it was answered. The answer may arrive before
// this returns, as with the scripted presenter, or later, so the lambda owns the callback.
std::int32_t DesktopExt::Present(IDesktopAlertPresenter::Alert alert, AlertCallback callback) {
    auto presenter = AlertPresenter();
    presenter->Present(alert, [callback = std::move(callback)](IDesktopAlertPresenter::Reply reply) {
        // The desktop does not pause for its dialog, so no resume would clear the point.
        NativeInterface::ClearRecoverPoint();
        // Negative and Cancel both reach the callback as false.
        RunCallback("DesktopExt.Alert", callback, reply == IDesktopAlertPresenter::Reply::Positive);
    });
    return TivraConstants::Success;
}

std::int32_t DesktopExt::SystemAlert(const std::string& title, const std::string& message,
                                     const std::string& positiveButton, const std::string& negativeButton,
                                     AlertCallback callback) {
    return GuardRun(kStyle, "SystemAlert", TivraConstants::Fail, [&] {
        return Present({title, message, positiveButton, negativeButton, {}, {}}, std::move(callback));
    });
}

std::int32_t DesktopExt::ShowAlertWithLinks(const std::string& title, const std::string& message,
                                            const std::string& positiveButton,
                                            const std::vector<std::string>& linkTexts,
                                            const std::vector<std::string>& urls, AlertCallback callback) {
    return GuardRun(kStyle, "ShowAlertWithLinks", TivraConstants::Fail, [&] {
        // The empty negative button asks for a one-button alert.
        return Present({title, message, positiveButton, "", linkTexts, urls}, std::move(callback));
    });
}

std::int32_t DesktopExt::ShowAlert(const std::string& title, const std::string& message,
                                   const std::string& positiveButton, AlertCallback callback) {
    return ShowAlert(title, message, positiveButton, std::string(), std::move(callback));
}

std::int32_t DesktopExt::ShowAlert(const std::string& title, const std::string& message,
                                   const std::string& positiveButton, const std::string& negativeButton,
                                   AlertCallback callback) {
    return GuardRun(kStyle, "ShowAlert", TivraConstants::Fail, [&] {
        return Present({title, message, positiveButton, negativeButton, {}, {}}, std::move(callback));
    });
}

bool DesktopExt::HasCamera() {
    return GuardRun(kStyle, "HasCamera", [] { return false; });
}

// The text is written first, then the image if there is a texture. A failed write throws, so the
// callback runs only once everything is on disk.
std::int32_t DesktopExt::WriteShare(const std::string& title, const std::string& message,
                                    const engine::Texture2D* texture, ShareCallback callback) {
    std::filesystem::path folder = engine::ApplicationInfo::persistentDataPath() / "share";
    std::filesystem::path text = folder / "share.txt";
    WriteFileAtomically(text, title + "\n" + message + "\n");
    engine::Console::Log("DesktopExt.ShowShare wrote " + text.string());
    if (texture) {
        std::filesystem::path image = folder / "shot.png";
        if (!texture->SavePNG(image.string()))
            throw TivraException("DesktopExt: writing " + image.string() + " failed");
        engine::Console::Log("DesktopExt.ShowShare wrote " + image.string());
    }
    // Cleared before the callback, so that a recover point set by the callback itself survives.
    NativeInterface::ClearRecoverPoint();
    RunCallback("DesktopExt.ShowShare", callback, false);
    return TivraConstants::Success;
}

std::int32_t DesktopExt::ShowShare(const std::string& title, const std::string& message) {
    return GuardRun(kStyle, "ShowShare", TivraConstants::Fail,
                    [&] { return WriteShare(title, message, nullptr, nullptr); });
}

std::int32_t DesktopExt::ShowShare(const std::string& title, const std::string& message,
                                   ShareCallback callback) {
    return GuardRun(kStyle, "ShowShare", TivraConstants::Fail,
                    [&] { return WriteShare(title, message, nullptr, std::move(callback)); });
}

std::int32_t DesktopExt::ShowShare(const std::string& title, const std::string& message,
                                   const engine::Texture2D* texture, ShareCallback callback) {
    return GuardRun(kStyle, "ShowShare", TivraConstants::Fail,
                    [&] { return WriteShare(title, message, texture, std::move(callback)); });
}

std::int32_t DesktopExt::GrantPermission(const std::string&, PermissionCallback callback) {
    return GuardRun(kStyle, "GrantPermission", TivraConstants::Fail, [&] {
        // Answers at once, before returning, with the same granted value that HasPermission
        // reports; the permission's name plays no part.
        RunCallback("DesktopExt.GrantPermission", callback, std::int32_t{2});
        return TivraConstants::Success;
    });
}

std::int32_t DesktopExt::HasPermission(const std::string&) {
    // A desktop program needs no runtime permission: granted.
    return GuardRun(kStyle, "HasPermission", TivraConstants::Fail, [] { return std::int32_t{2}; });
}

// Finds the line starting with the key and converts its number. "MemTotal:       16384000 kB"
// gives 16384000 / 1024 = 16000. A missing file, key or number throws.
float DesktopExt::ProcFigure(const char* file, const char* key) const {
    std::filesystem::path path;
    {
        // The lock covers only the path, not the file reading.
        std::lock_guard lock(mutex_);
        path = procRoot_ / file;
    }
    std::ifstream in(path);
    if (!in) throw TivraException("DesktopExt: cannot read " + path.string());
    std::string line;
    // The colon makes the match exact: "Pss" alone would also fit lines such as "Pss_Anon:".
    std::string prefix = std::string(key) + ":";
    while (std::getline(in, line)) {
        if (line.compare(0, prefix.size(), prefix) != 0) continue;
        std::size_t start = line.find_first_of("0123456789", prefix.size());
        if (start == std::string::npos) break;
        // If the digits run to the end of the line, end is npos and substr simply takes the rest.
        std::size_t end = line.find_first_not_of("0123456789", start);
        std::string digits = line.substr(start, end - start);
        if (digits.size() > 15) break;  // beyond any real figure: refuse rather than overflow
        // Converting before dividing keeps the fraction: 1536 kB gives 1.5, not 1.
        return static_cast<float>(std::stoll(digits)) / kKilobytesPerMegabyte;
    }
    throw TivraException("DesktopExt: no " + std::string(key) + " in " + path.string());
}

// Pss charges each shared page in proportion to the processes mapping it, so this figure does not
// exceed the resident size by counting shared libraries in full.
float DesktopExt::GetUsedMemoryByMegabytes() {
    return GuardRun(kStyle, "GetUsedMemoryByMegabytes", TivraConstants::FailFloat,
                    [this] { return ProcFigure("self/smaps_rollup", "Pss"); });
}

// VmRSS counts shared pages in full, so it usually lies above the Pss figure.
float DesktopExt::GetRSSMemoryByMegabytes() {
    return GuardRun(kStyle, "GetRSSMemoryByMegabytes", TivraConstants::FailFloat,
                    [this] { return ProcFigure("self/status", "VmRSS"); });
}

float DesktopExt::GetTotalMemoryByMegabytes() {
    return GuardRun(kStyle, "GetTotalMemoryByMegabytes", TivraConstants::FailFloat,
                    [this] { return ProcFigure("meminfo", "MemTotal"); });
}

// MemAvailable is the kernel's estimate of what new programs could use without swapping; it
// includes reclaimable cache, unlike MemFree.
float DesktopExt::GetAvailableMemoryByMegabytes() {
    return GuardRun(kStyle, "GetAvailableMemoryByMegabytes", TivraConstants::FailFloat,
                    [this] { return ProcFigure("meminfo", "MemAvailable"); });
}

}  // namespace TivraPlatform
