// The general AES cipher: key sizes against openssl's answers, argument sizes, padding
// checked by the cipher, and agreement with the request encryptor.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Console.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/network/Cipher.h"
#include "foundation/network/Encryptor.h"
#include "tests/foundation/doubles/FoundationDoubles.h"
#include "tests/support/CapturingConsole.h"

namespace {

using TivraPlatform::Core::Security::Cipher;
using Bytes = Cipher::Bytes;

// Copies the characters without a terminator, so the length of a literal is exactly the key or IV
// size under test.
Bytes B(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

class CipherTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sandbox.RecordMainThread();
        sandbox.InstallDoubles();
        TivraModule::TivraLogger::SetCurrentLogLevel(TivraModule::LogLevel::Log);
        // Cleared last, so lines logged while the doubles are installed do not count towards
        // Errors().
        console.Clear();
    }
    std::size_t Errors() const { return console.Count(engine::LogType::Error); }

    foundation_doubles::LoggerSandbox sandbox;
    testing_support::CapturingConsole console;
    // 16 bytes, one AES block. CBC needs that size whatever the key length.
    const Bytes iv = B("ivivivivivivivi0");
};

TEST_F(CipherTest, KeyLengthChoosesTheAesVariant) {
    struct Case {
        std::string key;
        std::string cipher;  // openssl enc -aes-{128,192,256}-cbc of "cipher text"
    };
    // Keys of 16, 24 and 32 bytes. "cipher text" is 11 bytes, so padding fills one block and the
    // three answers are 24 Base64 characters long.
    const std::vector<Case> cases = {
        {"testkey123456789", "Gn5IWCN+V+cv+liIqyOmnA=="},
        {"0123456789abcdefghijklmn", "hgzipe2yZS/IqaMcdCa+Gg=="},
        {"0123456789abcdefghijklmnopqrstuv", "LihcOHdNDVK+/czdl+/MjA=="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.size());
        EXPECT_EQ(Cipher::Encrypt(std::string("cipher text"), B(c.key), iv), c.cipher);
        EXPECT_EQ(Cipher::Decrypt(c.cipher, B(c.key), iv), "cipher text");
    }
    // 34 bytes in UTF-8, since the three Korean letters take three bytes apiece. It spans three
    // blocks, so chaining is covered as well as the single block above.
    const std::string text = "한국어 and English, 32-byte key";
    const Bytes key32 = B(cases[2].key);
    EXPECT_EQ(Cipher::Decrypt(Cipher::Encrypt(text, key32, iv), key32, iv), text);
    EXPECT_EQ(Errors(), 0u);
}

TEST_F(CipherTest, WrongSizedKeyOrIvAnswersAbsent) {
    const Bytes good = B("testkey123456789");
    const std::string sample = "Gn5IWCN+V+cv+liIqyOmnA==";
    struct Case {
        const char* why;
        Bytes key;
        Bytes iv;
    };
    // Sizes one byte off the valid ones, plus empty. The bare iv here is the fixture's good one,
    // so a row has a single wrong argument.
    const std::vector<Case> cases = {
        {"empty key", {}, iv},
        {"15-byte key", B("testkey12345678"), iv},
        {"33-byte key", B("0123456789abcdefghijklmnopqrstuvw"), iv},
        {"15-byte IV", good, B("ivivivivivivivi")},
        {"17-byte IV", good, B("ivivivivivivivi01")},
        {"empty IV", good, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        console.Clear();
        EXPECT_EQ(Cipher::Encrypt(std::string("cipher text"), c.key, c.iv), std::nullopt);
        EXPECT_EQ(Cipher::Decrypt(sample, c.key, c.iv), std::nullopt);
        // One error from Encrypt and one from Decrypt; the Clear above keeps the count to this
        // row.
        EXPECT_EQ(Errors(), 2u);
    }
}

TEST_F(CipherTest, BadInputAnswersAbsent) {
    const Bytes key = B("testkey123456789");
    struct Case {
        const char* why;
        std::optional<std::string> cipher;
    };
    // The rows fail at successive stages: no input, Base64 of 22 characters, 15 decoded bytes, no
    // block at all, and a last byte of 3 whose third byte from the end is 2.
    const std::vector<Case> cases = {
        {"absent", std::nullopt},
        {"not Base64", "Gn5IWCN+V+cv+liIqyOmnA"},
        {"not whole blocks", "YWJjZGVmZ2hpamtsbW5v"},
        {"empty", ""},
        {"tail 02 03 03", "iDiTWlefoEb2AHmixifjcQ=="},  // under key = IV = the test key
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(Cipher::Decrypt(c.cipher, key, key), std::nullopt);
    }
    // A wrong key leaves a padding the cipher refuses (for this sample; the format has no MAC).
    EXPECT_EQ(Cipher::Decrypt(std::string("Gn5IWCN+V+cv+liIqyOmnA=="), B("0123456789abcdef"), iv),
              std::nullopt);
}

TEST_F(CipherTest, AbsentPlainTextIsEncipheredAsEmptyText) {
    const Bytes key = B("testkey123456789");
    // The answer is one block of sixteen 16s, the same ciphertext that empty text gives.
    EXPECT_EQ(Cipher::Encrypt(std::nullopt, key, key), "gYmsezTuyEiarBg8R8qZ7g==");
    EXPECT_EQ(Errors(), 0u);
}

TEST_F(CipherTest, AgreesWithTheRequestEncryptor) {
    ASSERT_TRUE(Korvane::Encryptor::InstallRequestKey("testkey123456789"));
    const Bytes key = B("testkey123456789");
    // Lengths of 0, 11, 16 and 15 bytes, so the padding added is 16, 5, 16 and 1.
    for (const std::string text : {"", "a=1&b=x=y&z", "abcdefghijklmnop", "안녕하세요"}) {
        SCOPED_TRACE(text);
        auto ours = Korvane::Encryptor::Encrypt(text);
        EXPECT_EQ(Cipher::Encrypt(text, key, key), ours);
        EXPECT_EQ(Cipher::Decrypt(ours, key, key), text);
    }
    // The request key is static and this fixture has no TearDown, so the test removes it itself.
    Korvane::Encryptor::ClearRequestKey();
}

}  // namespace
