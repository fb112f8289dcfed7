/*
 * Calls Android through the Java bridge for alerts, shares, permissions, the album, device figures
 * and ids, using partly platform classes and partly one native extension class. A waiting
 * operation stores its callback in the shared State, registers the one listener proxy, then starts
 * the Java call. The answer comes back through a static event method, which empties the slot and
 * runs the callback. State has a mutex because answers may come from another thread; Java calls
 * and callbacks are made outside it. Failures end in GuardRun, which supplies the method's
 * fallback result. Display metrics are kept apart, with their own lock and cache.
 */
#include "platform/native/AndroidExt.h"

#include <filesystem>
#include <memory>
#include <mutex>

#include "engine/bridge/JavaBridge.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/Console.h"
#include "engine/core/TestResets.h"
#include "engine/render/Texture2D.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "platform/config/ConfigurationTable.h"
#include "platform/native/AndroidRuntime.h"
#include "platform/native/DeviceId.h"
#include "platform/native/NativeInterface.h"
#include "platform/native/NativeInterfaceManager.h"

namespace TivraPlatform {
namespace {

using engine::Console;
using engine::JavaArgs;
using engine::JavaBridge;
using engine::JavaHandle;
using engine::JavaValue;
using TivraModule::Assertion;
using TivraModule::GuardRun;
using TivraModule::TivraConstants;
using TivraModule::TivraException;

constexpr auto kStyle = TivraModule::GuardStyle::ProfiledPlatform;
constexpr const char* kExt = AndroidExt::ExtensionClass;

// Everything the operations share, guarded by mutex. The mutex is not recursive, so it must be
// released before calling a callback, the store provider or another method here that locks it.
struct State {
    std::mutex mutex;
    // Also marks that an alert is waiting: while it is filled, ShowNativeAlert refuses another
    // one.
    NativeInterfaceBase::AlertCallback alertCallback;
    // Text of the alert's positive button, compared with the text that comes back to tell a true
    // answer from a false one.
    std::string positiveButton;
    NativeInterfaceBase::ShareCallback showShareCallback;
    NativeInterfaceBase::PathCallback selectAlbumCallback;
    NativeInterfaceBase::PermissionCallback permissionGrantedCallback;
    NativeInterfaceBase::PathCallback takePhotoCallback;
    // Cached answer of GetCurrentLocaleID; empty means that it has yet to be read.
    std::string locale;
    JavaHandle korvaneext;
    JavaHandle listener;
    // Replaces the configuration table as the source of the store type when set.
    std::function<StoreType()> storeType;
};

State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraPlatform::AndroidExt", &AndroidExt::ResetForTests);
    static State* state = new State();  // answers may arrive while statics are destroyed
    return *state;
}

bool OnAndroid() {
    return AndroidRuntime::IsRunningOnAndroid();
}

StoreType CurrentStoreType() {
    std::function<StoreType()> provider;
    {
        // The provider is copied under the lock and called after it, so a provider that uses this
        // class again cannot deadlock on the mutex.
        std::lock_guard lock(S().mutex);
        provider = S().storeType;
    }
    return provider ? provider() : ConfigurationTableStore::storeType();
}

// A static call of the native extension class, made through its instance.
JavaValue Ext(const std::string& method, const JavaArgs& args = {}) {
    // Creates the extension instance if needed. SetKorvaneext only logs a failed creation, so the
    // handle is tested below and a missing one becomes an exception for the caller's guard. The
    // next call tries the creation again.
    AndroidExt::SetKorvaneext();
    {
        std::lock_guard lock(S().mutex);
        if (!S().korvaneext) throw TivraModule::NullReferenceException("korvaneext is null");
    }
    // The instance only has to exist; the call itself names the class.
    return JavaBridge::CallStatic(kExt, method, args);
}

// The one listener every waiting operation hands to "setListener": it routes each answer to
// whichever callback is pending, so an answer never lands on a listener with an unset slot.
JavaHandle Listener() {
    {
        std::lock_guard lock(S().mutex);
        if (S().listener) return S().listener;
    }
    auto manager = std::make_shared<NativeInterfaceManager>();
    // The hooks are static methods, so the proxy does not depend on the lifetime of an AndroidExt
    // object.
    manager->onAlertButtonClicked = &AndroidExt::alertButtonClickedEvent;
    manager->onAlertButtonCanceled = &AndroidExt::alertButtonCanceledEvent;
    manager->onShareClosed = &AndroidExt::shareClosedEvent;
    manager->onSelectAlbumSucceeded = &AndroidExt::selectAlbumSucceededEvent;
    manager->onSelectAlbumCanceled = &AndroidExt::selectAlbumCanceledEvent;
    manager->onPermissionGranted = &AndroidExt::OnPermissionGranted;
    JavaHandle proxy = manager->MakeProxy();
    std::lock_guard lock(S().mutex);
    // Two threads can both get here with a proxy of their own. The first one stored wins and both
    // return it, so Java is given the same listener by either.
    if (!S().listener) S().listener = proxy;
    return S().listener;
}

void SetListener() {
    Ext("setListener", {Listener()});
}

// Takes the pending callback out of its slot, so it is cleared before it runs.
template <typename F>
F Take(F& slot) {
    // The move alone is not enough: a moved-from std::function has an unspecified value, so the
    // slot is set to null explicitly. A second answer to the same operation then finds nothing to
    // run. The callback runs outside the lock and may start the next operation.
    std::lock_guard lock(S().mutex);
    F taken = std::move(slot);
    slot = nullptr;
    return taken;
}

template <typename F, typename... Args>
void RunCallback(const char* name, const F& callback, Args&&... args) {
    // A guard of its own keeps an exception from the game's callback from passing into the event
    // method and on to Java. An empty callback is simply skipped.
    GuardRun(kStyle, name, [&] {
        if (callback) callback(std::forward<Args>(args)...);
    });
}

// Selects the Java method: showAlert with two button texts, or showAlertWithLinks with one button
// text and the two link lists.
enum class AlertKind { Buttons, Links };

// Filled by position by the callers below, so a new or moved field must be matched there.
struct AlertRequest {
    std::string title, message, positive, negative;
    std::vector<std::string> linkTexts, urls;
};

std::int32_t ShowNativeAlert(AlertKind kind, const AlertRequest& request,
                             NativeInterfaceBase::AlertCallback callback) {
    {
        std::lock_guard lock(S().mutex);
        // A filled slot means that an alert is still waiting for its answer. The second request
        // gets Fail, and the first callback and button text stay untouched.
        if (S().alertCallback) {
            Console::Log("alertCallBack is not null!! 2nd call is ignored..");
            return TivraConstants::Fail;
        }
        if (!OnAndroid()) return TivraConstants::Fail;
        // Claimed under the lock, so two alerts from two threads cannot both pass the test.
        S().alertCallback = std::move(callback);
        // Set under the same lock as the callback, so the answer is compared with the text of the
        // alert it belongs to.
        S().positiveButton = request.positive;
    }
    try {
        // The slot is filled and the listener registered before the alert is shown; an answer that
        // comes at once would otherwise find no callback.
        SetListener();
        if (kind == AlertKind::Buttons) {
            Ext("showAlert", {request.title, request.message, request.positive, request.negative});
        } else {
            Ext("showAlertWithLinks",
                {request.title, request.message, request.linkTexts, request.urls, request.positive});
        }
    } catch (...) {
        // Nothing is on screen: release the slot, or every later alert would be refused.
        Take(S().alertCallback);
        // Passed on to the public method's guard, which turns it into Fail.
        throw;
    }
    return TivraConstants::Success;
}

// Turns a Java null into an empty string, so callers need a single test for a missing text.
std::string RequireText(const JavaValue& value) {
    return value.IsNull() ? std::string() : value.AsString();
}

}  // namespace

// ---- native extension handle

void AndroidExt::SetKorvaneext() {
    {
        // The lock is dropped between this test and the creation, so the Java constructor does not
        // run under it.
        std::lock_guard lock(S().mutex);
        if (S().korvaneext) {
            Console::Log("korvaneext instance already set!");
            return;
        }
    }
    Console::Log("korvaneext instance set!");
    try {
        JavaHandle made = JavaBridge::New(kExt);
        std::lock_guard lock(S().mutex);
        // Tested again, since another thread may have stored its instance in the meantime; the
        // first one is kept.
        if (!S().korvaneext) S().korvaneext = made;
    } catch (const std::exception&) {
        // Not passed on. The handle stays empty, which Ext detects.
        Console::LogWarning("korvaneext instance set fail");
    }
}

// ---- queries

std::string AndroidExt::GetCurrentLocaleID() {
    return GuardRun(kStyle, "GetCurrentLocaleID", std::string(), [] {
        std::string locale;
        {
            std::lock_guard lock(S().mutex);
            // Off Android the answer is fixed, and being non-empty it also skips the Java lookup
            // below.
            if (!OnAndroid()) S().locale = "KR";
            locale = S().locale;
        }
        // Asks Java once and then answers from the cache. The country is preferred: "US" is
        // returned as it is, while an empty country with the language "en" gives "en". If both are
        // empty, an empty string is stored and the next call asks again.
        if (locale.empty()) {
            JavaHandle current = JavaBridge::CallStatic("java.util.Locale", "getDefault").AsObject();
            if (current) {
                locale = RequireText(JavaBridge::Call(current, "getCountry"));
                if (locale.empty()) locale = RequireText(JavaBridge::Call(current, "getLanguage"));
                JavaBridge::Release(current);
            }
            std::lock_guard lock(S().mutex);
            S().locale = locale;
        }
        Console::Log("Current Locale : " + locale);
        return locale;
    });
}

std::int32_t AndroidExt::GetBundleVersionCode() {
    return GuardRun(kStyle, "GetBundleVersionCode", TivraConstants::Fail,
                    [] { return Ext("GetBundleVersionCode").AsInt(); });
}

std::int32_t AndroidExt::GetAndroidAPILevel() {
    // Read from the platform's own class, so this works without the extension instance.
    return GuardRun(kStyle, "GetAndroidAPILevel", TivraConstants::Fail,
                    [] { return JavaBridge::GetStatic("android.os.Build$VERSION", "SDK_INT").AsInt(); });
}

std::string AndroidExt::VendorIdentifier() {
    return GuardRun(kStyle, "VendorIdentifier", std::string(), [] {
        // An empty advertising id falls back to the profile UUID. Either one goes through the same
        // digest, so the caller cannot tell from the form of the result which source was used.
        std::string id = StaticAdvertiserIdentifier();
        if (id.empty()) {
            Console::LogWarning("AndroidExt::VendorIdentifier - ADID not found using UUID");
            id = NativeInterface::ProfileUUID();
        }
        return DeviceId::Md5Hex(id);
    });
}

engine::Vector2 AndroidExt::GetContentSize() {
    return GuardRun(kStyle, "GetContentSize", engine::Vector2{0, 0}, [] {
        // Walks from the activity over its window and decor view to the root view, and returns
        // that view's size in pixels. A failure at any step gives 0 by 0.
        JavaHandle window = JavaBridge::Call(JavaBridge::CurrentActivity(), "getWindow").AsObject();
        JavaHandle decor = JavaBridge::Call(window, "getDecorView").AsObject();
        JavaHandle root = JavaBridge::Call(decor, "getRootView").AsObject();
        float width = static_cast<float>(JavaBridge::Call(root, "getWidth").AsInt());
        float height = static_cast<float>(JavaBridge::Call(root, "getHeight").AsInt());
        return engine::Vector2{width, height};
    });
}

engine::Vector2 AndroidExt::GetDeviceSize() {
    return GuardRun(kStyle, "GetDeviceSize", engine::Vector2{0, 0}, [] {
        // The extension answers with an object whose integer fields x and y are read one by one.
        JavaHandle size = Ext("GetDeviceSize").AsObject();
        float x = static_cast<float>(JavaBridge::Get(size, "x").AsInt());
        float y = static_cast<float>(JavaBridge::Get(size, "y").AsInt());
        return engine::Vector2{x, y};
    });
}

bool AndroidExt::CanOpenURL(const std::string& url) {
    return GuardRun(kStyle, "CanOpenURL", false, [&] {
        Assertion::Check(!url.empty(), "AndroidExt.CanOpenUrl url instance is null or emtpy");
        return Ext("CanOpenURL", {url}).AsBool();
    });
}

std::int32_t AndroidExt::OpenURL(const std::string& url) {
    return GuardRun(kStyle, "OpenURL", TivraConstants::Fail, [&] {
        Assertion::Check(!url.empty(), "AndroidExt.OpenURL url instance is null or empty");
        Ext("OpenURL", {url});
        return TivraConstants::Success;
    });
}

std::int32_t AndroidExt::OpenStore(const std::string& appid) {
    return GuardRun(kStyle, "OpenStore", TivraConstants::Fail, [&] {
        Assertion::Check(!appid.empty(), "AndroidExt.OpenStore appid instance is null or empty");
        // Off Android nothing is opened, yet the answer is Success, unlike the alert and share
        // calls, which answer Fail there.
        if (!OnAndroid()) return TivraConstants::Success;
        StoreType store = CurrentStoreType();
        // The Google store goes through the extension, the Amazon store through a URL scheme. Any
        // other store type opens nothing and still answers Success.
        if (store == StoreType::GoogleStore) {
            Ext("OpenStore", {appid});
        } else if (store == StoreType::AmazonStore) {
            // Allowed before the OpenURL call that uses the scheme.
            engine::ApplicationInfo::AddAllowedUrlScheme("amzn");
            engine::ApplicationInfo::OpenURL("amzn://apps/android?p=" + appid);
        }
        return TivraConstants::Success;
    });
}

std::int32_t AndroidExt::OpenReviewPage(const std::string& appid) {
    return GuardRun(kStyle, "OpenReviewPage", TivraConstants::Fail, [&] {
        Assertion::Check(!appid.empty(), "AndroidExt.OpenReviewPage appid instance is null or empty");
        // There is no separate review address; this opens the same store page as OpenStore and
        // returns its result.
        return OpenStore(appid);
    });
}

bool AndroidExt::IsCloudAvailable() {
    return GuardRun(kStyle, "IsCloudAvailable", [] { return false; });
}

// ---- alerts

std::int32_t AndroidExt::SystemAlert(const std::string& title, const std::string& message,
                                     const std::string& positiveButton, const std::string& negativeButton,
                                     AlertCallback callback) {
    return GuardRun(kStyle, "SystemAlert", TivraConstants::Fail, [&] {
        // ShowAlert repeats these checks; having them here as well makes the message name the
        // entry the caller used.
        Assertion::Check(!title.empty(), "AndroidExt.SystemAlert title instance is null or empty");
        Assertion::Check(!message.empty(), "AndroidExt.SystemAlert message instance is null or empty");
        Assertion::Check(!positiveButton.empty(),
                         "AndroidExt.SystemAlert positiveButton instance is null or empty");
        // The negative text is always present here (an empty one still takes the two-button form).
        return ShowAlert(title, message, positiveButton, negativeButton, std::move(callback));
    });
}

std::int32_t AndroidExt::ShowAlert(const std::string& title, const std::string& message,
                                   const std::string& positiveButton, AlertCallback callback) {
    return GuardRun(kStyle, "ShowAlert", TivraConstants::Fail, [&] {
        Assertion::Check(!title.empty(), "AndroidExt.ShowAlert title instance is null or empty");
        Assertion::Check(!message.empty(), "AndroidExt.ShowAlert message instance is null or empty");
        Assertion::Check(!positiveButton.empty(),
                         "AndroidExt.ShowAlert positiveButton instance is null or empty");
        // The extra empty text selects the overload with two button texts, which does the work for
        // both forms.
        return ShowAlert(title, message, positiveButton, std::string(), std::move(callback));
    });
}

std::int32_t AndroidExt::ShowAlert(const std::string& title, const std::string& message,
                                   const std::string& positiveButton, const std::string& negativeButton,
                                   AlertCallback callback) {
    return GuardRun(kStyle, "ShowAlert", TivraConstants::Fail, [&] {
        Assertion::Check(!title.empty(), "AndroidExt.ShowAlert title instance is null or empty");
        Assertion::Check(!message.empty(), "AndroidExt.ShowAlert message instance is null or empty");
        Assertion::Check(!positiveButton.empty(),
                         "AndroidExt.ShowAlert positiveButton instance is null or empty");
        // The native side reports the text that was pressed, not which button, so equal texts
        // cannot be told apart. This only warns and the alert is still shown. An empty negative
        // text is not compared.
        if (!negativeButton.empty() && negativeButton == positiveButton) {
            Console::LogWarning(
                "AndroidExt.ShowAlert positiveButton and negativeButton are the same text \"" +
                positiveButton + "\": either button answers true");
        }
        return ShowNativeAlert(AlertKind::Buttons, {title, message, positiveButton, negativeButton, {}, {}},
                               std::move(callback));
    });
}

std::int32_t AndroidExt::ShowAlertWithLinks(const std::string& title, const std::string& message,
                                            const std::string& positiveButton,
                                            const std::vector<std::string>& linkTexts,
                                            const std::vector<std::string>& urls, AlertCallback callback) {
    return GuardRun(kStyle, "ShowAlertWithLinks", TivraConstants::Fail, [&] {
        Assertion::Check(!title.empty(), "AndroidExt.ShowAlertWithLinks title instance is null or empty");
        Assertion::Check(!message.empty(), "AndroidExt.ShowAlertWithLinks message instance is null or empty");
        // The empty string only fills the negative field's position; the links form does not pass
        // it to Java.
        return ShowNativeAlert(AlertKind::Links, {title, message, positiveButton, "", linkTexts, urls},
                               std::move(callback));
    });
}

void AndroidExt::alertButtonClickedEvent(const std::string& text) {
    GuardRun(kStyle, "alertButtonClickedEvent", [&] {
        Console::Log("alertButtonClickedEvent: " + text);
        Assertion::Check(!text.empty(),
                         "AndroidExt.alertButtonClickedEvent positiveButton instance is null or empty");
        std::string positive;
        AlertCallback callback;
        {
            // Callback and button text are taken under one lock, which is why Take is not used.
            // Once the slot is empty another thread can start an alert and overwrite
            // positiveButton, and this answer would be compared with the wrong text.
            std::lock_guard lock(S().mutex);
            callback = std::move(S().alertCallback);
            S().alertCallback = nullptr;
            positive = S().positiveButton;
        }
        // With the positive button "Retry", the text "Retry" answers true and "Later" answers
        // false. The comparison is exact, including case.
        RunCallback("alertButtonClickedEvent", callback, text == positive);
    });
}

void AndroidExt::alertButtonCanceledEvent() {
    GuardRun(kStyle, "alertButtonCanceledEvent", [] {
        Console::Log("alertCanceledEvent");
        // Dismissing the alert gives the same false as the negative button, so the callback cannot
        // distinguish them.
        AlertCallback callback = Take(S().alertCallback);
        RunCallback("alertButtonCanceledEvent", callback, false);
    });
}

// ---- web page, album, camera

std::int32_t AndroidExt::ShowWebPage(const std::string& url) {
    // Opens nothing: the error is logged and the answer is Success.
    return GuardRun(kStyle, "ShowWebPage", TivraConstants::Fail, [&] {
        Assertion::Check(!url.empty(), "AndroidExt.ShowWebPage url instance is null or empty");
        Console::LogError(
            "AndroidExt.ShowWebPage needs the web-view add-on module, which is not part of this build");
        return TivraConstants::Success;
    });
}

// The callback parameter is unnamed and is never called.
std::int32_t AndroidExt::ChoosePhotoAlbum(TextureCallback) {
    return GuardRun(kStyle, "ChoosePhotoAlbum", TivraConstants::Fail, [] {
        Console::LogError(
            "AndroidExt.ChoosePhotoAlbum needs the photo-album add-on module, which is not part of this "
            "build");
        return TivraConstants::Success;
    });
}

bool AndroidExt::HasCamera() {
    return GuardRun(kStyle, "HasCamera", false, [] {
        // Asks the platform's camera class directly. If that call throws, the guard's fallback
        // reports no camera.
        std::int32_t count = JavaBridge::CallStatic("android.hardware.Camera", "getNumberOfCameras").AsInt();
        Console::Log("AndroidExt.Camera.getNumberOfCameras : " + std::to_string(count));
        return count >= 1;
    });
}

// ---- shares

namespace {
// Shared by the three ShowShare overloads, so their messages are the same whichever one was
// called.
void CheckShare(const std::string& title, const std::string& message) {
    Assertion::Check(!title.empty(), "AndroidExt.ShowShare title instance is null or empty");
    Assertion::Check(!message.empty(), "AndroidExt.ShowShare message instance is null or empty");
}
}  // namespace

std::int32_t AndroidExt::ShowShare(const std::string& title, const std::string& message) {
    return GuardRun(kStyle, "ShowShare", TivraConstants::Fail, [&] {
        CheckShare(title, message);
        // This form registers no listener and leaves a share callback that is already pending in
        // place.
        if (!OnAndroid()) return TivraConstants::Fail;
        Ext("showShare", {title, message});
        return TivraConstants::Success;
    });
}

std::int32_t AndroidExt::ShowShare(const std::string& title, const std::string& message,
                                   ShareCallback callback) {
    return GuardRun(kStyle, "ShowShare", TivraConstants::Fail, [&] {
        CheckShare(title, message);
        if (!OnAndroid()) return TivraConstants::Fail;
        {
            std::lock_guard lock(S().mutex);
            // A newer share replaces the pending callback instead of being refused as a second
            // alert is. It is stored before showShare, so a share that closes at once still finds
            // it.
            S().showShareCallback = std::move(callback);
        }
        SetListener();
        Ext("showShare", {title, message});
        return TivraConstants::Success;
    });
}

namespace {

// 2 has it; 1 starts the request and answers false at once (its answer is dropped).
bool HasImageSharePermission(AndroidExt& ext, const std::string& permissionKey) {
    Console::Log("AndroidExt.HasImageSharePermission : permissionKey - " + permissionKey);
    Assertion::Check(!permissionKey.empty(),
                     "AndroidExt.HasImageSharePermission permissionKey instance is null or empty");
    // Any state other than 2 or 1 answers false without asking the user.
    std::int32_t state = ext.HasPermission(permissionKey);
    if (state == 2) return true;
    // The null callback empties the pending permission slot, so when the user's answer arrives
    // there is nothing to run.
    if (state == 1) ext.GrantPermission(permissionKey, nullptr);
    return false;
}

void PutExtra(JavaHandle intent, const char* name, const JavaValue& value) {
    // The name is that of a constant on the Intent class, such as EXTRA_TEXT; its value is read
    // from Java and used as the key, so no key strings are repeated here.
    JavaValue key = JavaBridge::GetStatic("android.content.Intent", name);
    JavaBridge::Call(intent, "putExtra", {key, value});
}

}  // namespace

std::int32_t AndroidExt::ShowShare(const std::string& title, const std::string& message,
                                   const engine::Texture2D* texture, ShareCallback callback) {
    return GuardRun(kStyle, "ShowShare", TivraConstants::Fail, [&] {
        CheckShare(title, message);
        // Without the permission the share goes out as text only and takes the callback with it.
        // Fail then tells the caller that the image was not shared, even if the text share itself
        // succeeded.
        if (!HasImageSharePermission(*this, "android.permission.WRITE_EXTERNAL_STORAGE")) {
            ShowShare(title, message, std::move(callback));
            return TivraConstants::Fail;
        }
        // The name is fixed, so successive image shares use the same file instead of collecting
        // new ones.
        std::filesystem::path file = engine::ApplicationInfo::persistentDataPath() / "shot.png";
        // Reached only with the permission; without it a null texture makes no difference, because
        // the text share above does not use it.
        if (!texture) throw TivraModule::ArgumentNullException("texture");
        if (!texture->SavePNG(file.string()))
            throw TivraException("AndroidExt.ShowShare: writing " + file.string() + " failed");

        JavaHandle intent = JavaBridge::New("android.content.Intent");
        JavaBridge::Call(intent, "setAction",
                         {JavaBridge::GetStatic("android.content.Intent", "ACTION_SEND")});
        JavaBridge::Call(intent, "setType", {"image/*"});
        // The title is sent as both subject and title, since the receiving app decides which of
        // the extras it reads.
        PutExtra(intent, "EXTRA_SUBJECT", title);
        PutExtra(intent, "EXTRA_TITLE", title);
        PutExtra(intent, "EXTRA_TEXT", message);
        JavaHandle javaFile = JavaBridge::New("java.io.File", {file.string()});
        // The image is attached only if Java can see the file. Otherwise the intent still starts,
        // with the texts alone.
        if (JavaBridge::Call(javaFile, "exists").AsBool()) {
            PutExtra(intent, "EXTRA_STREAM",
                     JavaBridge::CallStatic("android.net.Uri", "fromFile", {javaFile}));
        }
        JavaBridge::Call(JavaBridge::CurrentActivity(), "startActivity", {intent});
        return TivraConstants::Success;
    });
}

void AndroidExt::shareClosedEvent(bool isCanceled) {
    GuardRun(kStyle, "shareClosedEvent", [&] {
        Console::Log("shareClosedEvent");
        // The slot is emptied even when no callback was given, and a second close report then runs
        // nothing.
        ShareCallback callback = Take(S().showShareCallback);
        RunCallback("shareClosedEvent", callback, isCanceled);
    });
}

// ---- permissions

std::int32_t AndroidExt::GrantPermission(const std::string& permission, PermissionCallback callback) {
    return GuardRun(kStyle, "GrantPermission", TivraConstants::Fail, [&] {
        Console::Log("AndroidExt.GrantPermission : " + permission);
        {
            std::lock_guard lock(S().mutex);
            // Replaces an earlier request's callback that is still waiting. Stored before the Java
            // call, so a prompt answer finds it.
            S().permissionGrantedCallback = std::move(callback);
        }
        Assertion::Check(!permission.empty(),
                         "AndroidExt.GrantPermission permission instance is null or empty");
        SetListener();
        // The current activity goes along because Android shows its permission request from an
        // activity.
        Ext("grantPermission", {JavaBridge::CurrentActivity(), permission});
        return TivraConstants::Success;
    });
}

std::int32_t AndroidExt::HasPermission(const std::string& permission) {
    return GuardRun(kStyle, "HasPermission", TivraConstants::Fail, [&] {
        Console::Log("AndroidExt.HasPermission: " + permission);
        Assertion::Check(!permission.empty(),
                         "AndroidExt.HasPermission permission instance is null or empty");
        // The extension's number is returned unchanged. HasImageSharePermission relies on its
        // meaning: 2 is held, 1 can be requested.
        return Ext("HasPermission", {permission}).AsInt();
    });
}

void AndroidExt::OnPermissionGranted(std::int32_t granted) {
    GuardRun(kStyle, "OnPermissionGranted", [&] {
        Console::Log("AndroidExt.PermissionRequestCallback : permissionGranted - " + std::to_string(granted));
        // The number from Java reaches the callback unchanged; it is not reduced to a yes or no
        // here.
        PermissionCallback callback = Take(S().permissionGrantedCallback);
        RunCallback("OnPermissionGranted", callback, granted);
    });
}

// ---- album

std::int32_t AndroidExt::SelectAlbum(std::int32_t width, std::int32_t height, const std::string& fileName,
                                     PathCallback callback) {
    return GuardRun(kStyle, "SelectAlbum", TivraConstants::Fail, [&] {
        Assertion::Check(!fileName.empty(), "AndroidExt.SelectAlbum fileName instance is null or empty");
        // Tested before the callback is stored, so a refused call leaves the slot as it was.
        if (!OnAndroid()) return TivraConstants::Fail;
        {
            std::lock_guard lock(S().mutex);
            S().selectAlbumCallback = std::move(callback);
        }
        // These two calls go straight to the class and not through Ext, so they do not need the
        // extension instance. The listener comes first, since selectAlbum's answer arrives through
        // it.
        JavaBridge::CallStatic(kExt, "setListener", {Listener()});
        JavaBridge::CallStatic(kExt, "selectAlbum", {width, height, fileName});
        return TivraConstants::Success;
    });
}

void AndroidExt::selectAlbumSucceededEvent(const std::string& filePath) {
    GuardRun(kStyle, "selectAlbumSucceededEvent", [&] {
        Console::Log("selectAlbumSucceededEvent: " + filePath);
        Assertion::Check(!filePath.empty(),
                         "AndroidExt.selectAlbumSucceededEvent url instance is null or empty");
        // Taken only after the path has been checked, and emptied before it runs, so the callback
        // may open the album again.
        PathCallback callback = Take(S().selectAlbumCallback);
        RunCallback("selectAlbumSucceededEvent", callback, filePath);
    });
}

void AndroidExt::selectAlbumCanceledEvent() {
    GuardRun(kStyle, "selectAlbumCanceledEvent", [] { Console::Log("selectAlbumCanceledEvent: "); });
}

void AndroidExt::takePhotoSucceededEvent(const std::string& filePath) {
    GuardRun(kStyle, "takePhotoSucceededEvent", [&] {
        Console::Log("takePhotoSucceededEvent: " + filePath);
        Assertion::Check(!filePath.empty(),
                         "AndroidExt.takePhotoSucceededEvent url instance is null or empty");
        // Works like the album answer, but with a slot of its own, so the two cannot run each
        // other's callback.
        PathCallback callback = Take(S().takePhotoCallback);
        RunCallback("takePhotoSucceededEvent", callback, filePath);
    });
}

void AndroidExt::takePhotoCanceledEvent() {
    GuardRun(kStyle, "takePhotoCanceledEvent", [] { Console::Log("takePhotoCanceledEvent: "); });
}

// ---- memory, web view

float AndroidExt::GetUsedMemoryByMegabytes() {
    // The long is converted as it comes, with no scaling here. A float holds whole numbers exactly
    // up to 16,777,216; larger ones may be rounded. The other memory queries below convert in the
    // same way.
    return GuardRun(kStyle, "GetUsedMemoryByMegabytes", TivraConstants::FailFloat,
                    [] { return static_cast<float>(Ext("getPSS").AsLong()); });
}

float AndroidExt::GetRSSMemoryByMegabytes() {
    return GuardRun(kStyle, "GetRSSMemoryByMegabytes", TivraConstants::FailFloat,
                    [] { return static_cast<float>(Ext("getRSS").AsLong()); });
}

float AndroidExt::GetTotalMemoryByMegabytes() {
    return GuardRun(kStyle, "GetTotalMemoryByMegabytes", TivraConstants::FailFloat,
                    [] { return static_cast<float>(Ext("getTotalMemoryByMegabytes").AsLong()); });
}

float AndroidExt::GetAvailableMemoryByMegabytes() {
    return GuardRun(kStyle, "GetAvailableMemoryByMegabytes", TivraConstants::FailFloat,
                    [] { return static_cast<float>(Ext("getAvailableMemoryByMegabytes").AsLong()); });
}

std::string AndroidExt::GetWebViewVersion() {
    return GuardRun(kStyle, "GetWebViewVersion", std::string(), [] {
        JavaValue answer = JavaBridge::CallStatic(WebViewCheckerClass, "GetWebViewVersion");
        // A Java null gives "Java NotFound", while a call that throws gives the guard's empty
        // string, so the two cases can be told apart.
        return answer.IsNull() ? std::string("Java NotFound") : answer.AsString();
    });
}

// ---- ids

std::string AndroidExt::GetAdvertiserIdentifier() {
    return GuardRun(kStyle, "AdvertiserIdentifier", std::string("empty"), [] {
        // Failures are caught here so that they are logged as warnings with their reason; the
        // method then answers "empty". The outer guard uses the same word for whatever these
        // handlers do not catch.
        try {
            JavaHandle activity = JavaBridge::CurrentActivity();
            if (!activity) throw TivraException("currentActivity is null");
            // Stays at this word when the store is neither Google nor Amazon, as no Java lookup is
            // made then.
            std::string id = "empty";
            StoreType store = CurrentStoreType();
            if (store == StoreType::GoogleStore) {
                JavaHandle info =
                    JavaBridge::CallStatic("com.google.android.gms.ads.identifier.AdvertisingIdClient",
                                           "getAdvertisingIdInfo", {activity})
                        .AsObject();
                if (!info) throw TivraException("AdInfo is null");
                // A null id becomes an empty string here and is rejected by the test below, the
                // same as an id that is really empty.
                id = RequireText(JavaBridge::Call(info, "getId"));
            } else if (store == StoreType::AmazonStore) {
                JavaValue resolver = JavaBridge::Call(activity, "getContentResolver");
                // Here the id comes from the system settings, read through the activity's content
                // resolver, and not from Google's client class.
                id = RequireText(JavaBridge::CallStatic("android.provider.Settings$Secure", "getString",
                                                        {resolver, "advertising_id"}));
            }
            if (id.empty()) throw TivraException("AdvertiserIdentifier : advertising_id is null");
            // The default id is treated as no id at all; returned as it is, it would look like a
            // real one shared by many devices.
            if (id == DeviceId::ZeroId)
                throw TivraException("AdvertiserIdentifier : advertising_id is default value");
            Console::Log("AndroidExt.AdvertiserIdentifier : " + id);
            return id;
        } catch (const TivraException& failure) {
            // Handled separately because FullText exists only on this type; other exceptions offer
            // just what().
            Console::LogWarning("AndroidExt.AdvertiserIdentifier fail : " + failure.FullText());
        } catch (const std::exception& failure) {
            Console::LogWarning(std::string("AndroidExt.AdvertiserIdentifier fail : ") + failure.what());
        }
        return std::string("empty");
    });
}

std::string AndroidExt::StaticAdvertiserIdentifier() {
    return GuardRun(kStyle, "StaticAdvertiserIdentifier", std::string(), [] {
        // Passes the method itself instead of its result, which leaves the decision to call it to
        // DeviceId.
        return DeviceId::StaticAdvertiserIdentifier(&AndroidExt::GetAdvertiserIdentifier);
    });
}

bool AndroidExt::IsValidAdvertisingId(const std::string& id) {
    return DeviceId::IsValidAdvertisingId(id);
}

// ---- entries with no caller

bool AndroidExt::HasSystemFeature(const std::string& feature) {
    return GuardRun(kStyle, "HasSystemFeature", false, [&] {
        Assertion::Check(!feature.empty(), "AndroidExt.HasSystemFeature feature instance is null or empty");
        JavaHandle manager = JavaBridge::Call(JavaBridge::CurrentActivity(), "getPackageManager").AsObject();
        bool has = false;
        // The handle is released on both paths. The exception is then passed on, so the guard logs
        // it under this method's name and answers false.
        try {
            has = JavaBridge::Call(manager, "hasSystemFeature", {feature}).AsBool();
        } catch (...) {
            JavaBridge::Release(manager);
            throw;
        }
        JavaBridge::Release(manager);
        Console::Log("AndroidExt.hasSystemFeature for " + feature + " returned " + (has ? "True" : "False"));
        return has;
    });
}

std::int32_t AndroidExt::GetMediaVolume() {
    return GuardRun(kStyle, "GetMediaVolume", TivraConstants::Fail,
                    [] { return Ext("GetMediaVolume").AsInt(); });
}

std::int32_t AndroidExt::SetMediaVolume(std::int32_t volume) {
    return GuardRun(kStyle, "SetMediaVolume", TivraConstants::Fail, [&] {
        // 0 is accepted; no upper limit is applied here.
        Assertion::Check(volume >= 0, "AndroidExt.SetMediaVolume volume instance is less than 0");
        Ext("SetMediaVolume", {volume});
        return TivraConstants::Success;
    });
}

std::int32_t AndroidExt::MakePlusOneButton(const std::string& url, const std::string& annotation,
                                           std::int32_t size, std::int32_t x, std::int32_t y) {
    return GuardRun(kStyle, "MakePlusOneButton", TivraConstants::Fail, [&] {
        Assertion::Check(!url.empty(), "AndroidExt.MakePlusOneButton url instance is null or empty");
        // The url is checked first, so an empty one is reported on other platforms too.
        if (!OnAndroid()) return TivraConstants::Fail;
        Ext("makePlusOneButton", {url, annotation, size, x, y});
        return TivraConstants::Success;
    });
}

std::int32_t AndroidExt::RemovePlusOneButton() {
    return GuardRun(kStyle, "RemovePlusOneButton", TivraConstants::Fail, [] {
        if (!OnAndroid()) return TivraConstants::Fail;
        Ext("removePlusOneButton");
        return TivraConstants::Success;
    });
}

void AndroidExt::SetStoreTypeProvider(std::function<StoreType()> provider) {
    std::lock_guard lock(S().mutex);
    // Takes effect with the next store lookup, as the type is asked for anew each time. An empty
    // function brings back the configuration table.
    S().storeType = std::move(provider);
}

// Returns the shared state to its start. The display metrics have a reset of their own.
void AndroidExt::ResetForTests() {
    std::lock_guard lock(S().mutex);
    S().alertCallback = nullptr;
    S().positiveButton.clear();
    S().showShareCallback = nullptr;
    S().selectAlbumCallback = nullptr;
    S().permissionGrantedCallback = nullptr;
    S().takePhotoCallback = nullptr;
    S().locale.clear();
    // With both handles empty, the next operation creates a new extension instance and a new
    // listener proxy.
    S().korvaneext = {};
    S().listener = {};
    S().storeType = nullptr;
}

// ---- display metrics

namespace {

// The zeros are what callers see off Android or after a failed read, so code that divides by a
// figure must test it first.
struct Metrics {
    float density = 0;
    std::int32_t densityDpi = 0, heightPixels = 0, widthPixels = 0;
    float scaledDensity = 0, xdpi = 0, ydpi = 0;
};

// Separate from the mutex in State, so a slow metrics read does not hold up alerts or other
// answers.
std::mutex metricsMutex;
// Empty means not read yet, which differs from a stored record of zeros.
std::optional<Metrics> metrics;

Metrics ReadMetrics() {
    // Held during the whole read, so threads that ask at the same time wait for the first one and
    // share its record.
    std::lock_guard lock(metricsMutex);
    if (metrics) return *metrics;
    Metrics read;
    if (OnAndroid()) {
        // A failed read leaves every figure 0 rather than a half-filled record.
        bool complete = GuardRun(kStyle, "DisplayMetricsAndroid", false, [&] {
            JavaHandle object = JavaBridge::New("android.util.DisplayMetrics");
            JavaHandle windowManager =
                JavaBridge::Call(JavaBridge::CurrentActivity(), "getWindowManager").AsObject();
            JavaHandle display = JavaBridge::Call(windowManager, "getDefaultDisplay").AsObject();
            // Fills the object passed in, so it has to run before the fields are read below.
            JavaBridge::Call(display, "getMetrics", {object});
            read.density = JavaBridge::Get(object, "density").AsFloat();
            read.densityDpi = JavaBridge::Get(object, "densityDpi").AsInt();
            read.heightPixels = JavaBridge::Get(object, "heightPixels").AsInt();
            read.widthPixels = JavaBridge::Get(object, "widthPixels").AsInt();
            read.scaledDensity = JavaBridge::Get(object, "scaledDensity").AsFloat();
            read.xdpi = JavaBridge::Get(object, "xdpi").AsFloat();
            read.ydpi = JavaBridge::Get(object, "ydpi").AsFloat();
            return true;
        });
        // The fields are written directly into read. A throw at heightPixels, for example, leaves
        // density and densityDpi already set, and this clears them.
        if (!complete) read = Metrics{};
    }
    [[maybe_unused]] static const bool reset = engine::TestResets::Add("TivraPlatform::DisplayMetricsAndroid",
                                                                       &DisplayMetricsAndroid::ResetForTests);
    // Zeros from a failed read are stored too, so Java is not asked again before ResetForTests.
    metrics = read;
    return read;
}

}  // namespace

float DisplayMetricsAndroid::Density() {
    // The first accessor called does the Java read for all seven figures; the others then copy the
    // same record, so their values belong together.
    return ReadMetrics().density;
}
std::int32_t DisplayMetricsAndroid::DensityDPI() {
    return ReadMetrics().densityDpi;
}
std::int32_t DisplayMetricsAndroid::HeightPixels() {
    return ReadMetrics().heightPixels;
}
std::int32_t DisplayMetricsAndroid::WidthPixels() {
    return ReadMetrics().widthPixels;
}
float DisplayMetricsAndroid::ScaledDensity() {
    return ReadMetrics().scaledDensity;
}
float DisplayMetricsAndroid::XDPI() {
    return ReadMetrics().xdpi;
}
float DisplayMetricsAndroid::YDPI() {
    return ReadMetrics().ydpi;
}

void DisplayMetricsAndroid::ResetForTests() {
    // Waits for a read in progress, so that read cannot store its record after the cache was
    // cleared.
    std::lock_guard lock(metricsMutex);
    metrics.reset();
}

}  // namespace TivraPlatform
