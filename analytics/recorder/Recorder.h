#pragma once
// Typed values under text keys, in memory or in the preference store. A recorder reads and
// writes a closed set of kinds (int, bool, float, text, date-time); any other type goes
// through its JSON form (nlohmann's to_json / from_json). Reads never fail to the caller: a
// missing key or an unreadable value gives the default; a failed write answers false.
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/TypeName.h"
#include "foundation/time/DateTime.h"

namespace Analytics {

using RecordValue = std::variant<std::int32_t, bool, float, std::string, TivraModule::DateTime, nlohmann::ordered_json>;

class IRecorder {
  public:
    virtual ~IRecorder() = default;

    template <typename T>
    T Get(const std::string& key, const T& defaultValue);
    template <typename T>
    bool Set(const std::string& key, const T& value);
    virtual bool HasKey(const std::string& key) = 0;
    virtual void DeleteKey(const std::string& key) = 0;
    virtual void SaveAll() = 0;
    virtual void DeleteAll() = 0;

  protected:
    // The kind a read asks for: the variant's index; a JSON request names its type.
    enum class Kind : std::size_t { Int = 0, Bool, Float, Text, Date, Json };

    // The stored value converted to the kind asked for; none when absent or unreadable (the
    // recorder has logged why).
    virtual std::optional<RecordValue> Read(const std::string& key, Kind kind, const std::string& typeName) = 0;
    virtual bool Write(const std::string& key, RecordValue value, const std::string& typeName) = 0;
    // A JSON value that did not convert into the type asked for.
    virtual void ReadFailed(const std::string& key, const std::string& typeName, const std::string& message) = 0;
    virtual void WriteFailed(const std::string& key, const std::string& typeName, const std::string& message) = 0;

  private:
    template <typename T>
    static constexpr Kind KindOf() {
        if constexpr (std::is_same_v<T, bool>) return Kind::Bool;
        else if constexpr (std::is_same_v<T, std::int32_t>) return Kind::Int;
        else if constexpr (std::is_same_v<T, float>) return Kind::Float;
        else if constexpr (std::is_same_v<T, std::string>) return Kind::Text;
        else if constexpr (std::is_same_v<T, TivraModule::DateTime>) return Kind::Date;
        else return Kind::Json;
    }
};

template <typename T>
T IRecorder::Get(const std::string& key, const T& defaultValue) {
    constexpr Kind kind = KindOf<T>();
    const std::string typeName = engine::TypeName<T>();
    std::optional<RecordValue> value = Read(key, kind, typeName);
    if (!value) return defaultValue;
    if constexpr (kind == Kind::Json) {
        const auto* json = std::get_if<nlohmann::ordered_json>(&*value);
        if (json == nullptr) return defaultValue;
        if constexpr (std::is_same_v<T, nlohmann::ordered_json>) {
            return *json;
        } else {
            try {
                return json->template get<T>();
            } catch (const std::exception& failure) {
                ReadFailed(key, typeName, failure.what());
                return defaultValue;
            }
        }
    } else {
        const T* typed = std::get_if<T>(&*value);
        return typed != nullptr ? *typed : defaultValue;
    }
}

template <typename T>
bool IRecorder::Set(const std::string& key, const T& value) {
    constexpr Kind kind = KindOf<T>();
    if constexpr (kind == Kind::Json) {
        nlohmann::ordered_json json;
        try {
            json = value;
        } catch (const std::exception& failure) {
            WriteFailed(key, engine::TypeName<T>(), failure.what());
            return false;
        }
        return Write(key, RecordValue(std::move(json)), engine::TypeName<T>());
    } else {
        return Write(key, RecordValue(value), engine::TypeName<T>());
    }
}

// Keeps every value in a map for the life of the object; SaveAll does nothing.
class MemoryRecorder : public IRecorder {
  public:
    bool HasKey(const std::string& key) override;
    void DeleteKey(const std::string& key) override;
    void SaveAll() override {}
    void DeleteAll() override;

  protected:
    struct Entry {
        RecordValue value;
        std::string typeName;
    };
    std::optional<RecordValue> Read(const std::string& key, Kind kind, const std::string& typeName) override;
    bool Write(const std::string& key, RecordValue value, const std::string& typeName) override;
    void ReadFailed(const std::string& key, const std::string& typeName, const std::string& message) override;
    void WriteFailed(const std::string& key, const std::string& typeName, const std::string& message) override;
    // The keys in the order they were first set.
    std::vector<std::string> Keys() const;

  private:
    std::vector<std::pair<std::string, Entry>> records_;
};

// Reads and writes the engine's preference store: int and bool (1 or 0) as integers, float,
// text, a date-time as the text "yyyy-MM-dd HH:mm:ss", anything else as its JSON text. Set
// does not flush; SaveAll does.
class PrefsRecorder : public IRecorder {
  public:
    bool HasKey(const std::string& key) override;
    void DeleteKey(const std::string& key) override;
    void SaveAll() override;
    // Deletes nothing: the recorder does not know which keys are its own, and the store holds
    // the wallet, the profile and the consent as well (logged as an error).
    void DeleteAll() override;

  protected:
    std::optional<RecordValue> Read(const std::string& key, Kind kind, const std::string& typeName) override;
    bool Write(const std::string& key, RecordValue value, const std::string& typeName) override;
    void ReadFailed(const std::string& key, const std::string& typeName, const std::string& message) override;
    void WriteFailed(const std::string& key, const std::string& typeName, const std::string& message) override;
};

}  // namespace Analytics
