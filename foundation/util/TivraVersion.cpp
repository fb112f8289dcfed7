/*
 * Builds, orders, hashes and prints a version made of an optional semantic part and an optional
 * integer code. The constructors fill the two parts, and the other methods read them without
 * changing them. CompareTo asks Equals first and then picks a part present on both sides. The
 * header's comparison operators all go through CompareTo, so they can differ from Equals.
 */
#include "foundation/util/TivraVersion.h"

#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"

namespace TivraModule::Utility {
namespace {

// Compares instead of subtracting, since a difference such as INT32_MIN - 1 would overflow.
std::int32_t CompareCodes(std::int32_t a, std::int32_t b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

TivraVersion::TivraVersion(const std::optional<std::string>& versionString, std::optional<std::int32_t> code)
    : versionCode(code) {
    if (versionString) {
        semanticVersion.emplace(versionString);
    } else if (!code) {
        throw ArgumentException("Both cannot be null!", "");
    }
}

// A null pointer becomes an empty optional, because building a std::string from null is undefined;
// the delegated constructor then decides whether the code suffices.
TivraVersion::TivraVersion(const char* versionString, std::optional<std::int32_t> code)
    : TivraVersion(versionString != nullptr ? std::optional<std::string>(versionString) : std::nullopt,
                   code) {}

TivraVersion::TivraVersion(std::int32_t code) : versionCode(code) {}

std::int32_t TivraVersion::CompareTo(const TivraVersion& other) const {
    return GuardRun(GuardStyle::Utility, "CompareTo", TivraConstants::Fail, [&]() -> std::int32_t {
        if (Equals(other)) return 0;
        if (semanticVersion && other.semanticVersion) {
            if (versionCode && other.versionCode && *versionCode != *other.versionCode)
                return CompareCodes(*versionCode, *other.versionCode);
            return semanticVersion->CompareTo(*other.semanticVersion);
        }
        if (versionCode && other.versionCode) return CompareCodes(*versionCode, *other.versionCode);
        const bool mineOnlySemantic = semanticVersion && !versionCode;
        const bool otherOnlySemantic = other.semanticVersion && !other.versionCode;
        const bool mineOnlyCode = versionCode && !semanticVersion;
        const bool otherOnlyCode = other.versionCode && !other.semanticVersion;
        if ((mineOnlySemantic && otherOnlyCode) || (mineOnlyCode && otherOnlySemantic))
            throw InvalidOperationException("The SemVer and the Code are not comparable!");
        // Reached when one side has neither part, so an empty version compares as 0 with a
        // code-only 42 although Equals says false.
        return 0;
    });
}

bool TivraVersion::Equals(const TivraVersion& other) const {
    return TIVRA_GUARD_ZERO(Utility) {
        // Once presence matches, checking one side is enough to dereference both.
        if (semanticVersion.has_value() != other.semanticVersion.has_value()) return false;
        if (semanticVersion && !semanticVersion->Equals(*other.semanticVersion)) return false;
        return versionCode == other.versionCode;
    };
}

std::int32_t TivraVersion::GetHashCode() const {
    return TIVRA_GUARD_ZERO(Utility) {
        const std::uint32_t semantic =
            semanticVersion ? static_cast<std::uint32_t>(semanticVersion->GetHashCode()) : 0u;
        const std::uint32_t code = versionCode ? static_cast<std::uint32_t>(*versionCode) : 0u;
        // Unsigned arithmetic wraps where signed overflow would be undefined. A missing part
        // counts as 0, so a code-only version 42 hashes to (0 * 397) ^ 42 = 42.
        return static_cast<std::int32_t>((semantic * 397u) ^ code);
    };
}

std::string TivraVersion::ToString() const {
    return TIVRA_GUARD_ZERO(Utility) {
        if (semanticVersion && versionCode)
            return "Version: " + semanticVersion->VersionString() +
                   ", BundleVersionCode: " + std::to_string(*versionCode);
        if (semanticVersion) return semanticVersion->VersionString();
        if (versionCode) return std::to_string(*versionCode);
        return std::string();
    };
}

}  // namespace TivraModule::Utility
