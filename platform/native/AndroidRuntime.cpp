/*
 * Two independent process-wide flags, both false until their setters are called; being atomic,
 * they can be read and changed from different threads without a lock.
 */
#include "platform/native/AndroidRuntime.h"

#include <atomic>

namespace TivraPlatform {
namespace {
std::atomic<bool> running{false};
}

bool AndroidRuntime::IsRunningOnAndroid() {
    return running.load();
}

void AndroidRuntime::SetRunningOnAndroid(bool value) {
    running.store(value);
}

}  // namespace TivraPlatform

namespace TivraPlatform {
namespace {
std::atomic<bool> runningOnIOS{false};
}

bool IOSRuntime::IsRunningOnIOS() {
    return runningOnIOS.load();
}

void IOSRuntime::SetRunningOnIOS(bool value) {
    runningOnIOS.store(value);
}

}  // namespace TivraPlatform
