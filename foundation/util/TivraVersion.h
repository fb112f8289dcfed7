#pragma once
// An application version: an optional semantic version and an optional version code (the
// store's build number). When both sides carry both, the codes decide unless equal, then the
// semantic versions; otherwise the semantic versions when both have one, else the codes. A
// semantic-only version against a code-only one is not comparable: CompareTo logs a warning
// and answers Fail, which every operator reads as "less" (so both a < b and b < a hold).
#include <cstdint>
#include <optional>
#include <string>

#include "foundation/util/SemanticVersion.h"

namespace TivraModule::Utility {

class TivraVersion {
  public:
    // Neither part (compares equal to everything).
    TivraVersion() = default;
    // A semantic version when the text is given, the code when given; neither throws
    // ArgumentException("Both cannot be null!"), bad text the semantic version's error.
    explicit TivraVersion(const std::optional<std::string>& versionString,
                          std::optional<std::int32_t> versionCode = std::nullopt);
    TivraVersion(const char* versionString, std::optional<std::int32_t> versionCode = std::nullopt);
    explicit TivraVersion(std::int32_t versionCode);

    bool HasSemanticVersion() const { return semanticVersion.has_value(); }
    bool HasVersionCode() const { return versionCode.has_value(); }

    std::int32_t CompareTo(const TivraVersion& other) const;
    bool Equals(const TivraVersion& other) const;
    std::int32_t GetHashCode() const;
    // "Version: {text}, BundleVersionCode: {code}", the text alone, the code alone, or "".
    std::string ToString() const;

    friend bool operator==(const TivraVersion& a, const TivraVersion& b) { return a.CompareTo(b) == 0; }
    friend bool operator!=(const TivraVersion& a, const TivraVersion& b) { return a.CompareTo(b) != 0; }
    friend bool operator<(const TivraVersion& a, const TivraVersion& b) { return a.CompareTo(b) < 0; }
    friend bool operator<=(const TivraVersion& a, const TivraVersion& b) { return a.CompareTo(b) < 1; }
    friend bool operator>(const TivraVersion& a, const TivraVersion& b) { return a.CompareTo(b) > 0; }
    friend bool operator>=(const TivraVersion& a, const TivraVersion& b) { return a.CompareTo(b) >= 0; }

    std::optional<SemanticVersion> semanticVersion;
    std::optional<std::int32_t> versionCode;
};

}  // namespace TivraModule::Utility
