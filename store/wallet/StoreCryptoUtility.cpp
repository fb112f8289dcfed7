/*
 * Encrypts and decrypts the wallet text under a key derived on each call from a settings secret
 * and the vendor id. Encrypt and Decrypt both fetch the key through GetDeviceSpecificKey, which
 * asks the replaceable provider or, when none is set, DefaultKeyMaterial. The provider and the
 * settings secret, once read, live in one process-wide State that ResetForTests clears. Derived
 * keys are wiped on the normal and the throwing paths after use, and exceptions from the cipher
 * step pass on to GuardRun.
 */
#include "store/wallet/StoreCryptoUtility.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <span>
#include <utility>

#include "engine/core/Console.h"
#include "engine/core/Resources.h"
#include "engine/core/TestResets.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/network/AesText.h"
#include "foundation/network/Encryptor.h"
#include "platform/profile/Profile.h"

namespace Store {

using TivraModule::GuardRun;
using TivraModule::GuardStyle;
namespace AesText = TivraPlatform::Core::Security::AesText;

namespace {

struct State {
    StoreCryptoUtility::KeyProvider provider;
    // Absent means not read yet, while an empty string means read and found empty, so the file is
    // not opened again.
    std::optional<std::string> settingsKey;
};
State& S() {
    // A function-local static runs its initializer once, so the reset is registered on the first
    // use of the state and not on each call.
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Store::StoreCryptoUtility", &StoreCryptoUtility::ResetForTests);
    static State state;
    return state;
}

// The settings file the request key comes from; a missing member is the empty key.
std::string ReadSettingsWalletKey() {
    // A variable that is set but empty counts as unset and leads to the packaged file.
    const char* named = std::getenv(Korvane::Encryptor::KeyFileSetting);
    const std::filesystem::path file = (named != nullptr && *named != '\0')
                                           ? std::filesystem::path(named)
                                           : engine::Resources::root() / Korvane::Encryptor::SettingsFileName;
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // With exceptions switched off, malformed text gives a discarded value. That is not an object,
    // so it ends in the empty key like a missing member does.
    auto settings = nlohmann::json::parse(text, nullptr, false);
    // The parsed value holds its own copies, so the raw file text can be wiped at once.
    OPENSSL_cleanse(text.data(), text.size());
    auto member =
        settings.is_object() ? settings.find(StoreCryptoUtility::SettingsKeyMember) : settings.end();
    if (member == settings.end() || !member->is_string()) return {};
    std::string key = member->get<std::string>();
    // get made a copy for the caller; get_ref reaches the string inside the parsed value, so that
    // this one is wiped before its memory is released.
    auto& held = member->get_ref<std::string&>();
    OPENSSL_cleanse(held.data(), held.size());
    return key;
}

StoreCryptoUtility::Bytes Sha256(const std::string& text) {
    StoreCryptoUtility::Bytes digest(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1)
        throw TivraModule::TivraException("StoreCryptoUtility: SHA-256 failed");
    // The buffer starts at the largest digest size OpenSSL knows and is cut to the 32 bytes
    // SHA-256 writes, which is exactly KEY_SIZE.
    digest.resize(length);
    return digest;
}

}  // namespace

StoreCryptoUtility::KeyMaterial StoreCryptoUtility::DefaultKeyMaterial() {
    // Read once and then kept, so a change to the settings file goes unseen until ResetForTests.
    // The vendor id is asked for on every call.
    if (!S().settingsKey) S().settingsKey = ReadSettingsWalletKey();
    return KeyMaterial{*S().settingsKey, TivraPlatform::Profile::VID()};
}

void StoreCryptoUtility::SetKeyProvider(KeyProvider provider) {
    S().provider = std::move(provider);
}

void StoreCryptoUtility::ResetForTests() {
    S().provider = nullptr;
    // Wiped before the reset, because releasing a string does not clear its characters.
    if (S().settingsKey) OPENSSL_cleanse(S().settingsKey->data(), S().settingsKey->size());
    S().settingsKey.reset();
}

std::optional<StoreCryptoUtility::Bytes> StoreCryptoUtility::GetDeviceSpecificKey() {
    try {
        KeyMaterial material = S().provider ? S().provider() : DefaultKeyMaterial();
        if (material.vendorId.empty()) return std::nullopt;
        // Saved wallets depend on this exact concatenation: another order or a separator would
        // give another digest, and the existing texts would no longer decipher.
        std::string input = material.walletKey + material.vendorId;
        Bytes key = Sha256(input);
        OPENSSL_cleanse(input.data(), input.size());
        // This wipes only the local copy; the one kept in State stays for the next call.
        OPENSSL_cleanse(material.walletKey.data(), material.walletKey.size());
        return key;
    } catch (const std::exception& failure) {
        TivraModule::TivraLogger::LogWarning(std::string("StoreCryptoUtility.GetDeviceSpecificKey ") +
                                             failure.what());
        // A failing provider or digest looks to the callers like a missing key, so they take their
        // no-key branch.
        return std::nullopt;
    }
}

std::optional<std::string> StoreCryptoUtility::Encrypt(const std::optional<std::string>& plainText) {
    return GuardRun(GuardStyle::ProfiledPlatform, "StoreCryptoUtility.Encrypt",
                    [&]() -> std::optional<std::string> {
                        if (!plainText || plainText->empty()) return plainText;
                        std::optional<Bytes> key = GetDeviceSpecificKey();
                        // The size test protects the span below, which takes KEY_SIZE bytes from
                        // the vector without checking its length.
                        if (!key || key->size() < KEY_SIZE) {
                            engine::Console::LogWarning(
                                "StoreCryptoUtility.Encrypt: key가 유효하지 않아 평문 그대로 반환합니다");
                            return plainText;
                        }
                        Bytes iv(IV_SIZE);
                        // Without random bytes the IV would stay all zeros and equal texts would
                        // give equal ciphertexts, so the call fails instead.
                        if (RAND_bytes(iv.data(), static_cast<int>(iv.size())) != 1) {
                            AesText::Wipe(*key);
                            throw TivraModule::TivraException("StoreCryptoUtility.Encrypt: no random IV");
                        }
                        const auto* bytes = reinterpret_cast<const std::uint8_t*>(plainText->data());
                        Bytes combined;
                        try {
                            Bytes cipher = AesText::EncryptCbc(std::span(bytes, plainText->size()),
                                                               std::span(key->data(), KEY_SIZE), iv, true);
                            // The IV goes first because Decrypt splits at IV_SIZE. A 20-byte text
                            // is padded to 32 bytes, makes 48 with the IV and 64 characters in
                            // Base64.
                            combined = iv;
                            combined.insert(combined.end(), cipher.begin(), cipher.end());
                        } catch (...) {
                            // The key vector does not clear itself when destroyed, so the wipe has
                            // to happen before the exception leaves.
                            AesText::Wipe(*key);
                            throw;
                        }
                        AesText::Wipe(*key);
                        return AesText::Base64Encode(combined);
                    });
}

std::optional<std::string> StoreCryptoUtility::Decrypt(const std::optional<std::string>& combinedBase64Text) {
    return GuardRun(
        GuardStyle::ProfiledPlatform, "StoreCryptoUtility.Decrypt", [&]() -> std::optional<std::string> {
            if (!combinedBase64Text || combinedBase64Text->empty()) return combinedBase64Text;
            std::optional<Bytes> key = GetDeviceSpecificKey();
            if (!key || key->size() < KEY_SIZE) {
                engine::Console::LogWarning(
                    "StoreCryptoUtility.Decrypt: key가 유효하지 않아 null 반환하고 외부에서 처리");
                return std::nullopt;
            }
            Bytes combined;
            try {
                combined = AesText::Base64Decode(*combinedBase64Text);
            } catch (const std::exception&) {
                AesText::Wipe(*key);
                return std::nullopt;
            }
            // Both splits below need at least 16 bytes. Exactly 16 passes and leaves an empty
            // ciphertext for DecryptCbc to judge.
            if (combined.size() < IV_SIZE) {
                AesText::Wipe(*key);
                TivraModule::TivraLogger::LogWarning(
                    "Decrypt Error: Data length is too short to contain IV.");
                return std::nullopt;
            }
            // Only a view, so combined must stay alive and unchanged until the decryption is done.
            const std::span<const std::uint8_t> all(combined);
            Bytes plain;
            try {
                plain = AesText::DecryptCbc(all.subspan(IV_SIZE), std::span(key->data(), KEY_SIZE),
                                            all.first(IV_SIZE), true);
            } catch (...) {
                AesText::Wipe(*key);
                throw;
            }
            AesText::Wipe(*key);
            std::string text = AesText::Utf8Text(plain);
            // The caller's text is a separate string by now, so the intermediate bytes can be
            // cleared.
            AesText::Wipe(plain);
            return text;
        });
}

}  // namespace Store
