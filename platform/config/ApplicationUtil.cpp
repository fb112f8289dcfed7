/*
 * Answers which store the program is configured for and which platform it runs on. The plain store
 * checks look only at the configuration table, the plain runtime checks only at the engine's
 * platform, and the combined ones need both to agree. A Google store configuration running on
 * Windows thus passes IsGoogleStore but fails IsRuntimeGoogleStore.
 */
#include "platform/config/ApplicationUtil.h"

#include "engine/core/ApplicationInfo.h"
#include "platform/config/ConfigurationTable.h"

namespace TivraPlatform {
namespace {

// Asks the configuration table on each call and keeps no copy here.
bool Is(StoreType type) {
    return ConfigurationTableStore::storeType() == type;
}

bool Running(engine::RuntimePlatform platform) {
    return engine::ApplicationInfo::platform() == platform;
}

}  // namespace

bool ApplicationUtil::IsGoogleStore() {
    return Is(StoreType::GoogleStore);
}
bool ApplicationUtil::IsAmazonStore() {
    return Is(StoreType::AmazonStore);
}
bool ApplicationUtil::IsAppleStore() {
    return Is(StoreType::AppleStore);
}
bool ApplicationUtil::IsMacAppStore() {
    return Is(StoreType::MacAppStore);
}
bool ApplicationUtil::IsWindowsStore() {
    return Is(StoreType::WindowsStore);
}
bool ApplicationUtil::IsWindowsStandAlone() {
    return Is(StoreType::WindowsStandAlone);
}
bool ApplicationUtil::IsLinuxStandAlone() {
    return Is(StoreType::LinuxStandAlone);
}
// True only for the explicit None value, so the other store checks are then all false.
bool ApplicationUtil::HasNotStore() {
    return Is(StoreType::None);
}

bool ApplicationUtil::IsRuntimeAndroid() {
    return Running(engine::RuntimePlatform::Android);
}
bool ApplicationUtil::IsRuntimeIOS() {
    return Running(engine::RuntimePlatform::IPhonePlayer);
}
bool ApplicationUtil::IsRuntimeOSX() {
    return Running(engine::RuntimePlatform::OSXPlayer);
}
bool ApplicationUtil::IsRuntimeLinux() {
    return Running(engine::RuntimePlatform::LinuxPlayer);
}
bool ApplicationUtil::IsRuntimeWindows() {
    return Running(engine::RuntimePlatform::WindowsPlayer);
}

// Android is paired with two stores, so the platform alone can't tell them apart; at most one of
// the two matches.
bool ApplicationUtil::IsRuntimeGoogleStore() {
    return IsRuntimeAndroid() && IsGoogleStore();
}
bool ApplicationUtil::IsRuntimeAmazonStore() {
    return IsRuntimeAndroid() && IsAmazonStore();
}
bool ApplicationUtil::IsRuntimeAppleStore() {
    return IsRuntimeIOS() && IsAppleStore();
}
// AppleStore on a Mac fails both this check and the iOS one.
bool ApplicationUtil::IsRuntimeMacAppStore() {
    return IsRuntimeOSX() && IsMacAppStore();
}
bool ApplicationUtil::IsRuntimeWindowsStore() {
    return IsRuntimeWindows() && IsWindowsStore();
}

}  // namespace TivraPlatform
