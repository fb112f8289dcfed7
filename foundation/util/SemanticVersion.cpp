/*
 * Turns a version text into three integers once, at construction, and afterwards compares and
 * hashes only those integers. FindSemVer cuts out the three digit runs as text and ParseDigits
 * converts them, so a wrong shape and a too large number fail at different steps. The constructors
 * are not guarded and their exceptions reach the caller, while the other methods defined here run
 * inside a guard.
 */
#include "foundation/util/SemanticVersion.h"

#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraException.h"

namespace TivraModule::Utility {
namespace {

// Expects digits only, which FindSemVer ensures. Leading zeros vanish: "0621" gives 621.
std::int32_t ParseDigits(const std::string& digits) {
    std::int64_t value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
        // Tested after each digit, so the 64-bit value cannot overflow however long the run is.
        if (value > INT32_MAX) throw OverflowException();
    }
    return static_cast<std::int32_t>(value);
}

// Only for numbers known to differ; equal ones would give 1.
std::int32_t Compare(std::int32_t a, std::int32_t b) {
    return a < b ? -1 : 1;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The first match of (\d+)\.(\d+)\.(\d+): digit runs cannot give back digits to a '.', so
// only maximal runs starting at a run's first digit need trying.
bool FindSemVer(const std::string& text, std::string (&parts)[3]) {
    const std::size_t n = text.size();
    for (std::size_t start = 0; start < n; ++start) {
        // Skips starts in the middle of a run, so "12.3" is not tried again from the 2.
        if (!IsDigit(text[start]) || (start > 0 && IsDigit(text[start - 1]))) continue;
        std::size_t pos = start;
        bool ok = true;
        for (int part = 0; part < 3 && ok; ++part) {
            const std::size_t from = pos;
            while (pos < n && IsDigit(text[pos])) ++pos;
            ok = pos > from;
            if (ok) parts[part] = text.substr(from, pos - from);
            if (ok && part < 2) {
                ok = pos < n && text[pos] == '.';
                ++pos;
            }
        }
        // A failed start may leave earlier parts filled, but a later match overwrites all three.
        // In "1.2-3.4.5" the starts at 1 and 2 fail and the result is 3, 4, 5.
        if (ok) return true;
    }
    return false;
}

}  // namespace

// Maps a null pointer to an absent value, since building a std::string from null is undefined.
SemanticVersion::SemanticVersion(const char* versionString)
    : SemanticVersion(versionString != nullptr ? std::optional<std::string>(versionString) : std::nullopt) {}

SemanticVersion::SemanticVersion(const std::optional<std::string>& versionString) {
    if (!versionString) throw ArgumentException("Version string cannot be null!!", "");
    std::string parts[3];
    if (!FindSemVer(*versionString, parts))
        throw ArgumentException("Version string is not semVer format! " + *versionString, "");
    versionString_ = *versionString;
    major = ParseDigits(parts[0]);
    minor = ParseDigits(parts[1]);
    patch = ParseDigits(parts[2]);
}

// The first differing number decides, as numbers and not as text: 1.10.0 is above 1.9.5.
std::int32_t SemanticVersion::CompareTo(const SemanticVersion& other) const {
    return TIVRA_GUARD_ZERO(Utility)->std::int32_t {
        if (major != other.major) return Compare(major, other.major);
        if (minor != other.minor) return Compare(minor, other.minor);
        if (patch != other.patch) return Compare(patch, other.patch);
        return 0;
    };
}

bool SemanticVersion::Equals(const SemanticVersion& other) const {
    return TIVRA_GUARD_ZERO(Utility) {
        return major == other.major && minor == other.minor && patch == other.patch;
    };
}

std::int32_t SemanticVersion::GetHashCode() const {
    return TIVRA_GUARD_ZERO(Utility) {
        // Unsigned arithmetic makes the wrap-around well defined. For 1.2.3 the steps are 1, then
        // 397 ^ 2 = 399, then 158403 ^ 3 = 158400.
        std::uint32_t hash = static_cast<std::uint32_t>(major);
        hash = (hash * 397u) ^ static_cast<std::uint32_t>(minor);
        hash = (hash * 397u) ^ static_cast<std::uint32_t>(patch);
        return static_cast<std::int32_t>(hash);
    };
}

std::string SemanticVersion::ToString() const {
    return TIVRA_GUARD_ZERO(Utility) {
        return versionString_;
    };
}

}  // namespace TivraModule::Utility
