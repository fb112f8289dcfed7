// The keystore: sealed values round-trip and hide the text, the key file is private and
// made once, and anything not sealed with this key opens as none.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/keystore/Keystore.h"
#include "tests/support/TempFolder.h"

namespace {

using engine::Keystore;

// Seals and opens strings through the static keystore and checks the result, the key file on disk
// and its permissions. The keystore's folder is shared state, so the fixture points it at a "data"
// folder inside a temporary folder before a test and clears it afterwards. Encrypt makes the key
// file when there is none, while Decrypt has to work with what is there. ResetForTests stands for
// a new run: what follows it must succeed from the file on disk.
class KeystoreTest : public ::testing::Test {
  protected:
    void SetUp() override { Keystore::SetFolder(folder_.root() / "data"); }
    // Runs before folder_ is destroyed, so the static keystore does not keep pointing into a
    // deleted folder.
    void TearDown() override { Keystore::SetFolder({}); }

    // Builds the path independently of Keystore::KeyFile(), so that the two can be compared.
    std::filesystem::path KeyFile() const { return folder_.root() / "data" / Keystore::KeyFileName; }
    static unsigned Mode(const std::filesystem::path& file) {
        // Zeroed first, so a failed stat returns mode 0, which cannot pass for 0600.
        struct stat info {};
        EXPECT_EQ(::stat(file.c_str(), &info), 0);
        // st_mode also holds the file type; the mask leaves the permission bits, so 0100600
        // becomes 0600.
        return info.st_mode & 0777;
    }

    testing_support::TempFolder folder_{"keystore"};
};

TEST_F(KeystoreTest, ValuesRoundTripAsV1Base64WithoutTheirTextAndWithAFreshNonceEachTime) {
    const std::string cases[] = {"", "x", R"({"userId":"u-81c2","password":"p4ss-w0rd-long-enough"})",
                                 "\xED\x95\x9C\xEA\xB8\x80", std::string(4096, 'k')};
    for (const std::string& plain : cases) {
        SCOPED_TRACE(plain.substr(0, 20));
        auto sealed = Keystore::Encrypt(plain);
        ASSERT_TRUE(sealed.has_value());
        EXPECT_EQ(sealed->rfind("v1:", 0), 0u);
        // The + 2 rounds up to whole three-byte groups, as padded Base64 does: an empty text gives
        // 3 + 4 * (30 / 3) = 43 characters, and 4096 bytes give 3 + 4 * 1375 = 5503.
        EXPECT_TRUE(Keystore::LooksSealed(*sealed));
        // Base64 of nonce (12) + text + tag (16).
        EXPECT_EQ(sealed->size(), 3 + 4 * ((12 + plain.size() + 16 + 2) / 3));
        // An empty text is found in any string and "x" can turn up in Base64 by chance, so neither
        // proves a leak.
        if (plain.size() > 3) {
            EXPECT_EQ(sealed->find(plain), std::string::npos);
        }
        EXPECT_EQ(Keystore::Decrypt(*sealed), plain);
        EXPECT_NE(Keystore::Encrypt(plain), sealed) << "the nonce is drawn anew";
    }
}

TEST_F(KeystoreTest, TheKeyFileIsMadeOnceByTheFirstSealPrivateAndKeptAcrossRuns) {
    EXPECT_EQ(Keystore::KeyFile(), KeyFile());
    // Has to come before the first Encrypt, while there is no key file yet.
    EXPECT_EQ(Keystore::Decrypt("v1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(KeyFile())) << "opening never makes a key";

    auto sealed = Keystore::Encrypt("secret");
    ASSERT_TRUE(sealed.has_value());
    ASSERT_TRUE(std::filesystem::exists(KeyFile()));
    EXPECT_EQ(std::filesystem::file_size(KeyFile()), Keystore::KeyBytes);
    EXPECT_EQ(Mode(KeyFile()), 0600u);
    auto firstKey = std::filesystem::last_write_time(KeyFile());
    for (const auto& entry : std::filesystem::directory_iterator(KeyFile().parent_path()))
        EXPECT_EQ(entry.path().filename(), Keystore::KeyFileName) << "no temporary file left behind";

    Keystore::ResetForTests();  // a new run reads the same key
    EXPECT_EQ(Keystore::Decrypt(*sealed), "secret");
    ASSERT_TRUE(Keystore::Encrypt("again").has_value());
    // An unchanged write time shows that the second seal after the reset did not rewrite the key.
    EXPECT_EQ(std::filesystem::last_write_time(KeyFile()), firstKey);

    // A key file someone widened is made private again when read.
    std::filesystem::permissions(KeyFile(),
                                 std::filesystem::perms::group_read | std::filesystem::perms::others_read,
                                 std::filesystem::perm_options::add);
    // The added read bits turned 0600 into 0644; the reset makes the next Decrypt go back to the
    // file.
    Keystore::ResetForTests();
    EXPECT_EQ(Keystore::Decrypt(*sealed), "secret");
    EXPECT_EQ(Mode(KeyFile()), 0600u);
}

TEST_F(KeystoreTest, AnythingNotSealedWithThisKeyOpensAsNone) {
    auto sealed = Keystore::Encrypt("the credentials");
    ASSERT_TRUE(sealed.has_value());
    std::string flipped = *sealed;
    // Index 10 is past the three-character prefix and within the 16 characters that encode the
    // nonce. Swapping A and B always changes the character and keeps the Base64 valid.
    flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
    std::string lastFlipped = *sealed;
    // The 15-byte text seals to 12 + 15 + 16 = 43 bytes, so the Base64 ends in "==". Six from the
    // end lies before that last group and falls in bytes 40 and 41, inside the tag (bytes 27 to
    // 42).
    lastFlipped[lastFlipped.size() - 6] = lastFlipped[lastFlipped.size() - 6] == 'A' ? 'B' : 'A';
    // The truncated case loses one whole Base64 group, so it still decodes, to 42 bytes instead of
    // 43, and must fail on its tag.
    const std::string cases[] = {
        "",
        "the credentials",
        R"({"userId":"u"})",
        sealed->substr(3),                      // no prefix
        "v2:" + sealed->substr(3),              // another format
        sealed->substr(0, sealed->size() - 4),  // truncated
        flipped,                                // nonce changed
        lastFlipped,                            // tag changed
        "v1:***not base64***",
        "v1:",
        "v1:QUJD",  // shorter than nonce and tag
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Keystore::Decrypt(text), std::nullopt);
    }

    // The key file lost between runs: a new key, and the old value no longer opens.
    std::filesystem::remove(KeyFile());
    Keystore::ResetForTests();
    // Here there is no key file at all; the same check after the next seal runs against a
    // different key.
    EXPECT_EQ(Keystore::Decrypt(*sealed), std::nullopt);
    auto fresh = Keystore::Encrypt("new");
    ASSERT_TRUE(fresh.has_value());
    EXPECT_EQ(Keystore::Decrypt(*fresh), "new");
    EXPECT_EQ(Keystore::Decrypt(*sealed), std::nullopt);
}

TEST_F(KeystoreTest, ADamagedKeyFileIsSetAsideAndANewKeyMade) {
    std::filesystem::create_directories(KeyFile().parent_path());
    // The temporary stream closes at the end of the statement, so the five bytes are on disk
    // before Encrypt looks for a key.
    std::ofstream(KeyFile(), std::ios::binary) << "short";
    auto sealed = Keystore::Encrypt("value");
    ASSERT_TRUE(sealed.has_value());
    EXPECT_EQ(std::filesystem::file_size(KeyFile()), Keystore::KeyBytes);
    std::filesystem::path aside = KeyFile();
    // += extends the file name itself, where /= would add a path component.
    aside += ".damaged";
    EXPECT_TRUE(std::filesystem::exists(aside));
    Keystore::ResetForTests();
    EXPECT_EQ(Keystore::Decrypt(*sealed), "value");
}

}  // namespace
