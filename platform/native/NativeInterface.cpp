/*
 * Static facade through which the game reaches the device: a call runs inside a guard, has its
 * required texts checked where it has any, and goes to the implementation currently installed.
 * Actions that may take the player out of the game also record a named recover point through hooks
 * supplied by the platform layer. The locale, the display metrics and the screen density are
 * cached after the first usable answer. One mutex guards those caches and the hooks, and it is
 * released before device calls, hooks or providers run, since these may come back into the facade.
 */
#include "platform/native/NativeInterface.h"

#include <atomic>
#include <cmath>
#include <mutex>

#include "engine/bridge/JavaBridge.h"
#include "engine/core/Screen.h"
#include "engine/core/TestResets.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "platform/native/AndroidRuntime.h"
#include "platform/native/DummyExt.h"

namespace TivraPlatform {
namespace {

using engine::JavaBridge;
using engine::JavaHandle;
using TivraModule::Assertion;
using TivraModule::GuardRun;
using TivraModule::TivraConstants;

constexpr auto kStyle = TivraModule::GuardStyle::ProfiledPlatform;
// Smallest screen diagonal, in inches, that IsTablet counts as a tablet; exactly 6.0 qualifies.
constexpr float kTabletInches = 6.0f;

struct State {
    // Atomic rather than under the mutex, so a call can fetch the implementation without waiting.
    // The default lets the facade answer before start-up has installed another one.
    std::atomic<std::shared_ptr<NativeInterfaceBase>> impl{std::make_shared<DummyExt>()};
    std::mutex mutex;
    // Empty means not known yet, so an empty answer from the device is not cached.
    std::string currentLocaleID;
    JavaHandle displayMetrics;
    // Zero means no usable reading yet.
    float screenDPI = 0;
    NativeInterface::PlatformHooks hooks;
    std::function<std::string()> profileUUID;
};

// The first use of the state also registers ResetForTests with the engine's test resets, once per
// process.
State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraPlatform::NativeInterface", &NativeInterface::ResetForTests);
    static State* state = new State();  // outlives static destructors that may still log
    return *state;
}

// Returns an owning copy, so an implementation replaced by SetImplementation in the middle of a
// call lives until that call has finished with it.
std::shared_ptr<NativeInterfaceBase> Impl() {
    auto impl = S().impl.load();
    if (!impl) throw TivraModule::NullReferenceException("NativeInterface implementation is null");
    return impl;
}

// Copies the hooks out under the lock. Callers then run them unlocked, because a hook that calls
// the facade again would otherwise wait on a mutex its own thread holds.
NativeInterface::PlatformHooks Hooks() {
    std::lock_guard lock(S().mutex);
    return S().hooks;
}

void Check(bool condition, const char* message) {
    Assertion::Check(condition, message);
}

// android.util.DisplayMetrics of the default display, made and filled once.
JavaHandle DisplayMetrics() {
    {
        // The lock covers only the lookup, not the Java calls below, so threads that miss together
        // may each build an object.
        std::lock_guard lock(S().mutex);
        if (S().displayMetrics) return S().displayMetrics;
    }
    JavaHandle metrics = JavaBridge::New("android.util.DisplayMetrics");
    JavaHandle activity = JavaBridge::CurrentActivity();
    JavaHandle windowManager = JavaBridge::Call(activity, "getWindowManager").AsObject();
    JavaHandle display = JavaBridge::Call(windowManager, "getDefaultDisplay").AsObject();
    // The Java side fills the object in place, so this has to come before it is put in the cache,
    // where other threads can read it.
    JavaBridge::Call(display, "getMetrics", {metrics});
    std::lock_guard lock(S().mutex);
    // The first thread to finish wins; a later one drops its own object and returns the cached
    // one, so callers share a single handle.
    if (!S().displayMetrics) S().displayMetrics = metrics;
    return S().displayMetrics;
}

}  // namespace

// Replaces the whole set at once, so a hook left empty in the new set is gone. A call that has
// already copied the old set finishes with it.
void NativeInterface::SetPlatformHooks(PlatformHooks hooks) {
    std::lock_guard lock(S().mutex);
    S().hooks = std::move(hooks);
}

void NativeInterface::SetProfileUUIDProvider(std::function<std::string()> provider) {
    std::lock_guard lock(S().mutex);
    S().profileUUID = std::move(provider);
}

// Gives empty text when no provider is set. The provider runs outside the lock and outside a
// guard, so what it throws reaches the caller.
std::string NativeInterface::ProfileUUID() {
    std::function<std::string()> provider;
    {
        std::lock_guard lock(S().mutex);
        provider = S().profileUUID;
    }
    return provider ? provider() : std::string();
}

// A null argument puts the default implementation back, which keeps the slot filled at all times.
void NativeInterface::SetImplementation(std::shared_ptr<NativeInterfaceBase> impl) {
    if (!impl) impl = std::make_shared<DummyExt>();
    S().impl.store(std::move(impl));
}

std::shared_ptr<NativeInterfaceBase> NativeInterface::Implementation() {
    return S().impl.load();
}

// ---- queries

bool NativeInterface::IsMusicPlaying() {
    // The pattern for the plain queries: the guard gets the operation's name and the value to
    // return on failure, and the lambda fetches the implementation inside the guard so that a
    // failure there is covered too.
    return GuardRun(kStyle, "IsMusicPlaying", false, [] { return Impl()->IsMusicPlaying(); });
}

std::optional<std::string> NativeInterface::GetCurrentLocaleID() {
    return GuardRun(kStyle, "GetCurrentLocaleID", [] {
        {
            std::lock_guard lock(S().mutex);
            if (!S().currentLocaleID.empty()) return std::optional<std::string>(S().currentLocaleID);
        }
        // Asked outside the lock: the device call may log, and logging may ask for the locale.
        std::string answer = Impl()->GetCurrentLocaleID();
        std::lock_guard lock(S().mutex);
        // Another thread may have stored a locale during the unlocked call. The first non-empty
        // one stays, and the stored value is returned so that both threads agree.
        if (S().currentLocaleID.empty()) S().currentLocaleID = answer;
        return std::optional<std::string>(S().currentLocaleID);
    });
}

// The text is wrapped in an optional inside the lambda, which lets the guard work without a
// fallback text. An empty version from the device is still a present value, not a missing one.
std::optional<std::string> NativeInterface::GetBundleVersion() {
    return GuardRun(kStyle, "GetBundleVersion",
                    [] { return std::optional<std::string>(Impl()->GetBundleVersion()); });
}

std::int32_t NativeInterface::GetBundleVersionCode() {
    return GuardRun(kStyle, "GetBundleVersionCode", TivraConstants::Fail,
                    [] { return Impl()->GetBundleVersionCode(); });
}

std::int32_t NativeInterface::GetAndroidAPILevel() {
    return GuardRun(kStyle, "GetAndroidAPILevel", TivraConstants::Fail,
                    [] { return Impl()->GetAndroidAPILevel(); });
}

std::optional<std::string> NativeInterface::GetBundleIdentifier() {
    return GuardRun(kStyle, "GetBundleIdentifier",
                    [] { return std::optional<std::string>(Impl()->GetBundleIdentifier()); });
}

engine::Vector2 NativeInterface::GetContentSize() {
    return GuardRun(kStyle, "GetContentSize", engine::Vector2{0, 0}, [] { return Impl()->GetContentSize(); });
}

engine::Vector2 NativeInterface::GetDeviceSize() {
    return GuardRun(kStyle, "GetDeviceSize", engine::Vector2{0, 0}, [] { return Impl()->GetDeviceSize(); });
}

bool NativeInterface::CanOpenURL(const std::string& url) {
    return GuardRun(kStyle, "CanOpenURL", false, [&] {
        Check(!url.empty(), "NativeInterface.CanOpenURL url instance is null or empty");
        return Impl()->CanOpenURL(url);
    });
}

bool NativeInterface::IsCloudAvailable() {
    return GuardRun(kStyle, "IsCloudAvailable", false, [] { return Impl()->IsCloudAvailable(); });
}

std::optional<std::string> NativeInterface::VendorIdentifier() {
    return GuardRun(kStyle, "VendorIdentifier",
                    [] { return std::optional<std::string>(Impl()->VendorIdentifier()); });
}

bool NativeInterface::HasCamera() {
    return GuardRun(kStyle, "HasCamera", false, [] { return Impl()->HasCamera(); });
}

std::int32_t NativeInterface::HasPermission(const std::string& permission) {
    return GuardRun(kStyle, "HasPermission", TivraConstants::Fail, [&] {
        Check(!permission.empty(), "NativeInterface.HasPermission permission instance is null or empty");
        return Impl()->HasPermission(permission);
    });
}

float NativeInterface::GetUsedMemoryByMegabytes() {
    return GuardRun(kStyle, "GetUsedMemoryByMegabytes", TivraConstants::FailFloat,
                    [] { return Impl()->GetUsedMemoryByMegabytes(); });
}

float NativeInterface::GetRSSMemoryByMegabytes() {
    return GuardRun(kStyle, "GetRSSMemoryByMegabytes", TivraConstants::FailFloat,
                    [] { return Impl()->GetRSSMemoryByMegabytes(); });
}

float NativeInterface::GetTotalMemoryByMegabytes() {
    return GuardRun(kStyle, "GetTotalMemoryByMegabytes", TivraConstants::FailFloat,
                    [] { return Impl()->GetTotalMemoryByMegabytes(); });
}

float NativeInterface::GetAvailableMemoryByMegabytes() {
    return GuardRun(kStyle, "GetAvailableMemoryByMegabytes", TivraConstants::FailFloat,
                    [] { return Impl()->GetAvailableMemoryByMegabytes(); });
}

std::optional<std::string> NativeInterface::GetWebViewVersion() {
    return GuardRun(kStyle, "GetWebViewVersion",
                    [] { return std::optional<std::string>(Impl()->GetWebViewVersion()); });
}

bool NativeInterface::IsTablet() {
    // Compares the physical screen diagonal with kTabletInches, using pixels divided by dots per
    // inch on each axis. 1200 x 1920 pixels at 240 dpi is 5 x 8 inches, a diagonal of about 9.4,
    // so true; 1080 x 1920 at 480 dpi is 2.25 x 4 inches, about 4.6, so false.
    return GuardRun(kStyle, "IsTablet", false, [] {
        // Display metrics are a Java object, so other platforms answer false before the bridge is
        // touched.
        if (!AndroidRuntime::IsRunningOnAndroid()) return false;
        JavaHandle metrics = DisplayMetrics();
        float height = static_cast<float>(JavaBridge::Get(metrics, "heightPixels").AsInt());
        float width = static_cast<float>(JavaBridge::Get(metrics, "widthPixels").AsInt());
        float xdpi = JavaBridge::Get(metrics, "xdpi").AsFloat();
        float ydpi = JavaBridge::Get(metrics, "ydpi").AsFloat();
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // values. Without it a zero density would give an infinite diagonal, and so a tablet.
        if (!(xdpi > 0) || !(ydpi > 0))
            throw TivraModule::TivraException("NativeInterface.IsTablet dpi is not positive");
        float x = width / xdpi;
        float y = height / ydpi;
        return std::sqrt(x * x + y * y) >= kTabletInches;
    });
}

// The cached form of GetScreenDPI. The reading is taken outside the lock because on Android it
// goes through DisplayMetrics, which locks the same mutex.
float NativeInterface::ScreenDPI() {
    {
        std::lock_guard lock(S().mutex);
        if (S().screenDPI > 0) return S().screenDPI;
    }
    float reading = GetScreenDPI();
    // Only a positive reading is kept, so a failed read is tried again next time.
    if (reading > 0) {
        std::lock_guard lock(S().mutex);
        // Keeps the value another thread may have stored meanwhile. This call still returns its
        // own reading.
        if (!(S().screenDPI > 0)) S().screenDPI = reading;
    }
    return reading;
}

float NativeInterface::GetScreenDPI() {
    return GuardRun(kStyle, "GetScreenDPI", TivraConstants::FailFloat, [] {
        float dpi = engine::Screen::dpi();
        // On Android the vertical density from the display metrics replaces the engine's figure.
        // An exception here discards the engine's figure as well, and the guard's FailFloat is the
        // answer.
        if (AndroidRuntime::IsRunningOnAndroid()) dpi = JavaBridge::Get(DisplayMetrics(), "ydpi").AsFloat();
        return dpi;
    });
}

// ---- actions

std::int32_t NativeInterface::OpenURL(const std::string& url) {
    return GuardRun(kStyle, "OpenURL", TivraConstants::Fail, [&] {
        // Recorded before the implementation is called, since opening a page can put the game in
        // the background. The result is ignored, so missing hooks do not stop the page from
        // opening.
        RecordRecoverPoint("openurl");
        Check(!url.empty(), "NativeInterface.OpenURL url instance is null or empty");
        return Impl()->OpenURL(url);
    });
}

std::int32_t NativeInterface::OpenReviewPage(const std::string& appid) {
    return GuardRun(kStyle, "OpenReviewPage", TivraConstants::Fail, [&] {
        RecordRecoverPoint("openReviewPage");
        Check(!appid.empty(), "NativeInterface.OpenReviewPage appid instance is null or emtpy");
        return Impl()->OpenReviewPage(appid);
    });
}

std::int32_t NativeInterface::OpenStore(const std::string& appid) {
    // Unlike OpenReviewPage, this records no recover point.
    return GuardRun(kStyle, "OpenStore", TivraConstants::Fail, [&] {
        Check(!appid.empty(), "NativeInterface.OpenStore appid instance is null or emtpy");
        return Impl()->OpenStore(appid);
    });
}

std::int32_t NativeInterface::SystemAlert(const std::string& title, const std::string& message,
                                          const std::string& positiveButton,
                                          const std::string& negativeButton, AlertCallback callback) {
    return GuardRun(kStyle, "SystemAlert", TivraConstants::Fail, [&] {
        Check(!title.empty(), "NativeInterface.SystemAlert title instance is null or empty");
        Check(!positiveButton.empty(),
              "NativeInterface.SystemAlert positiveButton instance is null or empty");
        // Comes after the checks here, while most other actions record first. The message and the
        // negative button are passed on unchecked, so either may be empty.
        RecordRecoverPoint("alert");
        // The callback is moved on, so from here the implementation alone is responsible for
        // calling it.
        return Impl()->SystemAlert(title, message, positiveButton, negativeButton, std::move(callback));
    });
}

std::int32_t NativeInterface::ShowAlertWithLinks(const std::string& title, const std::string& message,
                                                 const std::string& positiveButton,
                                                 const std::vector<std::string>& linkTexts,
                                                 const std::vector<std::string>& urls,
                                                 AlertCallback callback) {
    return GuardRun(kStyle, "ShowAlertWithLinks", TivraConstants::Fail, [&] {
        // Unlike the other actions, this one asks first whether the platform is initialized, so
        // the alert can be shown during start-up without setting a recover point.
        if (IsPlatformInitialized()) RecordRecoverPoint("alert");
        Check(!title.empty(), "NativeInterface.ShowAlertWithLinks title instance is null or empty");
        Check(!positiveButton.empty(),
              "NativeInterface.ShowAlertWithLinks positiveButton instance is null or empty");
        // Link texts and urls go on as given; their lengths are not compared here.
        return Impl()->ShowAlertWithLinks(title, message, positiveButton, linkTexts, urls,
                                          std::move(callback));
    });
}

std::int32_t NativeInterface::ShowWebPage(const std::string& url) {
    return GuardRun(kStyle, "ShowWebPage", TivraConstants::Fail, [&] {
        RecordRecoverPoint("webpage");
        Check(!url.empty(), "NativeInterface.ShowWebPage url instance is null or empty");
        return Impl()->ShowWebPage(url);
    });
}

std::int32_t NativeInterface::ChoosePhotoAlbum(TextureCallback callback) {
    return GuardRun(kStyle, "ChoosePhotoAlbum", TivraConstants::Fail, [&] {
        // There is no text to check, so only the recover point comes before the device call.
        RecordRecoverPoint("photoalbum");
        return Impl()->ChoosePhotoAlbum(std::move(callback));
    });
}

namespace {
// Shared by the three ShowShare overloads, so they refuse the same input with the same messages.
void CheckShare(const std::string& title, const std::string& message) {
    Check(!title.empty(), "NativeInterface.ShowShare title instance is null or empty");
    Check(!message.empty(), "NativeInterface.ShowShare message instance is null or empty");
}
}  // namespace

std::int32_t NativeInterface::ShowShare(const std::string& title, const std::string& message) {
    return GuardRun(kStyle, "ShowShare", TivraConstants::Fail, [&] {
        RecordRecoverPoint("showshare");
        CheckShare(title, message);
        // Each overload calls its own counterpart on the implementation instead of filling in an
        // empty callback, so an implementation can tell the forms apart.
        return Impl()->ShowShare(title, message);
    });
}

std::int32_t NativeInterface::ShowShare(const std::string& title, const std::string& message,
                                        ShareCallback callback) {
    return GuardRun(kStyle, "ShowShare", TivraConstants::Fail, [&] {
        RecordRecoverPoint("showshare");
        CheckShare(title, message);
        return Impl()->ShowShare(title, message, std::move(callback));
    });
}

std::int32_t NativeInterface::ShowShare(const std::string& title, const std::string& message,
                                        const engine::Texture2D* texture, ShareCallback callback) {
    return GuardRun(kStyle, "ShowShare", TivraConstants::Fail, [&] {
        RecordRecoverPoint("showshare");
        CheckShare(title, message);
        // The texture is passed on as a plain pointer, without a null check or a transfer of
        // ownership.
        return Impl()->ShowShare(title, message, texture, std::move(callback));
    });
}

std::int32_t NativeInterface::SelectAlbum(std::int32_t width, std::int32_t height,
                                          const std::string& fileName, PathCallback callback) {
    return GuardRun(kStyle, "SelectAlbum", TivraConstants::Fail, [&] {
        RecordRecoverPoint("selectalbum");
        // Only the file name is checked; width and height reach the implementation unchanged, even
        // when zero or negative.
        Check(!fileName.empty(), "NativeInterface.SelectAlbum fileName instance is null or empty");
        return Impl()->SelectAlbum(width, height, fileName, std::move(callback));
    });
}

std::int32_t NativeInterface::GrantPermission(const std::string& permission, PermissionCallback callback) {
    return GuardRun(kStyle, "GrantPermission", TivraConstants::Fail, [&] {
        Check(!permission.empty(), "NativeInterface.GrantPermission permission instance is null or empty");
        // No recover point is set for a permission request.
        return Impl()->GrantPermission(permission, std::move(callback));
    });
}

namespace {
// Covers both ShowAlert overloads. Button texts are not checked there, whereas SystemAlert
// requires a positive button but accepts an empty message.
void CheckAlert(const std::string& title, const std::string& message) {
    Check(!title.empty(), "NativeInterface.ShowAlert title instance is null or empty");
    Check(!message.empty(), "NativeInterface.ShowAlert message instance is null or empty");
}
}  // namespace

std::int32_t NativeInterface::ShowAlert(const std::string& title, const std::string& message,
                                        const std::string& positiveButton, AlertCallback callback) {
    return GuardRun(kStyle, "ShowAlert", TivraConstants::Fail, [&] {
        RecordRecoverPoint("showalert");
        CheckAlert(title, message);
        return Impl()->ShowAlert(title, message, positiveButton, std::move(callback));
    });
}

std::int32_t NativeInterface::ShowAlert(const std::string& title, const std::string& message,
                                        const std::string& positiveButton, const std::string& negativeButton,
                                        AlertCallback callback) {
    return GuardRun(kStyle, "ShowAlert", TivraConstants::Fail, [&] {
        RecordRecoverPoint("showalert");
        CheckAlert(title, message);
        // The two-button form is a separate operation on the implementation, so an empty negative
        // button does not turn the call into the one-button form here.
        return Impl()->ShowAlert(title, message, positiveButton, negativeButton, std::move(callback));
    });
}

std::int32_t NativeInterface::SetPreferredMinViewSize(float width, float height) {
    return GuardRun(kStyle, "SetPreferredMinViewSize", TivraConstants::Fail,
                    [&] { return Impl()->SetPreferredMinViewSize(width, height); });
}

// ---- platform

bool NativeInterface::IsPlatformInitialized() {
    // False both when no hook is installed and when the hook says no, so start-up code may ask
    // before the hooks exist.
    auto hooks = Hooks();
    return hooks.isInitialized && hooks.isInitialized();
}

// Returns Fail when no hook is installed. It is not guarded itself: called from an action, an
// exception from the hook ends up in that action's guard, but a direct caller receives it.
std::int32_t NativeInterface::RecordRecoverPoint(const std::string& name) {
    auto hooks = Hooks();
    if (!hooks.setRecoverPoint) return TivraConstants::Fail;
    return hooks.setRecoverPoint(name);
}

std::int32_t NativeInterface::ClearRecoverPoint() {
    auto hooks = Hooks();
    if (!hooks.setRecoverPoint) return TivraConstants::Fail;
    // The same hook sets and clears: a name sets the recover point and nullopt removes it. Actions
    // answered inside the game use this, as no return from the background will follow.
    return hooks.setRecoverPoint(std::nullopt);
}

// Empties only the caches, so the next query asks the device again. The implementation, the hooks
// and the profile id provider stay installed, and a test that changed them has to restore them
// itself.
void NativeInterface::ResetForTests() {
    std::lock_guard lock(S().mutex);
    S().currentLocaleID.clear();
    S().displayMetrics = {};
    S().screenDPI = 0;
}

}  // namespace TivraPlatform
