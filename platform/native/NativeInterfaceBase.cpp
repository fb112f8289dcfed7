/*
 * Answers device operations with defaults that need no device code, so an implementation overrides
 * just what its device can do. Each body runs as a lambda inside GuardRun, which returns the
 * body's value, or a failure value when the body fails. Queries give a constant or read the
 * engine, and many actions go through one shared helper that does nothing and reports Success.
 * SystemAlert and ShowAlertWithLinks report Fail, since no answer will follow. No state is kept,
 * so calls can come in any order.
 */
#include "platform/native/NativeInterfaceBase.h"

#include "engine/core/ApplicationInfo.h"
#include "engine/core/Console.h"
#include "engine/core/Screen.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"

namespace TivraPlatform {
namespace {

using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TivraConstants;

// Floats near 1.0e9 are 64 apart, so this literal is stored as exactly 1000000000. Comparing a
// returned figure with the double 999999999.0 is therefore false; compare with a float, or test
// for a large range.
constexpr float kUnknownMegabytes = 999999999.0f;
constexpr auto kStyle = GuardStyle::ProfiledPlatform;

// Success here means that nothing went wrong, not that the device did something. The name is
// passed in so that a logged failure carries the operation's name and not the helper's.
std::int32_t Nothing(const char* name) {
    return GuardRun(kStyle, name, TivraConstants::Fail, [] { return TivraConstants::Success; });
}

// Keeps two outcomes apart: a figure that is not known is a huge positive number, while FailFloat
// comes back when the guard catches a failure. A test such as "available memory below 200" is thus
// false for an unknown figure.
float Unknown(const char* name) {
    return GuardRun(kStyle, name, TivraConstants::FailFloat, [] { return kUnknownMegabytes; });
}

}  // namespace

bool NativeInterfaceBase::IsMusicPlaying() {
    return GuardRun(kStyle, "IsMusicPlaying", [] { return false; });
}

// A fixed answer that does not follow the device's language; an implementation that can read the
// real locale has to override it.
std::string NativeInterfaceBase::GetCurrentLocaleID() {
    return GuardRun(kStyle, "GetCurrentLocaleID", [] { return std::string("KR"); });
}

std::string NativeInterfaceBase::GetBundleVersion() {
    return GuardRun(kStyle, "GetBundleVersion", [] { return engine::ApplicationInfo::version(); });
}

// The 0 is a normal answer, and Fail is returned when the guard catches a failure. A test such as
// "level >= 21" is false with the default, so callers take the branch for older systems.
std::int32_t NativeInterfaceBase::GetBundleVersionCode() {
    return GuardRun(kStyle, "GetBundleVersionCode", TivraConstants::Fail, [] { return std::int32_t{0}; });
}

std::int32_t NativeInterfaceBase::GetAndroidAPILevel() {
    return GuardRun(kStyle, "GetAndroidAPILevel", TivraConstants::Fail, [] { return std::int32_t{0}; });
}

std::string NativeInterfaceBase::GetBundleIdentifier() {
    return GuardRun(kStyle, "GetBundleIdentifier", [] { return engine::ApplicationInfo::identifier(); });
}

// The word "empty" is itself text of five characters, so an emptiness test on the result does not
// detect the missing identifier. Each caller that lacks an override gets the same value, which
// makes it useless as a unique key.
std::string NativeInterfaceBase::VendorIdentifier() {
    return GuardRun(kStyle, "VendorIdentifier", [] { return std::string("empty"); });
}

std::string NativeInterfaceBase::AdvertiserIdentifier() {
    return GuardRun(kStyle, "AdvertiserIdentifier", [] { return std::string("empty"); });
}

// Both components are zero, so code that derives a ratio or scale from the size must test for zero
// before dividing.
engine::Vector2 NativeInterfaceBase::GetContentSize() {
    return GuardRun(kStyle, "GetContentSize", [] { return engine::Vector2{0, 0}; });
}

engine::Vector2 NativeInterfaceBase::GetDeviceSize() {
    return GuardRun(kStyle, "GetDeviceSize", [] { return engine::Vector2{0, 0}; });
}

// The URL is not looked at: malformed or empty text gets true as well.
bool NativeInterfaceBase::CanOpenURL(const std::string&) {
    return GuardRun(kStyle, "CanOpenURL", [] { return true; });
}

std::int32_t NativeInterfaceBase::OpenURL(const std::string&) {
    return Nothing("OpenURL");
}

std::int32_t NativeInterfaceBase::OpenStore(const std::string&) {
    return Nothing("OpenStore");
}

std::int32_t NativeInterfaceBase::OpenReviewPage(const std::string&) {
    return Nothing("OpenReviewPage");
}

bool NativeInterfaceBase::IsCloudAvailable() {
    return GuardRun(kStyle, "IsCloudAvailable", [] { return false; });
}

// False reports that nothing was stored, in line with IsCloudAvailable, which also answers false
// by default.
bool NativeInterfaceBase::SaveUserDataToCloud() {
    return GuardRun(kStyle, "SaveUserDataToCloud", [] { return false; });
}

bool NativeInterfaceBase::LoadUserDataFromCloud() {
    return GuardRun(kStyle, "LoadUserDataFromCloud", [] { return false; });
}

// The Fail returned by the body equals the guard's fallback, so a caller sees one outcome whether
// the alert is unsupported or the logging itself failed.
std::int32_t NativeInterfaceBase::SystemAlert(const std::string& title, const std::string&,
                                              const std::string&, const std::string&, AlertCallback) {
    return GuardRun(kStyle, "SystemAlert", TivraConstants::Fail, [&] {
        engine::Console::Log("SystemAlert " + title + " Fail : Not Impl.");
        // Nothing will answer: callers that wait for the callback on Success would wait forever.
        return TivraConstants::Fail;
    });
}

// The console text says "SystemAlertWithLinks" while the guard uses the method's own name, so a
// log search needs both spellings.
std::int32_t NativeInterfaceBase::ShowAlertWithLinks(const std::string& title, const std::string&,
                                                     const std::string&, const std::vector<std::string>&,
                                                     const std::vector<std::string>&, AlertCallback) {
    return GuardRun(kStyle, "ShowAlertWithLinks", TivraConstants::Fail, [&] {
        engine::Console::Log("SystemAlertWithLinks " + title + " Fail : Not Impl.");
        // Nothing will answer: callers that wait for the callback on Success would wait forever.
        return TivraConstants::Fail;
    });
}

// Success means the URL was handed to the engine's opener without a failure; whether a page
// appeared is not known here.
std::int32_t NativeInterfaceBase::ShowWebPage(const std::string& url) {
    return GuardRun(kStyle, "ShowWebPage", TivraConstants::Fail, [&] {
        engine::ApplicationInfo::OpenURL(url);
        return TivraConstants::Success;
    });
}

// The callback runs before this method returns, so the caller must have its own state ready before
// calling.
std::int32_t NativeInterfaceBase::ChoosePhotoAlbum(TextureCallback callback) {
    return GuardRun(kStyle, "ChoosePhotoAlbum", TivraConstants::Fail, [&] {
        engine::Console::Log("ChoosePhotoAlbum is not implemented here");
        // The callback's own failure is logged and does not fail this call.
        GuardRun(kStyle, "SafeCallback", [&] {
            // An unset callback is allowed and skipped. Null tells a set one that no image was
            // picked, so the caller's flow ends as it would after a cancel.
            if (callback) callback(nullptr);
        });
        return TivraConstants::Success;
    });
}

bool NativeInterfaceBase::HasCamera() {
    return GuardRun(kStyle, "HasCamera", [] { return true; });
}

std::int32_t NativeInterfaceBase::ShowShare(const std::string&, const std::string&) {
    return Nothing("ShowShare");
}

std::int32_t NativeInterfaceBase::ShowShare(const std::string&, const std::string&, ShareCallback) {
    return Nothing("ShowShare");
}

std::int32_t NativeInterfaceBase::ShowShare(const std::string&, const std::string&, const engine::Texture2D*,
                                            ShareCallback) {
    return Nothing("ShowShare");
}

std::int32_t NativeInterfaceBase::TakePhoto(std::int32_t, std::int32_t, const std::string&, PathCallback) {
    return Nothing("TakePhoto");
}

std::int32_t NativeInterfaceBase::GrantPermission(const std::string&, PermissionCallback) {
    return Nothing("GrantPermission");
}

// The 0 is neither of the two Android results, 2 for granted and 1 for requestable, so a test for
// either one is false.
std::int32_t NativeInterfaceBase::HasPermission(const std::string&) {
    return GuardRun(kStyle, "HasPermission", TivraConstants::Fail, [] { return std::int32_t{0}; });
}

std::int32_t NativeInterfaceBase::SelectAlbum(std::int32_t, std::int32_t, const std::string&, PathCallback) {
    return Nothing("SelectAlbum");
}

std::int32_t NativeInterfaceBase::ShowAlert(const std::string&, const std::string&, const std::string&,
                                            AlertCallback) {
    return Nothing("ShowAlert");
}

std::int32_t NativeInterfaceBase::ShowAlert(const std::string&, const std::string&, const std::string&,
                                            const std::string&, AlertCallback) {
    return Nothing("ShowAlert");
}

float NativeInterfaceBase::GetUsedMemoryByMegabytes() {
    return Unknown("GetUsedMemoryByMegabytes");
}

float NativeInterfaceBase::GetRSSMemoryByMegabytes() {
    return Unknown("GetRSSMemoryByMegabytes");
}

float NativeInterfaceBase::GetTotalMemoryByMegabytes() {
    return Unknown("GetTotalMemoryByMegabytes");
}

float NativeInterfaceBase::GetAvailableMemoryByMegabytes() {
    return Unknown("GetAvailableMemoryByMegabytes");
}

// Reads the engine on each call and keeps nothing; the facade above does the caching.
float NativeInterfaceBase::GetScreenDPI() {
    return GuardRun(kStyle, "GetScreenDPI", TivraConstants::FailFloat, [] { return engine::Screen::dpi(); });
}

std::string NativeInterfaceBase::GetWebViewVersion() {
    return GuardRun(kStyle, "GetWebViewVersion", [] { return std::string("Unknown"); });
}

std::int32_t NativeInterfaceBase::SetPreferredMinViewSize(float, float) {
    return Nothing("SetPreferredMinViewSize");
}

}  // namespace TivraPlatform
