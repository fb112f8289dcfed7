#pragma once
// The saved wallet's encryption: AES-256-CBC with PKCS#7 under a 32-byte device key, a fresh
// random 16-byte IV per text, saved as Base64 of the IV followed by the ciphertext (what
// `openssl enc -aes-256-cbc -K <key> -iv <iv>` reads). The device key is SHA-256 of the
// "walletKey" setting followed by the vendor id; it is derived when needed, never stored or
// logged. No vendor id, no key: the texts then stay plain.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Store {

class StoreCryptoUtility {
  public:
    using Bytes = std::vector<std::uint8_t>;
    static constexpr std::size_t KEY_SIZE = 32;
    static constexpr std::size_t IV_SIZE = 16;
    // The member of the security settings file that holds the wallet key text.
    static constexpr const char* SettingsKeyMember = "walletKey";

    struct KeyMaterial {
        // A deployment secret; empty gives the key of the vendor id alone.
        std::string walletKey;
        std::string vendorId;
    };
    using KeyProvider = std::function<KeyMaterial()>;

    // Empty and absent text come back unchanged; without a key the plain text comes back
    // (with a console warning); absent after a logged failure.
    static std::optional<std::string> Encrypt(const std::optional<std::string>& plainText);
    // The text, or absent: without a key (console warning), for text that is not Base64 (no
    // line: a plain save), too short for an IV (warning), or that does not decipher (error).
    static std::optional<std::string> Decrypt(const std::optional<std::string>& combinedBase64Text);
    static std::optional<Bytes> GetDeviceSpecificKey();

    // The seam tests replace; empty restores the default: the "walletKey" of the settings
    // file named by TIVRA_REQUEST_KEY_FILE (else the packaged security settings), and
    // Profile::VID().
    static void SetKeyProvider(KeyProvider provider);
    static KeyMaterial DefaultKeyMaterial();
    // Forgets the wallet key text read from the settings (tests).
    static void ResetForTests();
};

}  // namespace Store
