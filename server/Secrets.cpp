/*
 * Draws random values, hashes and compares texts, keeps the key file and seals texts under its
 * key. RandomBytes feeds the ids, the passwords, a new key and the nonces, and it throws when the
 * generator fails. Seal and Open share one layout, Base64 of a 12-byte nonce, the ciphertext and a
 * 16-byte tag, so a change to one needs the same change in the other, and texts sealed before it
 * no longer open. Seal throws on failure, while Open and LoadOrCreateKey return none.
 */
#include "server/Secrets.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "server/Wire.h"

namespace TivraBackend::Secrets {
namespace {

// This is the nonce length OpenSSL takes for GCM by default, so neither Seal nor Open sets one.
// Another value here would need that call in both.
constexpr std::size_t kNonceBytes = 12;
constexpr std::size_t kTagBytes = 16;

std::string RandomBytes(std::size_t count) {
    std::string bytes(count, '\0');
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1)
        throw std::runtime_error("no random bytes");
    return bytes;
}

std::string Hex(std::string_view bytes) {
    static const char* const digits = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (unsigned char byte : bytes) {
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0x0f]);
    }
    return text;
}

// Frees the context on each way out, including the throws in Seal and the early returns in Open.
struct CipherFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;

}  // namespace

std::string RandomHex(std::size_t bytes) {
    return Hex(RandomBytes(bytes));
}

// 62 characters do not divide 256 evenly, so the 8 byte values from 248 up are thrown away and
// each character keeps 4 byte values. A length of 0 gives an empty password.
std::string RandomPassword(std::size_t length) {
    static constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string password;
    while (password.size() < length) {
        // A batch is as long as the password, so each rejected byte leaves a gap that a further
        // batch fills.
        for (unsigned char byte : RandomBytes(length)) {
            // 248 = 4 * 62: bytes above it would favour the first letters.
            if (byte >= 248 || password.size() == length) continue;
            password.push_back(alphabet[byte % alphabet.size()]);
        }
    }
    return password;
}

std::string Sha256Hex(std::string_view text) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    return Hex(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

bool ConstantTimeEqual(std::string_view a, std::string_view b) {
    // Digests of equal length, so the time says nothing about the texts' lengths either.
    std::string left = Sha256Hex(a);
    std::string right = Sha256Hex(b);
    // Both sides are 64 hex digits here, so one length serves for the two.
    return CRYPTO_memcmp(left.data(), right.data(), left.size()) == 0;
}

std::optional<std::string> LoadOrCreateKey(const std::filesystem::path& file, std::string& error) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        // O_EXCL makes this fail if the file has appeared since the first open, so a key made by
        // another process is never overwritten.
        fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            error = "cannot make the key file " + file.string() + ": " + std::strerror(errno);
            return std::nullopt;
        }
        std::string key = RandomBytes(KeyBytes);
        // A short write counts as a failure. The sync comes before the key is handed out, so that
        // nothing gets sealed under a key that is not yet on disk.
        bool written =
            ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
        ::close(fd);
        // A partly written file would be refused for its length at the next start, so it is
        // removed and a new key can be made.
        if (!written) {
            ::unlink(file.c_str());
            error = "cannot write the key file " + file.string();
            return std::nullopt;
        }
        return key;
    }
    if (fd < 0) {
        error = "cannot read the key file " + file.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    // Room for one byte more than the key shows a file that is too long: 33 bytes or more read as
    // 33, which is not 32.
    std::string key(KeyBytes + 1, '\0');
    ssize_t got = ::read(fd, key.data(), key.size());
    ::close(fd);
    if (got != static_cast<ssize_t>(KeyBytes)) {
        error = "the key file " + file.string() + " does not hold 32 bytes";
        return std::nullopt;
    }
    key.resize(KeyBytes);
    return key;
}

// Each call draws a new nonce, because GCM must not use one twice under the same key. Sealing the
// same text twice therefore gives different results.
std::string Seal(std::string_view plain, std::string_view key) {
    if (key.size() != KeyBytes) throw std::invalid_argument("the sealing key is not 32 bytes");
    std::string nonce = RandomBytes(kNonceBytes);
    Cipher context(EVP_CIPHER_CTX_new());
    std::string out(plain.size() + 16, '\0');
    int length = 0;
    int total = 0;
    unsigned char tag[kTagBytes];
    if (!context ||
        EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr,
                           reinterpret_cast<const unsigned char*>(key.data()),
                           reinterpret_cast<const unsigned char*>(nonce.data())) != 1 ||
        EVP_EncryptUpdate(context.get(), reinterpret_cast<unsigned char*>(out.data()), &length,
                          reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1)
        throw std::runtime_error("sealing failed");
    total = length;
    // The tag exists only after the final step, so the order of these two calls matters.
    if (EVP_EncryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(out.data()) + total, &length) !=
            1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes, tag) != 1)
        throw std::runtime_error("sealing failed");
    total += length;
    out.resize(static_cast<std::size_t>(total));
    // A text of 5 bytes becomes 12 + 5 + 16 = 33 bytes, which is 44 characters of Base64.
    return Wire::Base64Encode(nonce + out + std::string(reinterpret_cast<const char*>(tag), kTagBytes));
}

std::optional<std::string> Open(std::string_view sealed, std::string_view key) {
    if (key.size() != KeyBytes) return std::nullopt;
    auto bytes = Wire::Base64Decode(sealed);
    // Exactly 28 bytes is valid: it is a sealed empty text. Anything shorter would make the length
    // of the body below wrap around.
    if (!bytes || bytes->size() < kNonceBytes + kTagBytes) return std::nullopt;
    std::string_view all(*bytes);
    std::string_view nonce = all.substr(0, kNonceBytes);
    std::string_view body = all.substr(kNonceBytes, all.size() - kNonceBytes - kTagBytes);
    std::string tag(all.substr(all.size() - kTagBytes));
    Cipher context(EVP_CIPHER_CTX_new());
    std::string out(body.size() + 16, '\0');
    int length = 0;
    if (!context ||
        EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr,
                           reinterpret_cast<const unsigned char*>(key.data()),
                           reinterpret_cast<const unsigned char*>(nonce.data())) != 1 ||
        EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(out.data()), &length,
                          reinterpret_cast<const unsigned char*>(body.data()),
                          static_cast<int>(body.size())) != 1)
        return std::nullopt;
    int total = length;
    // The tag must be set before the final step, which compares it. A wrong key or a changed byte
    // fails there, so the deciphered bytes in out must not be used earlier.
    if (EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(out.data()) + total, &length) !=
            1)
        return std::nullopt;
    total += length;
    out.resize(static_cast<std::size_t>(total));
    return out;
}

}  // namespace TivraBackend::Secrets
