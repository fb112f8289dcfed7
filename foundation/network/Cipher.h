#pragma once
// General AES text encryption with the caller's key and IV: CBC mode, PKCS#7 padding,
// UTF-8 text, standard Base64. Produces and accepts what Encryptor does for the same key
// and IV. Both operations run under the guard and answer absent text on a failure.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace TivraPlatform::Core::Security {

class Cipher {
  public:
    using Bytes = std::vector<std::uint8_t>;

    Cipher() = default;

    // key: 16, 24 or 32 bytes (AES-128, -192, -256); IV: 16 bytes. Absent text is
    // enciphered as empty text.
    static std::optional<std::string> Encrypt(const std::optional<std::string>& plainText, const Bytes& key,
                                              const Bytes& IV);
    // Absent for absent text, text that is not Base64, not whole blocks, a padding the key
    // does not fit, or bytes that are not UTF-8.
    static std::optional<std::string> Decrypt(const std::optional<std::string>& cipherText, const Bytes& key,
                                              const Bytes& IV);
};

}  // namespace TivraPlatform::Core::Security
