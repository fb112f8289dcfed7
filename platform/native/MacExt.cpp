/*
 * Derives a vendor id by stripping whitespace and parentheses from the device name, which comes
 * from a replaceable provider or else from the engine. Both provider accesses share one lock.
 */
#include "platform/native/MacExt.h"

#include <mutex>

#include "engine/core/ApplicationInfo.h"
#include "foundation/diagnostics/OperationGuard.h"

namespace TivraPlatform {
namespace {

std::mutex providerMutex;
std::function<std::string()> deviceNameProvider;

std::string DeviceName() {
    std::function<std::string()> provider;
    {
        std::lock_guard lock(providerMutex);
        // Copied under the lock and called after it is released, so a slow provider cannot block
        // SetDeviceNameProvider.
        provider = deviceNameProvider;
    }
    return provider ? provider() : engine::ApplicationInfo::deviceName();
}

bool Dropped(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == '(' || c == ')';
}

}  // namespace

void MacExt::SetDeviceNameProvider(std::function<std::string()> provider) {
    std::lock_guard lock(providerMutex);
    deviceNameProvider = std::move(provider);
}

std::string MacExt::VendorIdentifier() {
    return TivraModule::GuardRun(TivraModule::GuardStyle::ProfiledPlatform, "VendorIdentifier",
                                 std::string("MacExt"), [] {
                                     std::string name = DeviceName();
                                     std::string id;
                                     // Works byte by byte: "Studio Mac (2)" becomes "StudioMac2".
                                     // Bytes above 127 are kept, so UTF-8 letters survive whole.
                                     for (char c : name) {
                                         if (!Dropped(static_cast<unsigned char>(c))) id.push_back(c);
                                     }
                                     return id;
                                 });
}

}  // namespace TivraPlatform
