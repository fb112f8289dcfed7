/*
 * Enciphers text to Base64 and back, leaving the padding to OpenSSL. Encrypt runs the cipher and
 * encodes its output; Decrypt decodes, deciphers and then checks the bytes as UTF-8, so a failure
 * at any stage throws and the guard turns it into absent text.
 */
#include "foundation/network/Cipher.h"

#include <span>

#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/network/AesText.h"

namespace TivraPlatform::Core::Security {

using TivraModule::GuardRun;
using TivraModule::GuardStyle;

std::optional<std::string> Cipher::Encrypt(const std::optional<std::string>& plainText, const Bytes& key,
                                           const Bytes& IV) {
    return GuardRun(GuardStyle::ProfiledPlatform, "Encrypt", [&]() -> std::optional<std::string> {
        std::string_view text = plainText ? std::string_view(*plainText) : std::string_view();
        // A view over the caller's string, not a copy. Empty text still yields one padding block,
        // hence 24 Base64 characters.
        auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        Bytes cipher = AesText::EncryptCbc(bytes, key, IV, true);
        return AesText::Base64Encode(cipher);
    });
}

std::optional<std::string> Cipher::Decrypt(const std::optional<std::string>& cipherText, const Bytes& key,
                                           const Bytes& IV) {
    return GuardRun(GuardStyle::ProfiledPlatform, "Decrypt", [&]() -> std::optional<std::string> {
        if (!cipherText) throw TivraModule::ArgumentNullException("cipherText");
        Bytes cipher = AesText::Base64Decode(*cipherText);
        Bytes plain = AesText::DecryptCbc(cipher, key, IV, true);
        // Declared outside the try so that the plain bytes can be wiped on both paths, after the
        // text has been built or has failed.
        std::optional<std::string> text;
        try {
            text = AesText::Utf8Text(plain);
        } catch (...) {
            AesText::Wipe(plain);
            throw;
        }
        AesText::Wipe(plain);
        return text;
    });
}

}  // namespace TivraPlatform::Core::Security
