/*
 * Holds one process-wide request key and enciphers text with it, or with a key the caller
 * supplies, doing the padding here instead of in OpenSSL. A key has to be installed, from text, a
 * settings file or the environment, before the overloads without a key can work; those copy it for
 * the call and forward to the overloads that take one. Encryption pads, enciphers and encodes, and
 * decryption reverses that order. EncodeWithKey stands apart: it masks text with a repeating key
 * and uses neither AES nor the installed key.
 */
#include "foundation/network/Encryptor.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "engine/core/Resources.h"
#include "engine/core/Utf.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/network/AesText.h"

namespace Korvane {
namespace {

using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TivraLogger;
namespace Aes = TivraPlatform::Core::Security::AesText;
using TivraPlatform::Core::Security::CryptographicException;

constexpr std::size_t kBlock = 16;

struct RequestKey {
    std::array<std::uint8_t, Encryptor::RequestKeyLength> bytes{};
    bool installed = false;
};

// A function-local static is built on first use, so the key can be reached even during static
// initialisation. Every caller shares this one instance.
RequestKey& Key() {
    static RequestKey key;
    return key;
}

// A copy of the installed key for one call, wiped when the call ends however it ends.
struct KeyCopy {
    Encryptor::Bytes bytes;
    // A throw here skips the destructor, which does no harm because nothing has been copied yet.
    KeyCopy() {
        if (!Key().installed)
            throw TivraModule::InvalidOperationException("Encryptor request key is not installed");
        bytes.assign(Key().bytes.begin(), Key().bytes.end());
    }
    ~KeyCopy() { Aes::Wipe(bytes); }
    KeyCopy(const KeyCopy&) = delete;
    KeyCopy& operator=(const KeyCopy&) = delete;
};

// Holds a reference, so it must be declared after the buffer it wipes: locals are destroyed in
// reverse order, and the buffer has to be alive when this runs.
struct WipeOnExit {
    Encryptor::Bytes& bytes;
    ~WipeOnExit() { Aes::Wipe(bytes); }
};

}  // namespace

bool Encryptor::InstallRequestKey(std::string_view keyText) {
    bool valid = keyText.size() == RequestKeyLength;
    // Accepts 0x21 to 0x7E, which leaves out spaces and control characters. Bytes from 0x80 up
    // fail whether char is signed or not, being negative in one case and too large in the other.
    for (char c : keyText) valid = valid && c > 0x20 && c < 0x7F;
    if (!valid) {
        TivraLogger::LogError("Encryptor.InstallRequestKey key text must be 16 ASCII characters");
        return false;
    }
    // Reached only with valid text, so a rejected key leaves the installed one in place. Clearing
    // also lowers the installed flag until all 16 bytes are written.
    ClearRequestKey();
    for (std::size_t i = 0; i < RequestKeyLength; ++i) Key().bytes[i] = static_cast<std::uint8_t>(keyText[i]);
    Key().installed = true;
    return true;
}

bool Encryptor::InstallRequestKeyFromSettings(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        TivraLogger::LogError("Encryptor.InstallRequestKeyFromSettings cannot open " + file.string());
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // With exceptions turned off, malformed JSON gives a discarded value instead of a throw. That
    // value is not an object, so it ends in the same error branch as a missing member.
    auto settings = nlohmann::json::parse(text, nullptr, false);
    std::fill(text.begin(), text.end(), '\0');
    auto member = settings.is_object() ? settings.find(SettingsKeyMember) : settings.end();
    if (member == settings.end() || !member->is_string()) {
        TivraLogger::LogError("Encryptor.InstallRequestKeyFromSettings no \"requestKey\" text in " +
                              file.string());
        return false;
    }
    auto& keyText = member->get_ref<std::string&>();
    bool installed = InstallRequestKey(keyText);
    // The parsed copy held the key: wipe it before it is freed.
    std::fill(keyText.begin(), keyText.end(), '\0');
    return installed;
}

bool Encryptor::InstallRequestKeyFromAssets() {
    // A packaged build names its own key; the file under assets holds the development key.
    const char* keyFile = std::getenv(KeyFileSetting);
    // The first setting that is present and not empty decides. If the file it names cannot be
    // used, the call answers false and does not fall through to the next source.
    if (keyFile != nullptr && *keyFile != '\0') return InstallRequestKeyFromSettings(keyFile);
    const char* keyText = std::getenv(KeySetting);
    if (keyText != nullptr && *keyText != '\0') return InstallRequestKey(keyText);
    TivraLogger::Log(std::string("Encryptor: no ") + KeyFileSetting + " or " + KeySetting +
                     " set; using the development request key of " + SettingsFileName);
    return InstallRequestKeyFromSettings(engine::Resources::root() / SettingsFileName);
}

bool Encryptor::HasRequestKey() {
    return Key().installed;
}

void Encryptor::ClearRequestKey() {
    OPENSSL_cleanse(Key().bytes.data(), Key().bytes.size());
    Key().installed = false;
}

std::optional<std::string> Encryptor::Encrypt(const std::optional<std::string>& s) {
    return GuardRun(GuardStyle::ProfiledPlatform, "Encrypt", [&]() -> std::optional<std::string> {
        // A missing key throws here, inside the guard, so the caller gets absent text. The
        // overload called next has a guard of its own, and its failures come back as a returned
        // value.
        KeyCopy key;
        return Encrypt(s, key.bytes, key.bytes);
    });
}

std::optional<std::string> Encryptor::Decrypt(const std::optional<std::string>& s) {
    return GuardRun(GuardStyle::ProfiledPlatform, "Decrypt", [&]() -> std::optional<std::string> {
        KeyCopy key;
        return Decrypt(s, key.bytes, key.bytes);
    });
}

std::optional<std::string> Encryptor::Encrypt(const std::optional<std::string>& s, const Bytes& key,
                                              const Bytes& IV) {
    return GuardRun(GuardStyle::ProfiledPlatform, "Encrypt", [&]() -> std::optional<std::string> {
        // Successful padding adds at least one byte, so an empty result can only mean that
        // PKCS7_Pad failed. The answer is then empty text, not absent text.
        Bytes padded = PKCS7_Pad(s);
        WipeOnExit wipe{padded};
        // Absent text: the padding step has logged its failure and nothing is enciphered.
        if (padded.empty()) return std::string();
        // The blocks are already padded; passing true would make OpenSSL append another whole
        // block.
        Bytes cipher = Aes::EncryptCbc(padded, key, IV, false);
        return Aes::Base64Encode(cipher);
    });
}

std::optional<std::string> Encryptor::Decrypt(const std::optional<std::string>& s, const Bytes& key,
                                              const Bytes& IV) {
    return GuardRun(GuardStyle::ProfiledPlatform, "Decrypt", [&]() -> std::optional<std::string> {
        if (!s) throw TivraModule::ArgumentNullException("s");
        Bytes cipher = Aes::Base64Decode(*s);
        // With padding off, the padding bytes stay in the output for PKCS7_UnPad to check and
        // strip. That function is guarded too, so bad padding returns from it as absent text.
        Bytes plain = Aes::DecryptCbc(cipher, key, IV, false);
        WipeOnExit wipe{plain};
        return PKCS7_UnPad(plain);
    });
}

Encryptor::Bytes Encryptor::PKCS7_Pad(const std::optional<std::string>& val) {
    return GuardRun(GuardStyle::ProfiledPlatform, "PKCS7_Pad", [&]() -> Bytes {
        if (!val) throw TivraModule::ArgumentNullException("s");
        // The count runs from 1 to 16 and each added byte holds it: 5 bytes get eleven bytes of
        // 0x0B, while 16 bytes get a whole extra block, so the last byte can always be read as a
        // count.
        std::size_t n = kBlock - val->size() % kBlock;
        Bytes padded;
        // Reserving the final size first keeps the insert from reallocating, which would leave a
        // copy of the plain text in freed memory that the later wipe cannot reach.
        padded.reserve(val->size() + n);
        padded.assign(val->begin(), val->end());
        padded.insert(padded.end(), n, static_cast<std::uint8_t>(n));
        return padded;
    });
}

std::optional<std::string> Encryptor::PKCS7_UnPad(const Bytes& val) {
    return GuardRun(GuardStyle::ProfiledPlatform, "PKCS7_UnPad", [&]() -> std::optional<std::string> {
        // Every padding byte is checked, on the raw bytes, before anything is decoded.
        std::size_t n = val.empty() ? 0 : val.back();
        // A count of 0, above 16 or above the buffer's size is refused first, which keeps the
        // subtraction below from wrapping. A tail of 03 03 03 passes; 02 03 03 fails on its first
        // byte.
        bool valid = n >= 1 && n <= kBlock && n <= val.size();
        for (std::size_t i = val.size() - (valid ? n : 0); valid && i < val.size(); ++i) valid = val[i] == n;
        if (!valid) throw CryptographicException("Padding is invalid and cannot be removed.");
        // A block made only of padding has n equal to its size and gives empty text.
        return Aes::Utf8Text(std::span<const std::uint8_t>(val.data(), val.size() - n));
    });
}

std::optional<std::string> Encryptor::EncodeWithKey(const std::optional<std::string>& text,
                                                    const std::optional<std::string>& key) {
    return GuardRun(GuardStyle::ProfiledPlatform, "EncodeWithKey", [&]() -> std::optional<std::string> {
        TivraModule::Assertion::Check(text.has_value() && !text->empty(),
                                      "Encryptor.EncodeWithKey text instance is null or empty");
        TivraModule::Assertion::Check(key.has_value() && !key->empty(),
                                      "Encryptor.EncodeWithKey key instance is null or empty");
        // These tests hold whatever Check does on a false condition, so the dereferences below
        // never meet absent text.
        if (!text) throw TivraModule::ArgumentNullException("text");
        if (!key) throw TivraModule::ArgumentNullException("key");
        // The mask works on UTF-16 units, so the key advances once per unit and not once per UTF-8
        // byte.
        std::u16string units = engine::ToUtf16(*text);
        std::u16string keyUnits = engine::ToUtf16(*key);
        if (units.empty()) return std::string();
        // An empty key would make the modulo below divide by zero.
        if (keyUnits.empty()) throw TivraModule::DivideByZeroException();
        Bytes mask(units.size());
        for (std::size_t i = 0; i < units.size(); ++i) {
            // The key repeats when it is shorter than the text, and only the low eight bits of
            // each result are kept, one byte per unit. Text "AB" with key "k" gives 0x41 ^ 0x6B =
            // 0x2A and 0x42 ^ 0x6B = 0x29, which encode to "Kik=".
            mask[i] = static_cast<std::uint8_t>((units[i] ^ keyUnits[i % keyUnits.size()]) & 0xFF);
        }
        return Aes::Base64Encode(mask);
    });
}

}  // namespace Korvane
