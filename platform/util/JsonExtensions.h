#pragma once
// Validate-then-parse of outside JSON into a list, and a text dictionary to JSON text.
// Every failure (a parse error, an element of the wrong type) is logged and gives absent.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/storage/SimpleJsonConverter.h"
#include "platform/util/JsonValidator.h"

namespace TivraPlatform {

class JsonExtensions {
  public:
    // Absent, without a log line, when the text fails JsonValidator.
    static std::optional<std::vector<nlohmann::ordered_json>> arrayListFromJson(std::string_view json);

    template <typename T>
    static std::optional<std::vector<T>> listFromJson(std::string_view json) {
        return TivraModule::GuardRun(TivraModule::GuardStyle::ProfiledPlatform, "listFromJson", [&] {
            std::optional<std::vector<nlohmann::ordered_json>> items = ParseList(json);
            if (!items) return std::optional<std::vector<T>>();
            std::vector<T> out;
            out.reserve(items->size());
            for (const auto& item : *items) out.push_back(item.template get<T>());
            return std::optional<std::vector<T>>(std::move(out));
        });
    }

    // One object, one string member per entry, in the map's own order.
    template <typename Map>
    static std::optional<std::string> toJson(const Map& obj) {
        return TivraModule::GuardRun(TivraModule::GuardStyle::ProfiledPlatform, "toJson", [&] {
            nlohmann::ordered_json tree = nlohmann::ordered_json::object();
            for (const auto& [key, value] : obj) tree[std::string(key)] = std::string(value);
            return std::optional<std::string>(
                TivraModule::SimpleJsonBase::SimpleJsonConverter::Serialize(tree));
        });
    }

  private:
    // Unguarded core of the list forms: absent for text that fails validation.
    static std::optional<std::vector<nlohmann::ordered_json>> ParseList(std::string_view json);
};

}  // namespace TivraPlatform
