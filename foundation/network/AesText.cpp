/*
 * Runs AES-CBC through OpenSSL's EVP calls and converts between bytes, Base64 and checked UTF-8
 * text. Both cipher directions go through RunCbc, which validates key, IV and input lengths before
 * it creates a context, then feeds the input in one update and one final step. The Base64 and
 * UTF-8 functions check their input themselves and do not depend on the cipher. No state is kept
 * between calls, and each failure is thrown, so a caller sees a complete result or none.
 */
#include "foundation/network/AesText.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <climits>
#include <memory>

namespace TivraPlatform::Core::Security::AesText {
namespace {

constexpr std::size_t kBlock = 16;

struct CtxDeleter {
    // EVP_CIPHER_CTX_free clears the key schedule before freeing it.
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter>;

// The key's length alone selects the AES variant, so any length but these three is refused before
// a context is made.
const EVP_CIPHER* CipherFor(std::size_t keyLength) {
    switch (keyLength) {
        case 16:
            return EVP_aes_128_cbc();
        case 24:
            return EVP_aes_192_cbc();
        case 32:
            return EVP_aes_256_cbc();
        default:
            throw CryptographicException("Specified key is not a valid size for this algorithm.");
    }
}

// The largest size accepted is 2147483647 - 16 = 2147483631; beyond that the narrowing to int, or
// the padded length, could overflow.
int CheckedLength(std::size_t size) {
    // EVP counts in int; one block of headroom for the padding it may add.
    if (size > static_cast<std::size_t>(INT_MAX) - kBlock) throw CryptographicException("Input is too long.");
    return static_cast<int>(size);
}

Bytes RunCbc(std::span<const std::uint8_t> input, std::span<const std::uint8_t> key,
             std::span<const std::uint8_t> iv, bool pkcs7, bool encrypt) {
    const EVP_CIPHER* cipher = CipherFor(key.size());
    if (iv.size() != kBlock)
        throw CryptographicException(
            "Specified initialization vector (IV) does not match the block size for this algorithm.");
    if (!pkcs7 && input.size() % kBlock != 0)
        throw CryptographicException("The input data is not a complete block.");
    // Ciphertext is at least one whole block in either padding mode, so empty input is refused
    // here. Encryption does accept it: with padding it becomes one 16-byte block, without padding
    // it stays empty.
    if (!encrypt && (input.empty() || input.size() % kBlock != 0))
        throw CryptographicException("The input data is not a complete block.");
    int inputLength = CheckedLength(input.size());

    CtxPtr ctx(EVP_CIPHER_CTX_new());
    if (!ctx) throw CryptographicException("Cipher context could not be created.");
    int ok = EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), iv.data(), encrypt ? 1 : 0);
    if (ok != 1) throw CryptographicException("Cipher could not be initialised.");
    EVP_CIPHER_CTX_set_padding(ctx.get(), pkcs7 ? 1 : 0);

    // The spare block holds what padding adds: 16 input bytes encrypt to 32.
    Bytes out(input.size() + kBlock);
    int written = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &written, input.data(), inputLength) != 1) {
        // When decrypting, the buffer may already hold part of the plain text, so it is
        // overwritten before the exception frees it.
        Wipe(out);
        throw CryptographicException("Cipher operation failed.");
    }
    int last = 0;
    // The final step continues where the update stopped. Encrypting 20 bytes with padding, the
    // update writes 16 and this writes 16 more, so 32 of the 36 allocated bytes are kept.
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + written, &last) != 1) {
        Wipe(out);
        throw CryptographicException("Padding is invalid and cannot be removed.");
    }
    std::size_t total = static_cast<std::size_t>(written) + static_cast<std::size_t>(last);
    // Wipe the tail the cipher wrote past the result (the stripped padding).
    OPENSSL_cleanse(out.data() + total, out.size() - total);
    out.resize(total);
    return out;
}

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

[[noreturn]] void NotBase64() {
    throw CryptographicException(
        "The input is not a valid Base-64 string as it contains a non-base 64 character, more than two "
        "padding characters, or an illegal character among the padding characters.");
}

}  // namespace

std::string Base64Encode(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return {};
    // The limit is 1610612733 bytes, which encode to 2147483644 characters, so both the length
    // passed in and the count returned fit in an int.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX) / 4 * 3)
        throw CryptographicException("Input is too long.");
    // Each started group of three bytes takes four characters: 5 bytes need 8, plus one for the
    // NUL, which the resize below removes.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');  // EVP writes a terminating NUL
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                            static_cast<int>(bytes.size()));
    if (n < 0) throw CryptographicException("Base-64 encoding failed.");
    out.resize(static_cast<std::size_t>(n));
    return out;
}

Bytes Base64Decode(std::string_view text) {
    if (text.empty()) return {};
    if (text.size() % 4 != 0) NotBase64();
    if (text.size() > static_cast<std::size_t>(INT_MAX)) throw CryptographicException("Input is too long.");
    std::size_t padding = 0;
    // The length is a non-zero multiple of 4 by now, so reading the last but one character stays
    // in bounds.
    if (text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    // Base64Value gives -1 for "=", so a sign outside the counted padding is refused: "A=B="
    // counts one and fails at index 1.
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        if (Base64Value(text[i]) < 0) NotBase64();
    }
    // EVP_DecodeBlock skips surrounding white space and reports the padded length; the
    // checks above leave it neither, so its count minus the "=" signs is exact.
    Bytes out(text.size() / 4 * 3);
    int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
    if (n < 0 || static_cast<std::size_t>(n) != out.size()) NotBase64();
    // "TQ==" decodes to 3 bytes, and its two "=" signs leave 1.
    out.resize(out.size() - padding);
    return out;
}

Bytes EncryptCbc(std::span<const std::uint8_t> input, std::span<const std::uint8_t> key,
                 std::span<const std::uint8_t> iv, bool pkcs7) {
    return RunCbc(input, key, iv, pkcs7, true);
}

Bytes DecryptCbc(std::span<const std::uint8_t> input, std::span<const std::uint8_t> key,
                 std::span<const std::uint8_t> iv, bool pkcs7) {
    return RunCbc(input, key, iv, pkcs7, false);
}

// Walks the bytes one sequence at a time purely to validate them; the code point is computed for
// the range checks and then dropped, and the original bytes are returned unchanged after the mark.
std::string Utf8Text(std::span<const std::uint8_t> bytes) {
    std::size_t i = 0;
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) i = 3;
    std::size_t start = i;
    while (i < bytes.size()) {
        // The lead byte fixes how many bytes follow. 0xC0 and 0xC1 are left out because they could
        // only spell values below 0x80, which is why the overlong test further down needs no case
        // for two-byte forms.
        std::uint8_t b = bytes[i];
        std::size_t extra;
        std::uint32_t cp;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            extra = 1;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2;
            cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3;
            cp = b & 0x07;
        } else {
            throw CryptographicException("The deciphered bytes are not valid UTF-8.");
        }
        // The count left includes the lead byte, so it must exceed extra; this keeps the inner
        // loop from reading past the end of a cut-off sequence.
        if (bytes.size() - i <= extra)
            throw CryptographicException("The deciphered bytes are not valid UTF-8.");
        for (std::size_t k = 1; k <= extra; ++k) {
            std::uint8_t c = bytes[i + k];
            if ((c & 0xC0) != 0x80) throw CryptographicException("The deciphered bytes are not valid UTF-8.");
            // Each following byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            cp = (cp << 6) | (c & 0x3F);
        }
        bool overlong = (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000);
        bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
        if (overlong || surrogate || cp > 0x10FFFF)
            throw CryptographicException("The deciphered bytes are not valid UTF-8.");
        i += extra + 1;
    }
    return std::string(reinterpret_cast<const char*>(bytes.data()) + start, bytes.size() - start);
}

// OPENSSL_cleanse is used because a plain fill of memory about to be freed may be optimised away.
// The size stays as it was.
void Wipe(Bytes& bytes) {
    if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
}

}  // namespace TivraPlatform::Core::Security::AesText
