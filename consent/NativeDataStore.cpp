/*
 * Routes typed preference reads to one replaceable store held for the whole process. A call on
 * NativeDataStore asks Impl() for the current store, which creates the Android one if none is set,
 * and forwards key and default to it. The Android store goes through the Java bridge, the desktop
 * store through the TCF default preferences, and the dummy answers the default. A choice made with
 * SetImpl applies to the reads that follow it, so it belongs before the first one.
 */
#include "consent/NativeDataStore.h"

#include <utility>

#include "engine/bridge/JavaBridge.h"
#include "engine/core/Console.h"
#include "platform/native/AndroidRuntime.h"
#include "sdk/tcf/DefaultPreferences.h"

namespace Consent {

namespace {

std::shared_ptr<INativeDataStoreInterface>& Current() {
    static std::shared_ptr<INativeDataStoreInterface> impl;
    return impl;
}

// Releases the Java object when the step that took it ends, also on failure.
class LocalRef {
  public:
    // Takes over the handle: it is released once, in the destructor, and copying is disabled
    // because two owners would release it twice.
    explicit LocalRef(engine::JavaHandle handle) : handle_(handle) {}
    ~LocalRef() { engine::JavaBridge::Release(handle_); }
    LocalRef(const LocalRef&) = delete;
    LocalRef& operator=(const LocalRef&) = delete;
    engine::JavaHandle get() const { return handle_; }

  private:
    engine::JavaHandle handle_;
};

// The getter is the name of the Java method to call, and the type held in defaultValue must fit
// it: an int for getInt, a float for getFloat, a string for getString.
engine::JavaValue ReadShared(const std::string& getter, const std::string& key,
                             engine::JavaValue defaultValue) {
    // The bridge's current activity is one handle the bridge keeps for the process: not ours
    // to release.
    const engine::JavaHandle activity = engine::JavaBridge::CurrentActivity();
    const std::string packageName = engine::JavaBridge::Call(activity, "getPackageName").AsString();
    // For a package com.example.game this opens "com.example.game_preferences"; mode 0 is
    // Android's MODE_PRIVATE.
    LocalRef preferences(engine::JavaBridge::Call(activity, "getSharedPreferences",
                                                  {packageName + "_preferences", std::int32_t{0}})
                             .AsObject());
    // The result is built before the local objects are destroyed, so the preferences handle is
    // still held during this call.
    return engine::JavaBridge::Call(preferences.get(), getter, {key, std::move(defaultValue)});
}

}  // namespace

std::int32_t AndroidNativeDataStore::GetInt(const std::string& key, std::int32_t defaultValue) {
    if (!TivraPlatform::AndroidRuntime::IsRunningOnAndroid()) return defaultValue;
    return ReadShared("getInt", key, defaultValue).AsInt();
}

float AndroidNativeDataStore::GetFloat(const std::string& key, float defaultValue) {
    if (!TivraPlatform::AndroidRuntime::IsRunningOnAndroid()) return defaultValue;
    return ReadShared("getFloat", key, defaultValue).AsFloat();
}

std::string AndroidNativeDataStore::GetString(const std::string& key, const std::string& defaultValue) {
    if (!TivraPlatform::AndroidRuntime::IsRunningOnAndroid()) return defaultValue;
    // Kept as a bridge value first, because a Java string can be null; null becomes an empty
    // string here, not the default.
    engine::JavaValue value = ReadShared("getString", key, defaultValue);
    return value.IsNull() ? std::string() : value.AsString();
}

std::int32_t DummyNativeDataStore::GetInt(const std::string&, std::int32_t defaultValue) {
    engine::Console::Log("this is DummyNativeDataStore :: GetInt");
    return defaultValue;
}

float DummyNativeDataStore::GetFloat(const std::string&, float defaultValue) {
    engine::Console::Log("this is DummyNativeDataStore :: GetFloat");
    return defaultValue;
}

std::string DummyNativeDataStore::GetString(const std::string&, const std::string& defaultValue) {
    engine::Console::Log("this is DummyNativeDataStore :: GetString");
    return defaultValue;
}

std::int32_t DesktopNativeDataStore::GetInt(const std::string& key, std::int32_t defaultValue) {
    return Tcf::DefaultPreferences::GetInt(key, defaultValue);
}

float DesktopNativeDataStore::GetFloat(const std::string& key, float defaultValue) {
    return Tcf::DefaultPreferences::GetFloat(key, defaultValue);
}

std::string DesktopNativeDataStore::GetString(const std::string& key, const std::string& defaultValue) {
    return Tcf::DefaultPreferences::GetString(key, defaultValue);
}

std::int32_t NativeDataStore::GetInt(const std::string& key, std::int32_t defaultValue) {
    return Impl()->GetInt(key, defaultValue);
}

float NativeDataStore::GetFloat(const std::string& key, float defaultValue) {
    return Impl()->GetFloat(key, defaultValue);
}

std::string NativeDataStore::GetString(const std::string& key, const std::string& defaultValue) {
    return Impl()->GetString(key, defaultValue);
}

void NativeDataStore::SetImpl(std::shared_ptr<INativeDataStoreInterface> impl) {
    Current() = std::move(impl);
}

// Returns a shared owner, not a reference, so a store that is replaced during a read lives until
// that read has ended.
std::shared_ptr<INativeDataStoreInterface> NativeDataStore::Impl() {
    if (!Current()) Current() = std::make_shared<AndroidNativeDataStore>();
    return Current();
}

}  // namespace Consent
