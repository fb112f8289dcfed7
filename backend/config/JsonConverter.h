#pragma once
// JSON text of the back-end's records and back, with the project's record mapping
// (JsonMapping.h): public fields under their own names, nulls written. A failure is logged
// at error level with its full text and gives none.
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/storage/JsonMapping.h"

namespace Backend {

class JsonConverter {
  public:
    template <typename T>
    static std::optional<std::string> Serialize(const T& value) {
        return Write(value, -1);
    }
    template <typename T>
    static std::optional<std::string> SerializePretty(const T& value) {
        return Write(value, 2);
    }
    template <typename T>
    static std::optional<T> Deserialize(std::string_view text) {
        try {
            return nlohmann::ordered_json::parse(text).template get<T>();
        } catch (const std::exception& failure) {
            TivraModule::TivraLogger::LogError(failure);
            return std::nullopt;
        }
    }

  private:
    template <typename T>
    static std::optional<std::string> Write(const T& value, int indent) {
        try {
            nlohmann::ordered_json tree = value;
            return tree.dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        } catch (const std::exception& failure) {
            TivraModule::TivraLogger::LogError(failure);
            return std::nullopt;
        }
    }
};

}  // namespace Backend
