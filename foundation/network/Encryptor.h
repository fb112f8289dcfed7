#pragma once
// The request encryptor of the encrypted GET: AES-128-CBC with PKCS#7 padding under the
// request key, which serves as key and IV alike (the back end reads exactly this format),
// and standard Base64. The key is a deployment setting installed at start-up; it is never
// logged. Every operation runs under the guard and answers absent text on a failure.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Korvane {

class Encryptor {
  public:
    using Bytes = std::vector<std::uint8_t>;

    // The request key text is exactly this many ASCII characters.
    static constexpr std::size_t RequestKeyLength = 16;
    static constexpr const char* SettingsFileName = "security.settings.json";
    static constexpr const char* SettingsKeyMember = "requestKey";

    // Installs the request key text; false (and one error line) for anything but 16
    // printable ASCII characters.
    static bool InstallRequestKey(std::string_view keyText);
    // Reads {"requestKey": "..."} from a packaged settings file and installs it.
    static bool InstallRequestKeyFromSettings(const std::filesystem::path& file);
    // Start-up calls this: the settings file named by TIVRA_REQUEST_KEY_FILE, else the key text
    // in TIVRA_REQUEST_KEY, else the development key in the packaged file under the assets root.
    static constexpr const char* KeyFileSetting = "TIVRA_REQUEST_KEY_FILE";
    static constexpr const char* KeySetting = "TIVRA_REQUEST_KEY";
    static bool InstallRequestKeyFromAssets();
    static bool HasRequestKey();
    // Forgets and wipes the installed key (tests, shutdown).
    static void ClearRequestKey();

    // Base64 ciphertext under the request key; empty text for absent text; absent when no
    // key is installed or on a failure.
    static std::optional<std::string> Encrypt(const std::optional<std::string>& s);
    // The deciphered text; absent for text that is not Base64, not whole blocks, empty,
    // badly padded or not UTF-8 once deciphered, and when no key is installed.
    static std::optional<std::string> Decrypt(const std::optional<std::string>& s);
    // Base64 of text's UTF-16 code units' low bytes XOR the key's, the key repeated.
    static std::optional<std::string> EncodeWithKey(const std::optional<std::string>& text,
                                                    const std::optional<std::string>& key);

    // The forms behind the two above, with the key and IV given.
    static std::optional<std::string> Encrypt(const std::optional<std::string>& s, const Bytes& key,
                                              const Bytes& IV);
    static std::optional<std::string> Decrypt(const std::optional<std::string>& s, const Bytes& key,
                                              const Bytes& IV);
    // UTF-8 bytes of val and n bytes of value n (1 to 16). Empty, with the failure logged,
    // for absent text.
    static Bytes PKCS7_Pad(const std::optional<std::string>& val);
    // The bytes without their padding, read as UTF-8 text: absent unless the last byte n is
    // 1 to 16, no more than the length, and the last n bytes all equal n.
    static std::optional<std::string> PKCS7_UnPad(const Bytes& val);
};

}  // namespace Korvane
