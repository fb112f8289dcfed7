#pragma once
// The store a build is made for, with its labels ("ios", "android", ...) and abbreviations
// ("ap", "go", ...). The label and abbreviation tables keep the enumeration's order, and
// the reverse look-ups search them in that order.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace TivraPlatform {

enum class StoreType : std::int32_t {
    None = 0,
    AppleStore = 1,
    GoogleStore = 2,
    AmazonStore = 3,
    MacAppStore = 4,
    WindowsStore = 5,
    WindowsStandAlone = 6,
    LinuxStandAlone = 7,
};

// The value's name ("GoogleStore"); the number as text for a value outside the enumeration.
std::string StoreTypeName(StoreType type);

using StoreTypeTable = std::vector<std::pair<StoreType, std::string>>;

class StoreTypeExtensions {
  public:
    // Empty text for a number outside the table.
    static std::string ToLabel(StoreType type);
    static std::string ToAbbr(StoreType type);
    // Ignoring case; an unknown text is reported through Assertion.Check and gives None.
    static StoreType FromLabel(std::string_view label);
    static StoreType FromAbbr(std::string_view abbr);

    static const StoreTypeTable& Labels();
    static const StoreTypeTable& Abbreviations();
};

class Constants {
  public:
    static const StoreTypeTable& storeLabels() { return StoreTypeExtensions::Labels(); }
    static const StoreTypeTable& storeAbbr() { return StoreTypeExtensions::Abbreviations(); }
};

// The table's storeType member: the number or the value's name (case ignored).
void to_json(nlohmann::ordered_json& json, const StoreType& type);
void from_json(const nlohmann::ordered_json& json, StoreType& type);

}  // namespace TivraPlatform
