#pragma once
// A three-number version read out of a version text: the first "major.minor.patch" run
// anywhere in it ("v24.0621.00-beta" is 24, 621, 0). The whole text is kept for display.
#include <cstdint>
#include <optional>
#include <string>

namespace TivraModule::Utility {

class SemanticVersion {
  public:
    // Throws ArgumentException for no text ("Version string cannot be null!!") or text without
    // three dotted numbers ("Version string is not semVer format! " + text), OverflowException
    // for a number beyond 32 bits.
    explicit SemanticVersion(const std::optional<std::string>& versionString);
    SemanticVersion(const char* versionString);

    const std::string& VersionString() const { return versionString_; }
    std::int32_t major = 0;
    std::int32_t minor = 0;
    std::int32_t patch = 0;

    // -1, 0 or 1 by major, then minor, then patch.
    std::int32_t CompareTo(const SemanticVersion& other) const;
    // The three numbers only; the texts may differ.
    bool Equals(const SemanticVersion& other) const;
    // From the three numbers only, so versions that are equal hash alike.
    std::int32_t GetHashCode() const;
    std::string ToString() const;

    friend bool operator==(const SemanticVersion& a, const SemanticVersion& b) { return a.CompareTo(b) == 0; }
    friend bool operator!=(const SemanticVersion& a, const SemanticVersion& b) { return a.CompareTo(b) != 0; }
    friend bool operator<(const SemanticVersion& a, const SemanticVersion& b) { return a.CompareTo(b) < 0; }
    friend bool operator<=(const SemanticVersion& a, const SemanticVersion& b) { return a.CompareTo(b) < 1; }
    friend bool operator>(const SemanticVersion& a, const SemanticVersion& b) { return a.CompareTo(b) > 0; }
    friend bool operator>=(const SemanticVersion& a, const SemanticVersion& b) { return a.CompareTo(b) >= 0; }

  private:
    std::string versionString_;
};

}  // namespace TivraModule::Utility
