#pragma once
// A key-value preference store: typed values, writes visible at once, kept only once saved.
#include <string>

namespace engine {

class IPrefsStore {
  public:
    virtual ~IPrefsStore() = default;

    virtual bool HasKey(const std::string& key) = 0;
    // A key holding another type answers the default.
    virtual int GetInt(const std::string& key, int def = 0) = 0;
    virtual void SetInt(const std::string& key, int value) = 0;
    virtual float GetFloat(const std::string& key, float def = 0) = 0;
    virtual void SetFloat(const std::string& key, float value) = 0;
    virtual std::string GetString(const std::string& key, const std::string& def = "") = 0;
    virtual void SetString(const std::string& key, std::string value) = 0;
    virtual void DeleteKey(const std::string& key) = 0;
    virtual void DeleteAll() = 0;
    // Commits every pending change at once; true only when they are committed.
    virtual bool Save() = 0;
};

}  // namespace engine
