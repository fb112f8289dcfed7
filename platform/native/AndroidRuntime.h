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
