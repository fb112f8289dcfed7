#pragma once
// Markers that classify operations and classes; nothing reads them while the system runs.
#include <cstdint>
#include <string>

namespace TivraModule {

// Bit flags; note that None is 1, not 0.
enum class FlagType : std::int32_t {
    None = 1,
    MemoryAllocate = 2,
    FileSystem = 4,
    Network = 8,
    UIDraw = 16,
    Serialization = 32,
    Reflection = 64,
    Asynchronous = 128,
    Unknown = 1 << 30,
};

constexpr FlagType operator|(FlagType a, FlagType b) {
    return static_cast<FlagType>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}
constexpr FlagType operator&(FlagType a, FlagType b) {
    return static_cast<FlagType>(static_cast<std::int32_t>(a) & static_cast<std::int32_t>(b));
}

struct ErrorTrackedAttribute {
    FlagType Type = FlagType::None;
};

struct LogCategoryAttribute {
    std::string category;
};

}  // namespace TivraModule
