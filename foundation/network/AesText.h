#pragma once
// AES-CBC and standard Base64 over OpenSSL's EVP interface, shared by Encryptor and Cipher.
// Every failure is thrown as CryptographicException for the caller's guard to log; no
// message carries key bytes.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/diagnostics/TivraException.h"

namespace TivraPlatform::Core::Security {

using Bytes = std::vector<std::uint8_t>;

class CryptographicException : public TivraModule::TivraException {
  public:
    explicit CryptographicException(std::string message) : TivraException(std::move(message)) {}
};

namespace AesText {

// RFC 4648 alphabet with "=" padding, no line breaks.
std::string Base64Encode(std::span<const std::uint8_t> bytes);
// Strict: length a multiple of 4, only the alphabet, "=" only as the last one or two
// characters. White space is refused.
Bytes Base64Decode(std::string_view text);

// AES-128/192/256 by the key's length (16, 24, 32 bytes); the IV must be 16 bytes.
// With pkcs7 false the input must be whole blocks and nothing is added or removed.
Bytes EncryptCbc(std::span<const std::uint8_t> input, std::span<const std::uint8_t> key,
                 std::span<const std::uint8_t> iv, bool pkcs7);
Bytes DecryptCbc(std::span<const std::uint8_t> input, std::span<const std::uint8_t> key,
                 std::span<const std::uint8_t> iv, bool pkcs7);

// UTF-8 bytes as text, a leading byte-order mark dropped; throws on an invalid sequence
// (overlong forms, surrogates and code points past U+10FFFF included).
std::string Utf8Text(std::span<const std::uint8_t> bytes);

// Overwrites a buffer that held plain text or key bytes before it is freed.
void Wipe(Bytes& bytes);

}  // namespace AesText
}  // namespace TivraPlatform::Core::Security
