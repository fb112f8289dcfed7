/*
 * Carries answers from the Android layer to the C++ handlers that wait for them. A proxy call
 * enters Dispatch, which picks the listener method by name and unpacks its argument; the method
 * then runs its handler slot through Invoke. Two guards are nested on this path: the outer one
 * catches argument failures, the inner one catches failures of the handler. Slots are plain shared
 * fields without a lock, so set them before the proxy is handed out.
 */
#include "platform/native/NativeInterfaceManager.h"

#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/OperationGuard.h"

namespace TivraPlatform {
namespace {

using TivraModule::Assertion;
using TivraModule::GuardRun;
constexpr auto kStyle = TivraModule::GuardStyle::ProfiledPlatform;

// Testing the slot first matters because calling an empty std::function throws. The slot is called
// in place and not copied, so a handler must not reassign its own slot while it runs.
template <typename Slot, typename... Args>
void Invoke(const char* name, const Slot& slot, Args&&... args) {
    GuardRun(kStyle, name, [&] {
        if (slot) slot(std::forward<Args>(args)...);
    });
}

}  // namespace

// Only the button's text arrives, so a handler that serves several buttons has to compare it with
// the labels it showed.
void NativeInterfaceManager::alertButtonClicked(const std::string& positiveButton) {
    Assertion::Check(!positiveButton.empty(),
                     "NativeInterfaceManager.alertButtongClicked positiveButton instance is null or empty");
    Invoke("alertButtonClicked", onAlertButtonClicked, positiveButton);
}

void NativeInterfaceManager::alertButtonCanceled() {
    Invoke("alertButtonCanceled", onAlertButtonCanceled);
}

void NativeInterfaceManager::showShareClosed(bool isCanceled) {
    Invoke("showShareClosed", onShareClosed, isCanceled);
}

void NativeInterfaceManager::takePhotoCanceled() {
    Invoke("takePhotoCanceled", onTakePhotoCanceled);
}

void NativeInterfaceManager::takePhotoSucceeded(const std::string& filePath) {
    Assertion::Check(!filePath.empty(),
                     "NativeInterfaceManager.takePhotoSucceeded filepath instance is null or empty");
    Invoke("takePhotoSucceeded", onTakePhotoSucceeded, filePath);
}

void NativeInterfaceManager::selectAlbumCanceled() {
    Invoke("selectAlbumCanceled", onSelectAlbumCanceled);
}

void NativeInterfaceManager::selectAlbumSucceeded(const std::string& filePath) {
    Assertion::Check(!filePath.empty(),
                     "NativeInterfaceManager.selectAlbumSucceeded filepath instance is null or empty");
    Invoke("selectAlbumSucceeded", onSelectAlbumSucceeded, filePath);
}

// The number is passed on unchanged and without a range check; its meaning is left to the handler.
void NativeInterfaceManager::OnPermissionGranted(std::int32_t granted) {
    Invoke("OnPermissionGranted", onPermissionGranted, granted);
}

void NativeInterfaceManager::Dispatch(const std::string& method, const engine::JavaArgs& args) {
    // A wrong or missing argument from the device is a logged failure, not a crash.
    GuardRun(kStyle, "NativeInterfaceManager", [&] {
        // Missing and null arguments both become empty text. Being a lambda, it reads the
        // arguments only in the branches that call it, so methods without parameters never touch
        // them.
        auto text = [&] { return args.empty() || args[0].IsNull() ? std::string() : args.at(0).AsString(); };
        if (method == "alertButtonClicked") {
            alertButtonClicked(text());
        } else if (method == "alertButtonCanceled") {
            alertButtonCanceled();
        } else if (method == "showShareClosed") {
            // There is no default for a flag: a missing argument fails into the outer guard and
            // onShareClosed is not called.
            showShareClosed(args.at(0).AsBool());
        } else if (method == "takePhotoCanceled") {
            takePhotoCanceled();
        } else if (method == "takePhotoSucceeded") {
            takePhotoSucceeded(text());
        } else if (method == "selectAlbumCanceled") {
            selectAlbumCanceled();
        } else if (method == "selectAlbumSucceeded") {
            selectAlbumSucceeded(text());
        } else if (method == "OnPermissionGranted") {
            OnPermissionGranted(args.at(0).AsInt());
        }
    });
}

// The object must already be owned by a shared_ptr, or shared_from_this throws. Since the handler
// holds that pointer, whatever the slots capture lives as long as the proxy's handler; a slot that
// captures the returned handle would keep both alive. Each call answers with an empty value.
engine::JavaHandle NativeInterfaceManager::MakeProxy() {
    auto self = shared_from_this();
    return engine::JavaBridge::NewProxy(InterfaceName,
                                        [self](const std::string& method, const engine::JavaArgs& args) {
                                            self->Dispatch(method, args);
                                            return engine::JavaValue();
                                        });
}

}  // namespace TivraPlatform
