/*
 * Checks how a vendor id becomes a stable bucket number. The id is hashed with MD5, the first four
 * digest bytes are read as a signed little-endian number, and that number is reduced by a maximum.
 * The fixture swaps in a chosen id, while the reduction is also tested alone on extreme numbers.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <optional>
#include <string>

#include "foundation/diagnostics/PlatformPorts.h"
#include "foundation/util/UserUniqueIndex.h"
#include "tests/foundation/collections/LogCapture.h"

using TivraModule::Utility::UserUniqueIndex;

class UserUniqueIndexTest : public LogCaptureTest {
  protected:
    void UseVendorId(std::string vid) {
        // The function captures vid by value because it is called after this method has returned.
        // The reset follows the install so that the next lookup starts from the new id.
        TivraModule::PlatformServices::Install(std::make_shared<TivraModule::DefaultPlatformServices>(
            [vid]() -> std::optional<std::string> { return vid; }));
        UserUniqueIndex::ResetForTests();
    }
    void TearDown() override { LogCaptureTest::TearDown(); }
};

TEST_F(UserUniqueIndexTest, DigestIsMd5OfTheVendorId) {
    UseVendorId("abc");
    // MD5("abc") = 900150983cd24fb0d6963f7d28e17f72.
    const UserUniqueIndex::Digest expected{0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                           0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
    EXPECT_EQ(expected, UserUniqueIndex::HashedVid());
}

TEST_F(UserUniqueIndexTest, Buckets) {
    // "abc": the first four bytes read little-endian are 0x98500190, negative; negated that is
    // 0x67affe70 = 1739587184.
    UseVendorId("abc");
    struct Case {
        std::int32_t max;
        std::int32_t bucket;
    };
    // The sign of max does not matter: 10 and -10 both give 1739587184 % 10 = 4. A max of 0
    // returns the whole number, and 1 or -1 leaves only bucket 0.
    const Case cases[] = {
        {10, 1739587184 % 10}, {7, 1739587184 % 7}, {-10, 1739587184 % 10}, {0, 1739587184}, {-1, 0}, {1, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.bucket, UserUniqueIndex::GetUniqueIndex(c.max)) << c.max;
    EXPECT_EQ(UserUniqueIndex::GetUniqueIndex(10), UserUniqueIndex::GetUniqueIndex(10)) << "stable";
    EXPECT_EQ(0u, LineCount());
}

TEST_F(UserUniqueIndexTest, EmptyVendorIdSharesTheEmptyDigest) {
    // MD5("") = d41d8cd98f00b204e9800998ecf8427e: 0xd98c1dd4 is negative, negated 0x2673e22c.
    UseVendorId("");
    // 0x2673e22c is 645128748, so the bucket for an empty id is 748.
    EXPECT_EQ(static_cast<std::int32_t>(0x2673e22cu % 1000u), UserUniqueIndex::GetUniqueIndex(1000));
}

TEST(UserUniqueIndexBucketTest, Reduction) {
    struct Case {
        std::int32_t number, max, bucket;
    };
    // INT_MIN has no positive counterpart in 32 bits, so its rows are worked out in unsigned
    // arithmetic: 2147483648 % 10 = 8 and % 3 = 2. As max, INT_MIN counts as 2^31, which leaves 5
    // unchanged.
    const Case cases[] = {
        {-25, 10, 5},
        {25, -10, 5},
        {INT_MIN, 0, INT_MIN},  // max 0: the number unchanged
        {INT_MIN, -1, 0},
        {INT_MAX, -1, 0},
        // The most negative number: the remainder of its magnitude 2^31 stays in range.
        {INT_MIN, 10, static_cast<std::int32_t>(2147483648u % 10u)},
        {INT_MIN, 3, static_cast<std::int32_t>(2147483648u % 3u)},
        {INT_MIN, INT_MIN, 0},
        {5, INT_MIN, 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.bucket, UserUniqueIndex::Bucket(c.number, c.max)) << c.number << " % " << c.max;
}
