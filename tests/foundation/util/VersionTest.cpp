/*
 * Covers the parsing, ordering, hashing and printing of SemanticVersion and TivraVersion. The
 * first takes three numbers out of a text and keeps the text for printing. The second may carry a
 * semantic version, a numeric code, both or neither, and what the two sides have in common decides
 * how they compare. A mismatch shows up as a warning, which the fixture reads back from the
 * sandbox's reporter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/util/SemanticVersion.h"
#include "foundation/util/TivraVersion.h"
#include "tests/foundation/doubles/FoundationDoubles.h"

using TivraModule::TivraConstants;
using TivraModule::Utility::SemanticVersion;
using TivraModule::Utility::TivraVersion;

class VersionTest : public ::testing::Test {
  protected:
    void SetUp() override { sandbox_.InstallDoubles(); }
    std::vector<std::string> Warnings() const {
        return sandbox_.reporter->Texts(TivraModule::LogLevel::Warning);
    }
    foundation_doubles::LoggerSandbox sandbox_;
};

TEST_F(VersionTest, ParsesTheFirstThreeDottedNumbers) {
    struct Case {
        std::string text;
        int major, minor, patch;
    };
    // Leading zeros are dropped in the numbers ("0621" reads as 621) but kept in ToString. In the
    // last row "7" and "1.2.x" are passed over because neither has three dotted numbers, so 3.4.5
    // is the first match.
    const std::vector<Case> cases = {
        {"24.0621.00", 24, 621, 0},
        {"1.2.3.4", 1, 2, 3},
        {"v2.10.7-beta+5", 2, 10, 7},
        {"build 7 / 1.2.x / 3.4.5", 3, 4, 5},
    };
    for (const Case& c : cases) {
        SemanticVersion version(c.text);
        EXPECT_EQ(c.major, version.major) << c.text;
        EXPECT_EQ(c.minor, version.minor) << c.text;
        EXPECT_EQ(c.patch, version.patch) << c.text;
        EXPECT_EQ(c.text, version.ToString());
    }
}

TEST_F(VersionTest, RejectsTextWithoutThreeNumbers) {
    try {
        SemanticVersion version("1.2");
        // Reached only if the constructor did not throw. FAIL records the failure and returns, so
        // a missing exception cannot pass unnoticed.
        FAIL();
    } catch (const TivraModule::ArgumentException& failure) {
        EXPECT_STREQ("Version string is not semVer format! 1.2", failure.what());
    }
    try {
        SemanticVersion version(std::optional<std::string>{});
        FAIL();
    } catch (const TivraModule::ArgumentException& failure) {
        EXPECT_STREQ("Version string cannot be null!!", failure.what());
    }
    // There are three numbers here, but the last does not fit an int; that is a different
    // exception from a malformed text.
    EXPECT_THROW(SemanticVersion("1.2.99999999999"), TivraModule::OverflowException);
    try {
        TivraVersion version(nullptr);
        FAIL();
    } catch (const TivraModule::ArgumentException& failure) {
        EXPECT_STREQ("Both cannot be null!", failure.what());
    }
}

TEST_F(VersionTest, SemanticComparisonIsNumericAndIgnoresTheText) {
    // As text "1.10.0" would sort before "1.2.3"; compared as numbers, 2 is less than 10.
    EXPECT_LT(SemanticVersion("1.2.3"), SemanticVersion("1.10.0"));
    EXPECT_GT(SemanticVersion("2.0.0"), SemanticVersion("1.99.99"));
    EXPECT_TRUE(SemanticVersion("v1.2.3").Equals(SemanticVersion("1.2.3-rc")));
    // Versions that are equal must hash alike, so the prefix and suffix of the text have to stay
    // out of the hash too.
    EXPECT_EQ(SemanticVersion("v1.2.3").GetHashCode(), SemanticVersion("1.2.3-rc").GetHashCode());
    EXPECT_NE(SemanticVersion("1.2.3").GetHashCode(), SemanticVersion("1.2.4").GetHashCode());
    EXPECT_EQ(1, SemanticVersion("1.0.1").CompareTo(SemanticVersion("1.0.0")));
}

TEST_F(VersionTest, ApplicationVersionComparisonTable) {
    struct Case {
        TivraVersion a;
        TivraVersion b;
        int sign;  // of a.CompareTo(b)
    };
    // The rows follow the order of decision: two codes settle it, then two semantic versions if
    // either code is absent. A version with neither compares as 0 with anything.
    const std::vector<Case> cases = {
        {TivraVersion("1.2.3", 10), TivraVersion("1.2.3", 11), -1},  // codes decide
        {TivraVersion("9.0.0", 10), TivraVersion("1.0.0", 11), -1},  // even against the texts
        {TivraVersion("1.2.3", 10), TivraVersion("1.10.0", 10), -1},
        {TivraVersion("1.2.4", 10), TivraVersion("1.2.3"), 1},  // semantic versions decide
        {TivraVersion("1.2.3", 10), TivraVersion("1.2.3"), 0},
        {TivraVersion("5.0.0", 20), TivraVersion(30), -1},  // code alone
        {TivraVersion(30), TivraVersion(20), 1},
        {TivraVersion("24.0621.00"), TivraVersion("24.0621.00"), 0},
        {TivraVersion("1.0.0"), TivraVersion(), 0},
        {TivraVersion(), TivraVersion(5), 0},
    };
    for (const Case& c : cases) {
        const int result = c.a.CompareTo(c.b);
        // Reduces the result to -1, 0 or 1, so that the table depends on the sign of CompareTo and
        // not on its size.
        EXPECT_EQ(c.sign, (result > 0) - (result < 0)) << c.a.ToString() << " vs " << c.b.ToString();
    }
    EXPECT_TRUE(TivraVersion("24.0621.00") >= TivraVersion("24.621.0"));
    EXPECT_TRUE(TivraVersion("1.0.0") == TivraVersion());
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(VersionTest, SemanticOnlyAgainstCodeOnlyReadsLessBothWays) {
    const TivraVersion semantic("1.0.0");
    const TivraVersion code(100);
    EXPECT_EQ(TivraConstants::Fail, semantic.CompareTo(code));
    EXPECT_EQ(1u, Warnings().size());
    EXPECT_NE(std::string::npos, Warnings()[0].find("The SemVer and the Code are not comparable!"));
    // Less-than holds in both directions for such a pair, so it is no valid ordering for std::sort
    // or a std::map key when semantic-only and code-only versions are mixed.
    EXPECT_TRUE(semantic < code);
    EXPECT_TRUE(code < semantic);
    EXPECT_TRUE(semantic <= code);
    EXPECT_FALSE(semantic > code);
    EXPECT_FALSE(semantic >= code);
    EXPECT_FALSE(semantic == code);
    EXPECT_TRUE(semantic != code);
    // The direct CompareTo call and the seven operator checks each warn once: 1 + 7 = 8.
    EXPECT_EQ(8u, Warnings().size());  // one per comparison
}

TEST_F(VersionTest, TextAndHashForms) {
    EXPECT_EQ("Version: 1.2.3, BundleVersionCode: 45", TivraVersion("1.2.3", 45).ToString());
    EXPECT_EQ("v1.2.3-rc", TivraVersion("v1.2.3-rc").ToString());
    EXPECT_EQ("1234", TivraVersion(1234).ToString());
    EXPECT_EQ("", TivraVersion().ToString());
    EXPECT_TRUE(TivraVersion("v1.2.3", 4).Equals(TivraVersion("1.2.3", 4)));
    EXPECT_EQ(TivraVersion("v1.2.3", 4).GetHashCode(), TivraVersion("1.2.3", 4).GetHashCode());
    // Equals is stricter than CompareTo: a code on one side only makes the two unequal, while the
    // comparison table gives 0 for the same kind of pair.
    EXPECT_FALSE(TivraVersion("1.2.3", 4).Equals(TivraVersion("1.2.3")));
}
