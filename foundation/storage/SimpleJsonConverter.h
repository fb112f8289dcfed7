#pragma once
// Objects to JSON text and back through one installable serializer, so modules depend on
// this facade and not on a JSON library. The serializer turns text into a JSON tree and
// back; values are mapped to and from trees with the mapping of JsonMapping.h. Nothing here
// is guarded: every failure (no serializer, invalid text, a value that does not convert)
// reaches the caller as thrown.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "foundation/storage/JsonMapping.h"

namespace TivraModule::SimpleJsonBase {

class ISimpleJsonSerializer {
  public:
    virtual ~ISimpleJsonSerializer() = default;
    // A JSON tree (null for a null object) to text.
    virtual std::string Serialize(const nlohmann::ordered_json& value) = 0;
    // Text to a JSON tree; invalid text throws.
    virtual nlohmann::ordered_json Deserialize(std::string_view text) = 0;
};

class SimpleJsonConverter {
  public:
    using SerializerFactory = std::function<std::shared_ptr<ISimpleJsonSerializer>()>;

    // The installed serializer; when none is installed the known serializer types are
    // searched in order and the first one made is installed. None found throws
    // NullReferenceException("Serializer Not Initialized") and installs nothing.
    static std::shared_ptr<ISimpleJsonSerializer> Serializer();
    // Null makes the next read search again.
    static void SetSerializer(std::shared_ptr<ISimpleJsonSerializer> serializer);
    // Whether one is installed, without searching.
    static bool HasSerializer();

    // The serializer types the search walks, in order; PackageJsonSerializer is the only
    // one shipped. A factory that throws ends the search with its failure.
    static std::vector<SerializerFactory>& SerializerTypes();

    template <typename T>
    requires(!std::is_pointer_v<T>) static std::string Serialize(const T& value) {
        auto serializer = Serializer();
        nlohmann::ordered_json tree = value;
        return serializer->Serialize(tree);
    }
    template <typename T>
    static std::string Serialize(const T* value) {
        auto serializer = Serializer();
        nlohmann::ordered_json tree =
            value != nullptr ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
        return serializer->Serialize(tree);
    }
    static std::string Serialize(std::nullptr_t);

    template <typename T>
    static T Deserialize(std::string_view text) {
        auto serializer = Serializer();
        return serializer->Deserialize(text).template get<T>();
    }
};

// The shipped serializer: the JSON library with its defaults (compact text).
class PackageJsonSerializer final : public ISimpleJsonSerializer {
  public:
    PackageJsonSerializer() = default;
    // Start-up: installs a PackageJsonSerializer unless a serializer is already installed.
    static void Initialize();

    std::string Serialize(const nlohmann::ordered_json& value) override;
    nlohmann::ordered_json Deserialize(std::string_view text) override;
};

}  // namespace TivraModule::SimpleJsonBase
