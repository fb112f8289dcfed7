#pragma once
// A small typed key-value facade over the device's default preference store, where a
// consent platform keeps the IAB TCF values. The implementation is chosen at start-up: on
// this machine the desktop store over the TCF stand-in; on Android the shared preferences
// through the Java bridge (the default when none was chosen).
#include <cstdint>
#include <memory>
#include <string>

namespace Consent {

class INativeDataStoreInterface {
  public:
    virtual ~INativeDataStoreInterface() = default;
    virtual std::int32_t GetInt(const std::string& key, std::int32_t defaultValue) = 0;
    virtual float GetFloat(const std::string& key, float defaultValue) = 0;
    virtual std::string GetString(const std::string& key, const std::string& defaultValue) = 0;
};

// Android's default shared preferences ("<package>_preferences", private), one chain of Java
// calls a read; every default without a Java call when not running on Android.
class AndroidNativeDataStore final : public INativeDataStoreInterface {
  public:
    std::int32_t GetInt(const std::string& key, std::int32_t defaultValue) override;
    float GetFloat(const std::string& key, float defaultValue) override;
    std::string GetString(const std::string& key, const std::string& defaultValue) override;
};

// Logs a fixed line and answers the default.
class DummyNativeDataStore final : public INativeDataStoreInterface {
  public:
    std::int32_t GetInt(const std::string& key, std::int32_t defaultValue) override;
    float GetFloat(const std::string& key, float defaultValue) override;
    std::string GetString(const std::string& key, const std::string& defaultValue) override;
};

// The desktop's default preferences, where the UMP stand-in writes.
class DesktopNativeDataStore final : public INativeDataStoreInterface {
  public:
    std::int32_t GetInt(const std::string& key, std::int32_t defaultValue) override;
    float GetFloat(const std::string& key, float defaultValue) override;
    std::string GetString(const std::string& key, const std::string& defaultValue) override;
};

class NativeDataStore {
  public:
    // A read of a value stored under another type throws (the caller logs it).
    static std::int32_t GetInt(const std::string& key, std::int32_t defaultValue);
    static float GetFloat(const std::string& key, float defaultValue);
    static std::string GetString(const std::string& key, const std::string& defaultValue);

    // Null goes back to the Android store on the next read.
    static void SetImpl(std::shared_ptr<INativeDataStoreInterface> impl);
    static std::shared_ptr<INativeDataStoreInterface> Impl();
};

}  // namespace Consent
