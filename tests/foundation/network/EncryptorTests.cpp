// The request encryptor: known answers from the openssl command line
// (fixtures/make_cipher_vectors.sh), block arithmetic, strict decoding and padding, the
// installed key, and the keyed byte mask.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/Resources.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/network/Encryptor.h"
#include "tests/foundation/doubles/FoundationDoubles.h"
#include "tests/support/CapturingConsole.h"

namespace {

using Korvane::Encryptor;

// Serves as both key and IV for the vectors below, so changing it means regenerating them all.
constexpr const char* kTestKey = "testkey123456789";

class EncryptorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sandbox.RecordMainThread();
        sandbox.InstallDoubles();
        TivraModule::TivraLogger::SetCurrentLogLevel(TivraModule::LogLevel::Log);
        // A fatal failure here makes GoogleTest skip the test body, so no test runs against a
        // missing key.
        ASSERT_TRUE(Encryptor::InstallRequestKey(kTestKey));
        console.Clear();
    }
    // The key is static state that outlives the fixture object; clearing it keeps one test's key
    // from reaching the next.
    void TearDown() override { Encryptor::ClearRequestKey(); }

    std::size_t Errors() const { return console.Count(engine::LogType::Error); }
    // Searches the stack traces as well as the messages, because a secret could reach the log
    // through either.
    bool AnyLineHolds(const std::string& text) const {
        for (const auto& line : console.Lines()) {
            if (line.message.find(text) != std::string::npos ||
                line.stackTrace.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    foundation_doubles::LoggerSandbox sandbox;
    testing_support::CapturingConsole console;
};

struct KnownAnswer {
    std::string plain;
    std::string cipher;
};

// openssl enc -aes-128-cbc -K <hex of the key> -iv <same> -base64 -A
const std::vector<KnownAnswer> kKnownAnswers = {
    {"", "gYmsezTuyEiarBg8R8qZ7g=="},
    {"abcdefghijklmno", "t3jn+aDqYXXl5N9LhxgosA=="},
    {"abcdefghijklmnop", "bJf2DHj1HG6KKuZc8RcrL4kPX9mdy0sD+mWReKmGKXA="},
    {"a=1&b=x=y&z", "EW+W5DwqO2Foyh20rW1nxQ=="},
    {"안녕하세요 héllo €", "jHIm7ywj0Wa08RWlzqGVGgJEBHnbrVkRmaGWZ4RsAmo="},
    {"The quick brown fox jumps over the lazy dog",
     "5wqf6RBS+cDKVxQSV7KLOx9ZkMUtYkn8/HelQFr9YVB8OI3BA79y7x45SodCIaM1"},
};

TEST_F(EncryptorTest, MatchesOpensslBothWays) {
    for (const auto& vector : kKnownAnswers) {
        SCOPED_TRACE(vector.plain);
        EXPECT_EQ(Encryptor::Encrypt(vector.plain), vector.cipher);
        EXPECT_EQ(Encryptor::Decrypt(vector.cipher), vector.plain);
    }
    EXPECT_EQ(Errors(), 0u);
}

// The expected length follows from the UTF-8 byte count n: padding gives (n / 16 + 1) * 16 bytes,
// and Base64 writes four characters for every three bytes, rounded up. For n = 15 that is 16 bytes
// and 24 characters; for n = 16 it is 32 bytes and 44 characters. Counting characters instead of
// bytes would give 24 for the last row.
TEST_F(EncryptorTest, PadsByUtf8ByteCountToWholeBlocks) {
    struct Case {
        std::string plain;
        std::size_t base64Length;
    };
    const std::vector<Case> cases = {
        {"", 24},  // one block of sixteen 16s
        {std::string(15, 'x'), 24},
        {std::string(16, 'x'), 44},  // a whole block gains another
        {std::string(31, 'x'), 44},
        {std::string(32, 'x'), 64},
        {"ééééééé", 24},   // 14 bytes
        {"éééééééé", 44},  // 16 bytes, though 8 characters
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        auto first = Encryptor::Encrypt(c.plain);
        ASSERT_TRUE(first.has_value());
        EXPECT_EQ(first->size(), c.base64Length);
        EXPECT_EQ(Encryptor::Encrypt(c.plain), first);  // fixed IV: the same every time
        EXPECT_EQ(Encryptor::Decrypt(first), c.plain);
    }
}

TEST_F(EncryptorTest, RoundTripsTextOfEveryLengthAcrossBlockEdges) {
    const std::string pieces[] = {"a", "é", "한", "😀"};  // 1, 2, 3 and 4 UTF-8 bytes
    std::string text;
    // Four pieces add 10 bytes, so the text grows to 100 bytes. The lengths run 1, 3, 6, 10, 11,
    // 13, 16 and on, so the seventh piece lands exactly on a block edge, and characters of two to
    // four bytes come to straddle later edges.
    for (int i = 0; i < 40; ++i) {
        text += pieces[i % 4];
        ASSERT_EQ(Encryptor::Decrypt(Encryptor::Encrypt(text)), text) << i;
    }
}

TEST_F(EncryptorTest, MalformedCiphertextAnswersAbsentWithOneError) {
    struct Case {
        const char* why;
        std::optional<std::string> cipher;
    };
    // The rows with "!", with a space inside and with "=" in the middle still have 24 characters,
    // so a length check alone would let them through. The padding rows decode to one whole block
    // and fail only after deciphering: PKCS#7 allows a last byte of 1 to 16, and that many bytes
    // at the end must hold the same value. The last row gets past all of that and fails only when
    // the bytes are read as text.
    const std::vector<Case> cases = {
        {"absent", std::nullopt},
        {"empty", ""},
        {"not the alphabet", "gYmsezTuyEiarBg8R8qZ7g!="},
        {"length not a multiple of 4", "gYmsezTuyEiarBg8R8qZ7g="},
        {"unpadded", "gYmsezTuyEiarBg8R8qZ7g"},
        {"white space inside", "gYmsezTu yEiarBg8R8qZ7g="},
        {"trailing line break", "gYmsezTuyEiarBg8R8qZ7g==\n"},
        {"= in the middle", "gYms=ezTuyEiarBg8R8qZ7g="},
        {"three = signs", "gYmsezTuyEiarBg8R8qZ==="},
        {"15 bytes, not a whole block", "YWJjZGVmZ2hpamtsbW5v"},
        // openssl enc -nopad of 16 raw bytes whose tail is not PKCS#7:
        {"last byte 5, bytes before it not 5", "N1v/ezIromnyteIhBUMT5w=="},
        {"last byte 17", "oXqzP/rLmfQVLQCdBP2Qbw=="},
        {"last byte 0", "UEVU3gqnYiGeZAl4cgcbpQ=="},
        {"tail 02 03 03", "iDiTWlefoEb2AHmixifjcQ=="},
        // correctly padded, but FF FE FD is not UTF-8
        {"not UTF-8", "vvxnFt0vwTWVIfrS6i9q6g=="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        console.Clear();
        EXPECT_EQ(Encryptor::Decrypt(c.cipher), std::nullopt);
        // Exactly one, so a failure is reported at a single stage and not again by a later one.
        EXPECT_EQ(Errors(), 1u);
    }
}

// Absent text gives an empty string here, not an absent answer and not the ciphertext of empty
// text. Cipher::Encrypt differs: it enciphers absent text as if it were empty and logs no error.
TEST_F(EncryptorTest, AbsentPlainTextEnciphersToEmptyTextAfterLoggingThePaddingFailure) {
    EXPECT_EQ(Encryptor::Encrypt(std::nullopt), std::string());
    EXPECT_EQ(Errors(), 1u);
    EXPECT_TRUE(console.Contains(engine::LogType::Error, "ArgumentNullException"));
}

TEST_F(EncryptorTest, WithoutAKeyEveryOperationAnswersAbsentWithOneError) {
    // Undoes the key installed by SetUp, which the other tests rely on.
    Encryptor::ClearRequestKey();
    EXPECT_FALSE(Encryptor::HasRequestKey());
    // Valid input in both calls, so the missing key is the only reason left for the absent answer.
    EXPECT_EQ(Encryptor::Encrypt(std::string("a=1")), std::nullopt);
    EXPECT_EQ(Errors(), 1u);
    console.Clear();
    EXPECT_EQ(Encryptor::Decrypt(std::string("gYmsezTuyEiarBg8R8qZ7g==")), std::nullopt);
    EXPECT_EQ(Errors(), 1u);
}

// Drives four failing paths that log: bad padding, bad Base64, absent plain text and a refused
// key.
TEST_F(EncryptorTest, TheKeyNeverReachesTheLog) {
    Encryptor::Decrypt(std::string("N1v/ezIromnyteIhBUMT5w=="));
    Encryptor::Decrypt(std::string("not base64"));
    Encryptor::Encrypt(std::nullopt);
    Encryptor::InstallRequestKey("short");
    // Without this the search below would also pass on an empty log and prove nothing.
    ASSERT_GT(Errors(), 0u);
    EXPECT_FALSE(AnyLineHolds(kTestKey));
}

TEST_F(EncryptorTest, InstallsOnlySixteenCharacterKeys) {
    // The row with a space has 16 characters, so it is refused for the space and not for its
    // length. The row with "é" has 15 characters but 16 bytes in UTF-8, so a check of the byte
    // count alone would accept it.
    for (const char* bad :
         {"", "testkey12345678", "testkey1234567890", "testkey 12345678", "testkéy12345678"}) {
        SCOPED_TRACE(bad);
        console.Clear();
        EXPECT_FALSE(Encryptor::InstallRequestKey(bad));
        EXPECT_EQ(Errors(), 1u);
    }
    // A refused key leaves the installed one in place.
    EXPECT_EQ(Encryptor::Encrypt(std::string("")), "gYmsezTuyEiarBg8R8qZ7g==");
}

TEST_F(EncryptorTest, InstallsTheKeyFromThePackagedSetting) {
    // The process id keeps test processes running at the same time out of each other's directory.
    auto dir = std::filesystem::temp_directory_path() / ("encryptor-settings-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto write = [&](const std::string& name, const std::string& text) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed to a reader.
        std::ofstream(dir / name) << text;
        return dir / name;
    };
    // SetUp has installed this very key, so without clearing it the Encrypt check below would pass
    // even if nothing was read from the file.
    Encryptor::ClearRequestKey();
    EXPECT_TRUE(Encryptor::InstallRequestKeyFromSettings(
        write("good.json", R"({"requestKey": "testkey123456789"})")));
    EXPECT_EQ(Encryptor::Encrypt(std::string("")), "gYmsezTuyEiarBg8R8qZ7g==");

    // The start-up form reads the file of that name under the assets root.
    Encryptor::ClearRequestKey();
    // The assets root is shared by the whole process, so it is saved here and put back after use.
    auto savedRoot = engine::Resources::root();
    engine::Resources::SetRoot(dir);
    std::filesystem::copy_file(dir / "good.json", dir / Encryptor::SettingsFileName);
    EXPECT_TRUE(Encryptor::InstallRequestKeyFromAssets());
    engine::Resources::SetRoot(savedRoot);
    EXPECT_EQ(Encryptor::Encrypt(std::string("")), "gYmsezTuyEiarBg8R8qZ7g==");

    // A packaged build's key: from the file the setting names, else the setting's own text;
    // either wins over the development key under the assets root.
    engine::Resources::SetRoot(dir);
    write("release.json", R"({"requestKey": "releasekey123456"})");
    Encryptor::ClearRequestKey();
    ASSERT_TRUE(Encryptor::InstallRequestKey("releasekey123456"));
    // With a fixed IV the ciphertext of empty text depends on the key alone, so it serves as a
    // fingerprint of the installed key. The key is installed directly here to learn the value the
    // loop expects.
    const auto releaseEmpty = Encryptor::Encrypt(std::string(""));
    // If the two keys gave the same answer, the loop could not tell which one was used.
    ASSERT_NE(releaseEmpty, "gYmsezTuyEiarBg8R8qZ7g==");
    // A null member means that environment variable is left unset.
    struct Setting {
        const char* file;
        const char* text;
    };
    const std::string releaseFile = (dir / "release.json").string();
    // File alone, text alone, then both. In the third row the text is the development key, so the
    // release answer shows that the file wins. The development file is still under the root during
    // the loop, so a fall back to it would install a key successfully and show only in the
    // ciphertext.
    for (const Setting& setting :
         {Setting{releaseFile.c_str(), nullptr}, Setting{nullptr, "releasekey123456"},
          Setting{releaseFile.c_str(), "testkey123456789"}}) {
        Encryptor::ClearRequestKey();
        if (setting.file) setenv(Encryptor::KeyFileSetting, setting.file, 1);
        if (setting.text) setenv(Encryptor::KeySetting, setting.text, 1);
        EXPECT_TRUE(Encryptor::InstallRequestKeyFromAssets());
        EXPECT_EQ(Encryptor::Encrypt(std::string("")), releaseEmpty) << "the development key was used";
        // Both are removed before the next row; a file setting left over from the first would
        // decide the second.
        unsetenv(Encryptor::KeyFileSetting);
        unsetenv(Encryptor::KeySetting);
    }
    engine::Resources::SetRoot(savedRoot);

    Encryptor::ClearRequestKey();
    // A missing entry, text that is not JSON, a number where a string is needed, and a file that
    // does not exist. The key was cleared just before, so HasRequestKey also shows that a refused
    // file installs nothing.
    for (const auto& file : {write("missing.json", R"({"other": 1})"), write("broken.json", "{not json"),
                             write("number.json", R"({"requestKey": 12})"), dir / "absent.json"}) {
        SCOPED_TRACE(file.string());
        EXPECT_FALSE(Encryptor::InstallRequestKeyFromSettings(file));
        EXPECT_FALSE(Encryptor::HasRequestKey());
    }
    std::filesystem::remove_all(dir);
}

// A UTF-16 unit is cut to its low byte and XORed with the key, and the result is written in
// Base64. For "abc" and "k": 61^6B, 62^6B and 63^6B give 0A 09 08, which is "CgkI". For "abcd" and
// "xy" the key bytes run 78 79 78 79, giving 19 1B 1B 1D. The emoji is D83D DE00, so 3D and 00 are
// masked to 5C 61.
TEST_F(EncryptorTest, EncodeWithKeyMasksLowBytesOfUtf16Units) {
    struct Case {
        std::string text;
        std::string key;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"abc", "k", "CgkI"},        // three bytes, four Base64 characters
        {"abcd", "xy", "GRsbHQ=="},  // the key repeats from its start
        {"é가", "a", "iGE="},        // high bytes dropped: E9^61, 00^61
        {"😀", "a", "XGE="},          // a surrogate pair is two units
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Encryptor::EncodeWithKey(c.text, c.key), c.expected);
    }
    EXPECT_EQ(Errors(), 0u);
}

TEST_F(EncryptorTest, EncodeWithKeyChecksItsArguments) {
    struct Case {
        std::optional<std::string> text;
        std::optional<std::string> key;
        std::optional<std::string> expected;
        const char* assertion;
    };
    // The last two rows log the same assertion but differ in result: absent text gives an absent
    // answer, empty text an empty one. An unusable key gives an absent answer whether it is empty
    // or missing.
    const std::vector<Case> cases = {
        {"abc", "", std::nullopt, "Encryptor.EncodeWithKey key instance is null or empty"},
        {"abc", std::nullopt, std::nullopt, "Encryptor.EncodeWithKey key instance is null or empty"},
        {std::nullopt, "k", std::nullopt, "Encryptor.EncodeWithKey text instance is null or empty"},
        {"", "k", std::string(), "Encryptor.EncodeWithKey text instance is null or empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.assertion);
        console.Clear();
        EXPECT_EQ(Encryptor::EncodeWithKey(c.text, c.key), c.expected);
        EXPECT_TRUE(console.Contains(engine::LogType::Error, c.assertion));
    }
}

}  // namespace
