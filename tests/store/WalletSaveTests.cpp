// The wallet's save: AES-256-CBC that an independent openssl reads, a fresh IV per save,
// the first run, plain and foreign texts, the unreadable text kept aside, the key warnings,
// the counts read back, and a save that survives the process being killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/prefs/PlayerPrefs.h"
#include "engine/prefs/SqlitePrefsStore.h"
#include "foundation/network/AesText.h"
#include "store/Wallet.h"
#include "tests/store/StoreTestSupport.h"
#include "tests/support/SpawnedHelper.h"
#include "tests/support/TempFolder.h"

namespace {

using Store::StoreCryptoUtility;
using Store::Wallet;
using Store::WalletInstance;
namespace AesText = TivraPlatform::Core::Security::AesText;

// Gives back what the command wrote to its standard output. The exit status is dropped, so a
// command that fails shows up as empty or different text, which the callers' comparisons then
// catch.
std::string RunCommand(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    std::array<char, 256> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) out += buffer.data();
    pclose(pipe);
    return out;
}

// Two lowercase digits per byte, high half first, the form openssl takes for -iv: the byte 0x3A
// becomes "3a", and 0x05 keeps its leading zero as "05".
std::string Hex(const std::vector<std::uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

class WalletSaveTest : public store_testing::StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        // Added before a test calls Install(), so the load that happens inside Install() is
        // counted too.
        Wallet::loadingDoneCallback().Add([this] { ++loadingDone; });
    }
    // The text exactly as it lies in the preferences, still encrypted when a key was available.
    std::string Stored() const { return engine::PlayerPrefs::GetString(WalletInstance::PrefsKey); }
    // The stored text deciphered by the openssl command with the SHA-256 of key and vendor id.
    std::string OpensslDecrypt(const std::string& stored, const std::string& walletKey) {
        // The key material is the wallet key directly followed by the vendor id, with no separator
        // and no line end; one extra byte would give another digest.
        const std::string material = folder.root() / "material";
        std::ofstream(material, std::ios::binary) << walletKey << key.vendorId;
        // With -r the digest comes first on the line and the file name after it, so the first 64
        // characters are the 32-byte AES key in hex.
        const std::string digest = RunCommand("openssl dgst -sha256 -r " + material);
        const std::string keyHex = digest.substr(0, 64);
        // The decoded text is a 16-byte IV followed by the ciphertext, so a save of 64 decoded
        // bytes would leave 48 to decipher.
        std::vector<std::uint8_t> combined = AesText::Base64Decode(stored);
        // Without this check the iterator at begin() + 16 would pass the end of a short buffer.
        // The word returned can't be mistaken for a wallet's JSON.
        if (combined.size() < 16) return "short";
        const std::string cipher = folder.root() / "cipher";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before openssl opens the file.
        std::ofstream(cipher, std::ios::binary)
            .write(reinterpret_cast<const char*>(combined.data() + 16),
                   static_cast<std::streamsize>(combined.size() - 16));
        // Messages of openssl are thrown away; with a wrong key the result simply differs from the
        // expected JSON.
        return RunCommand("openssl enc -d -aes-256-cbc -K " + keyHex + " -iv " +
                          Hex(std::vector<std::uint8_t>(combined.begin(), combined.begin() + 16)) + " -in " +
                          cipher + " 2>/dev/null");
    }
    testing_support::TempFolder folder{"wallet-save"};
    int loadingDone = 0;
};

TEST_F(WalletSaveTest, EverySaveHasItsOwnIvAndAnIndependentOpensslReadsIt) {
    // The empty key covers the case where the digest is taken over the vendor id alone.
    for (const char* walletKey : {"", "release-wallet-key"}) {
        SCOPED_TRACE(walletKey);
        key.walletKey = walletKey;
        // Clears the save of the round before, so that both rounds start at gem 5 and reach 7
        // after the gain of 2.
        engine::PlayerPrefs::DeleteAll();
        Install();
        Wallet::Gain("gem", 2, "place");
        ASSERT_TRUE(Wallet::Save(false));
        const std::string first = Stored();
        ASSERT_TRUE(Wallet::Save(false));
        const std::string second = Stored();
        // The balances are the same in both saves, so the difference can come only from the
        // encryption.
        EXPECT_NE(first, second) << "a random IV per save";
        for (const std::string& stored : {first, second}) {
            EXPECT_EQ(OpensslDecrypt(stored, walletKey), R"(["coin",120,"gem",7,"unlimited",2147483647])");
        }
        // The counter-check: one more character in the wallet key must spoil the result, which
        // shows that the key really takes part in the encryption.
        EXPECT_NE(OpensslDecrypt(first, std::string(walletKey) + "x"),
                  R"(["coin",120,"gem",7,"unlimited",2147483647])");
    }
}

TEST_F(WalletSaveTest, TheFirstRunStartsFromTheStartingBalances) {
    std::vector<std::string> changes;
    Wallet::itemChangedCallback().Add(
        [&](const std::string& id, std::int64_t c) { changes.push_back(id + std::to_string(c)); });
    Install();
    // An absent save takes the same warning path as an unreadable one, but there is no text to
    // keep aside, so the corrupt key stays unset.
    EXPECT_TRUE(
        console_->Contains(engine::LogType::Warning,
                           "Data is corrupted or encrypted with a different key. Resetting inventory."));
    EXPECT_EQ(loadingDone, 1);
    // Starting balances are set without a change event, unlike balances read from a save.
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(*Wallet::ToJson(), R"(["coin",120,"gem",5,"unlimited",2147483647])");
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(WalletInstance::CorruptKey));
}

TEST_F(WalletSaveTest, APlainJsonSaveLoadsAndTheNextSaveIsEncrypted) {
    std::vector<std::string> changes;
    Wallet::itemChangedCallback().Add(
        [&](const std::string& id, std::int64_t c) { changes.push_back(id + " " + std::to_string(c)); });
    // The white space in front of the bracket is deliberate: a plain list must be recognised even
    // when '[' is not the first character.
    engine::PlayerPrefs::SetString(WalletInstance::PrefsKey, "  \n [\"coin\",45,\"adfree\",1]");
    Install();
    EXPECT_EQ(Wallet::GetItemCount("coin"), 45);
    EXPECT_EQ(Wallet::GetItemCount("adfree"), 1);
    // The event carries the loaded amount, 45, and not the step from the starting 120, which would
    // be -75. Items the save does not name raise nothing.
    EXPECT_EQ(changes, (std::vector<std::string>{"coin 45", "adfree 1"}))
        << "a load raises the loaded balance";
    EXPECT_EQ(loadingDone, 1);
    ASSERT_TRUE(Wallet::Save(false));
    // Base64 has no '[' in its alphabet, so the first character is enough to tell an encrypted
    // save from a plain list.
    EXPECT_NE(Stored().front(), '[');
    // The save named only coin and adfree; gem and unlimited keep their starting balances and are
    // written out with them.
    EXPECT_EQ(StoreCryptoUtility::Decrypt(Stored()),
              R"(["coin",45,"gem",5,"unlimited",2147483647,"adfree",1])");
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(WalletInstance::CorruptKey));
}

TEST_F(WalletSaveTest, ATextThatCannotBeReadIsKeptAsideOnceAndTheWalletStartsAfresh) {
    // The text is encrypted under one vendor id and loaded under another, so it is well formed but
    // its key no longer matches.
    key.vendorId = "another-device";
    const std::string foreign = *StoreCryptoUtility::Encrypt(std::string(R"(["coin",9000,"adfree",1])"));
    key.vendorId = "vendor-1234";
    engine::PlayerPrefs::SetString(WalletInstance::PrefsKey, foreign);
    Install();
    EXPECT_EQ(Wallet::GetItemCount("coin"), 120);
    EXPECT_EQ(Wallet::GetItemCount("adfree"), 0);
    EXPECT_TRUE(
        console_->Contains(engine::LogType::Warning, "Data is corrupted or encrypted with a different key."));
    EXPECT_TRUE(console_->Contains(engine::LogType::Error, "wallet_inventory.corrupt"));
    EXPECT_EQ(loadingDone, 1);
    // Saving replaces the text under the normal key, so the copy under the corrupt key is then the
    // one place that still holds the foreign text.
    ASSERT_TRUE(Wallet::Save(false));
    EXPECT_EQ(engine::PlayerPrefs::GetString(WalletInstance::CorruptKey), foreign)
        << "the paid items are not lost";

    // A later unreadable text does not replace the first copy.
    engine::PlayerPrefs::SetString(WalletInstance::PrefsKey, "not a wallet at all");
    Install();
    EXPECT_EQ(engine::PlayerPrefs::GetString(WalletInstance::CorruptKey), foreign);
    // This text opens like a plain list but does not parse, so it reaches the unreadable case by
    // another way than the text before it.
    engine::PlayerPrefs::SetString(WalletInstance::PrefsKey, "[\"coin\", broken");
    Install();
    EXPECT_EQ(engine::PlayerPrefs::GetString(WalletInstance::CorruptKey), foreign);
    EXPECT_EQ(Wallet::GetItemCount("coin"), 120);
}

TEST_F(WalletSaveTest, WithoutAVendorIdTheWalletIsStoredPlainWithBothKeyWarnings) {
    key.vendorId.clear();
    Install();
    // The first load may find nothing stored and so have nothing to decrypt; either the warning or
    // an empty preference is accepted. The second load below has a text and must warn.
    EXPECT_TRUE(
        console_->Contains(engine::LogType::Warning,
                           "StoreCryptoUtility.Decrypt: key가 유효하지 않아 null 반환하고 외부에서 처리") ||
        engine::PlayerPrefs::GetString(WalletInstance::PrefsKey).empty());
    // Cleared so that the checks below see only what the save itself logs.
    console_->Clear();
    ASSERT_TRUE(Wallet::Save(false));
    EXPECT_EQ(Stored(), R"(["coin",120,"gem",5,"unlimited",2147483647])");
    EXPECT_TRUE(console_->Contains(engine::LogType::Warning,
                                   "StoreCryptoUtility.Encrypt: key가 유효하지 않아 평문 그대로 반환합니다"));
    // Handing back the plain text counts as a successful Encrypt, so the wallet does not report a
    // failure on top of the key warning.
    EXPECT_FALSE(console_->Contains("Encryption failed")) << "no fallback warning of its own";
    console_->Clear();
    // Decrypt answers null for want of a key, yet the stored text is a plain list, so it loads
    // normally and is not put aside as corrupt.
    Install();
    EXPECT_TRUE(
        console_->Contains(engine::LogType::Warning,
                           "StoreCryptoUtility.Decrypt: key가 유효하지 않아 null 반환하고 외부에서 처리"));
    EXPECT_EQ(Wallet::GetItemCount("coin"), 120);
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(WalletInstance::CorruptKey));
}

TEST_F(WalletSaveTest, DecryptionEdgeCases) {
    // Empty and absent are kept apart: an empty text comes back empty, while no text comes back as
    // no text.
    EXPECT_EQ(StoreCryptoUtility::Decrypt(std::string()), std::string());
    EXPECT_EQ(StoreCryptoUtility::Decrypt(std::nullopt), std::nullopt);
    EXPECT_EQ(StoreCryptoUtility::Encrypt(std::string()), std::string());
    console_->Clear();
    // Twelve Base64 characters with one pad decode to 8 bytes, fewer than the 16 an IV needs.
    EXPECT_EQ(StoreCryptoUtility::Decrypt(std::string("AAAAAAAAAAA=")), std::nullopt);
    EXPECT_TRUE(console_->Contains(engine::LogType::Warning,
                                   "Decrypt Error: Data length is too short to contain IV."));
    console_->Clear();
    EXPECT_EQ(StoreCryptoUtility::Decrypt(std::string("[\"coin\",1]")), std::nullopt);
    EXPECT_TRUE(console_->Messages().empty()) << "a plain save is recognised silently";

    // A leading byte-order mark is dropped.
    const std::string withMark = *StoreCryptoUtility::Encrypt(std::string("\xEF\xBB\xBF[\"coin\",7]"));
    // The three bytes EF BB BF in front would otherwise keep the deciphered text from starting
    // with '['; the load below goes through the same path.
    EXPECT_EQ(StoreCryptoUtility::Decrypt(withMark), "[\"coin\",7]");
    engine::PlayerPrefs::SetString(WalletInstance::PrefsKey, withMark);
    Install();
    EXPECT_EQ(Wallet::GetItemCount("coin"), 7);

    // The key of the vendor id alone when the wallet key is empty.
    EXPECT_EQ(StoreCryptoUtility::GetDeviceSpecificKey()->size(), StoreCryptoUtility::KEY_SIZE);
}

TEST_F(WalletSaveTest, BadPairsAreSkippedAndOnlyAWholeListSignalsLoadingDone) {
    // The balances expected after the load, and whether the load reports itself as done.
    struct Case {
        const char* json;
        std::int64_t coin;
        std::int64_t gem;
        bool done;
    };
    // The starting balances are coin 120 and gem 5. A bad count leaves its item at the start and
    // suppresses the signal, but the next pair still loads; 3000000000 is bad because it exceeds
    // 2147483647. A list of odd length is dropped whole, so even coin 7 is not taken. An unknown
    // id or one that is not a string is skipped, and the load still counts as done.
    const std::vector<Case> cases = {
        {R"(["coin",7,"gem",9])", 7, 9, true},
        {R"(["coin",{"x":1},"gem",9])", 120, 9, false},
        {R"(["coin","lots","gem",9])", 120, 9, false},
        {R"(["coin",3000000000,"gem",9])", 120, 9, false},
        {R"(["coin",7,"gem"])", 7, 5, false},
        {R"(["ruby",3,"gem",9])", 120, 9, true},
        {R"([4,3,"gem",9])", 120, 9, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        engine::PlayerPrefs::SetString(WalletInstance::PrefsKey, c.json);
        // Set back before each load, since the listener keeps adding to the same counter.
        loadingDone = 0;
        Install();
        EXPECT_EQ(Wallet::GetItemCount("coin"), c.coin);
        EXPECT_EQ(Wallet::GetItemCount("gem"), c.gem);
        EXPECT_EQ(loadingDone, c.done ? 1 : 0);
    }
    loadingDone = 0;
    auto wallet = Install();
    EXPECT_TRUE(wallet->LoadFromJson("not json", false));
    EXPECT_TRUE(console_->Contains(engine::LogType::Warning, "Error loading wallet_inventory"));
    // Install() reloads the last case above, a whole list, and signals once; the text that is not
    // JSON signals the second time.
    EXPECT_EQ(loadingDone, 2) << "a missing list still ends the load";
}

TEST_F(WalletSaveTest, SavedCountsConvertLikeNumbers) {
    struct Case {
        const char* value;
        std::int64_t count;
    };
    // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. Quoted numbers are trimmed
    // and read, booleans count as 1 and 0, and null as 0.
    const std::vector<Case> cases = {
        {"12", 12},
        {"\"34\"", 34},
        {"\" 56 \"", 56},
        {"true", 1},
        {"false", 0},
        {"null", 0},
        {"2.5", 2},
        {"3.5", 4},
        {"-0.4", 0},
        {"12.6", 13},
        {"2147483647", 2147483647},
        {"-1", -1},
    };
    auto wallet = Install();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The value is pasted in unquoted, so a case that wants a JSON string brings its own
        // quotes: "34" with them gives ["gem","34"].
        ASSERT_TRUE(wallet->LoadFromJson(std::string("[\"gem\",") + c.value + "]", true));
        EXPECT_EQ(Wallet::GetItemCount("gem"), c.count);
    }
}

TEST_F(WalletSaveTest, TheWalletKeyComesFromTheSettingsTheRequestKeyComesFrom) {
    const std::filesystem::path settings = folder.root() / "release.settings.json";
    std::ofstream(settings) << R"({"requestKey": "0123456789abcdef", "walletKey": "from-the-release-file"})";
    ::setenv("TIVRA_REQUEST_KEY_FILE", settings.c_str(), 1);
    // Called after the variable has changed and before the key is asked for, so that the answer
    // comes from the new source; the same order is repeated once the variable is unset.
    StoreCryptoUtility::ResetForTests();
    EXPECT_EQ(StoreCryptoUtility::DefaultKeyMaterial().walletKey, "from-the-release-file");
    ::unsetenv("TIVRA_REQUEST_KEY_FILE");
    StoreCryptoUtility::ResetForTests();
    // With the variable unset, the settings are looked up among the assets under this root.
    engine::Resources::SetRoot(TIVRA_ASSETS_DIR);
    EXPECT_EQ(StoreCryptoUtility::DefaultKeyMaterial().walletKey, "") << "the development settings hold none";
    EXPECT_FALSE(console_->Contains("from-the-release-file")) << "never logged";
}

TEST_F(WalletSaveTest, AFlushedSaveSurvivesAKillRightAfter) {
    const std::filesystem::path file = folder.root() / "killed" / "prefs.db";
    {
        // The helper gets the database path as its argument and runs in its own process, so
        // nothing it held in memory can help the load below.
        testing_support::SpawnedHelper helper(WALLET_KILL_HELPER, file.string());
        ASSERT_TRUE(helper.Started());
        ASSERT_NE(helper.WaitForReady().find("ready"), std::string::npos);
        const int status = helper.Kill();
        // The wait status must show death by SIGKILL. A helper that had ended by itself could have
        // closed its database in good order, and the test would then prove nothing about a kill.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }
    engine::PlayerPrefs::Install(engine::SqlitePrefsStore::Open(file));
    // The key has to fit the one the helper saved with; otherwise the load would fall back to the
    // starting 120.
    key = {"k", "vendor-1234"};
    auto catalogue = Store::CofferoScriptable::FromJson(
        R"({"inventoryItems": [{"id": "coin", "count": 120, "consumable": true, "unitPrice": 0.001}]})");
    Store::CofferoScriptable::SetLoader([catalogue](const std::string&) { return catalogue; });
    Install();
    // 897 is far from the catalogue's 120, so it can have come only from the file the killed
    // process left.
    EXPECT_EQ(Wallet::GetItemCount("coin"), 897);
    // Takes the store on the temporary file out of use before the fixture removes the folder.
    engine::PlayerPrefs::Install(nullptr);
}

}  // namespace
