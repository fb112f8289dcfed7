/*
 * Holds one process-wide serializer in an atomic slot that the facade reads for each conversion.
 * When the slot is empty, Serializer walks the factory list, stores the first instance made and
 * returns it; SetSerializer replaces the slot directly. PackageJsonSerializer is both the list's
 * starting entry and what Initialize installs.
 */
#include "foundation/storage/SimpleJsonConverter.h"

#include <atomic>

#include "foundation/diagnostics/TivraException.h"

namespace TivraModule::SimpleJsonBase {
namespace {

// Atomic so two threads installing on first use at once stay well defined; the instances
// hold no state, so whichever wins is fine.
std::atomic<std::shared_ptr<ISimpleJsonSerializer>>& Installed() {
    static std::atomic<std::shared_ptr<ISimpleJsonSerializer>> installed;
    return installed;
}

std::shared_ptr<ISimpleJsonSerializer> FindSerializer() {
    for (const auto& factory : SimpleJsonConverter::SerializerTypes()) {
        // Calling an empty std::function would throw std::bad_function_call, so it is skipped; a
        // factory that returns null is passed over too.
        if (!factory) continue;
        auto instance = factory();
        if (instance) return instance;
    }
    throw NullReferenceException("Serializer Not Initialized");
}

}  // namespace

std::vector<SimpleJsonConverter::SerializerFactory>& SimpleJsonConverter::SerializerTypes() {
    static std::vector<SerializerFactory> types{[] { return std::make_shared<PackageJsonSerializer>(); }};
    return types;
}

std::shared_ptr<ISimpleJsonSerializer> SimpleJsonConverter::Serializer() {
    // The loaded shared_ptr keeps the serializer alive for this caller even if SetSerializer
    // replaces it meanwhile.
    auto current = Installed().load();
    if (current) return current;
    current = FindSerializer();
    Installed().store(current);
    return current;
}

void SimpleJsonConverter::SetSerializer(std::shared_ptr<ISimpleJsonSerializer> serializer) {
    Installed().store(std::move(serializer));
}

bool SimpleJsonConverter::HasSerializer() {
    return Installed().load() != nullptr;
}

// A bare nullptr gives the pointer template no type to deduce, so it has its own overload.
std::string SimpleJsonConverter::Serialize(std::nullptr_t) {
    auto serializer = Serializer();
    return serializer->Serialize(nlohmann::ordered_json(nullptr));
}

void PackageJsonSerializer::Initialize() {
    if (!SimpleJsonConverter::HasSerializer())
        SimpleJsonConverter::SetSerializer(std::make_shared<PackageJsonSerializer>());
}

std::string PackageJsonSerializer::Serialize(const nlohmann::ordered_json& value) {
    return JsonMapping::DumpOutsideText(value);
}

nlohmann::ordered_json PackageJsonSerializer::Deserialize(std::string_view text) {
    return nlohmann::ordered_json::parse(text);
}

}  // namespace TivraModule::SimpleJsonBase
