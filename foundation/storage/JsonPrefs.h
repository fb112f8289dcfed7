#pragma once
// A preference key holding one record as compact JSON (the record's fields under their
// names, by the project's JSON mapping), with an in-memory cache of the record last read or
// written. Set caches the caller's own object, so later changes to it show through Get
// until the next Set stores them. Never asks the store to save.
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/storage/JsonMapping.h"

namespace TivraModule::Core {

template <typename T>
class JsonPrefs {
  public:
    explicit JsonPrefs(std::string key) : key_(std::move(key)) {}
    const std::string& Key() const { return key_; }

    // The cache when set; else the stored record (cached), or defaultValue when nothing is
    // stored (nothing cached). Stored text that does not read as a T is a failure: a
    // warning, no record, and nothing cached.
    std::shared_ptr<T> Get(std::shared_ptr<T> defaultValue = nullptr) {
        return GuardRun(GuardStyle::Utility, "Get", [&]() -> std::shared_ptr<T> {
            if (cache_) return cache_;
            const std::string text = engine::PlayerPrefs::GetString(key_, "");
            if (text.empty()) return defaultValue;
            auto value = std::make_shared<T>(nlohmann::ordered_json::parse(text).template get<T>());
            cache_ = value;
            return value;
        });
    }

    // Stores the record's JSON and caches the record itself. A null record stores the empty
    // text. A failure leaves both the stored text and the cache as they were.
    std::int32_t Set(std::shared_ptr<T> value) {
        return GuardRun(GuardStyle::Utility, "Set", TivraConstants::Fail, [&] {
            std::string text;
            if (value) text = JsonMapping::DumpOutsideText(nlohmann::ordered_json(*value));
            engine::PlayerPrefs::SetString(key_, std::move(text));
            cache_ = std::move(value);
            return TivraConstants::Success;
        });
    }

    const std::shared_ptr<T>& Cache() const { return cache_; }

  private:
    std::string key_;
    std::shared_ptr<T> cache_;
};

}  // namespace TivraModule::Core
