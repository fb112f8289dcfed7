#pragma once
// Whether the process runs on Android, with its Java layer behind engine::JavaBridge. Off on
// this machine; tests switch it on over the fake Java side.
namespace TivraPlatform {

class AndroidRuntime {
  public:
    static bool IsRunningOnAndroid();
    static void SetRunningOnAndroid(bool running);
};

}  // namespace TivraPlatform

namespace TivraPlatform {

// Whether the process runs on iOS. Off on this machine; tests switch it on to reach the
// iOS branches (the tracking-permission prompt) over the stand-ins.
class IOSRuntime {
  public:
    static bool IsRunningOnIOS();
    static void SetRunningOnIOS(bool running);
};

}  // namespace TivraPlatform
