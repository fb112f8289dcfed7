#pragma once
// The listener the Android layer reports later answers to: a proxy of
// "com.korvane.korvaneext.NativeInterfaceListener" with one handler slot per listener method;
// an unset slot makes its method do nothing. Methods run on the Android layer's thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/bridge/JavaBridge.h"

namespace TivraPlatform {

class NativeInterfaceManager : public std::enable_shared_from_this<NativeInterfaceManager> {
  public:
    static constexpr const char* InterfaceName = "com.korvane.korvaneext.NativeInterfaceListener";

    std::function<void(const std::string& button)> onAlertButtonClicked;
    std::function<void()> onAlertButtonCanceled;
    std::function<void(bool canceled)> onShareClosed;
    std::function<void(const std::string& path)> onTakePhotoSucceeded;
    std::function<void()> onTakePhotoCanceled;
    std::function<void(const std::string& path)> onSelectAlbumSucceeded;
    std::function<void()> onSelectAlbumCanceled;
    std::function<void(std::int32_t result)> onPermissionGranted;

    // The listener methods, as the Android layer calls them.
    void alertButtonClicked(const std::string& positiveButton);
    void alertButtonCanceled();
    void showShareClosed(bool isCanceled);
    void takePhotoCanceled();
    void takePhotoSucceeded(const std::string& filePath);
    void selectAlbumCanceled();
    void selectAlbumSucceeded(const std::string& filePath);
    void OnPermissionGranted(std::int32_t granted);

    // Makes the Java proxy that routes the interface's methods here (keeps this alive).
    engine::JavaHandle MakeProxy();
    // Routes one call by method name; unknown methods are ignored.
    void Dispatch(const std::string& method, const engine::JavaArgs& args);
};

}  // namespace TivraPlatform
