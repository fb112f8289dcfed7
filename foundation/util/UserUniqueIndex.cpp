/*
 * Turns the device's vendor identifier into a bucket number. The identifier is reduced to ASCII
 * and hashed with MD5 on first use, and the digest is cached under a mutex. GetUniqueIndex reads
 * its first four bytes as a signed number, which Bucket folds into the requested range.
 */
#include "foundation/util/UserUniqueIndex.h"

#include <openssl/evp.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/core/TestResets.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/PlatformPorts.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"

namespace TivraModule::Utility {
namespace {

std::optional<UserUniqueIndex::Digest>& Cached() {
    // The static initializer registers the reset once, on the first access to the cache.
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraModule::Utility::UserUniqueIndex", &UserUniqueIndex::ResetForTests);
    static std::optional<UserUniqueIndex::Digest> digest;
    return digest;
}

std::mutex& CacheMutex() {
    static std::mutex mutex;
    return mutex;
}

UserUniqueIndex::Digest Md5(const std::string& text) {
    UserUniqueIndex::Digest digest{};
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned int length = 0;
    // Each step runs only if the earlier ones succeeded, and the smart pointer frees the context
    // on the throwing path too.
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), text.data(), text.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1 || length != digest.size()) {
        throw TivraException("MD5 digest failed");
    }
    return digest;
}

// The vendor identifier's characters as ASCII: anything above 127 becomes '?'.
std::string Ascii(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // Unsigned, because where char is signed a byte such as 0xC3 would be negative and pass as
        // ASCII below.
        auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            out.push_back(static_cast<char>(byte));
        } else if ((byte & 0xC0) != 0x80) {
            // The lead byte of a character; a four-byte one is two UTF-16 units, two '?'.
            out.push_back('?');
            if ((byte & 0xF8) == 0xF0) out.push_back('?');
        }
    }
    return out;
}

}  // namespace

const UserUniqueIndex::Digest& UserUniqueIndex::HashedVid() {
    std::lock_guard lock(CacheMutex());
    // Md5 throws before the assignment, so a failure leaves the cache empty and the next call
    // tries again. The returned reference points into the cache and holds until ResetForTests.
    if (!Cached()) Cached() = Md5(Ascii(PlatformServices::VID()));
    return *Cached();
}

std::int32_t UserUniqueIndex::GetUniqueIndex(std::int32_t max) {
    return GuardRun(GuardStyle::Utility, "GetUniqueIndex", TivraConstants::Fail, [&] {
        const Digest& digest = HashedVid();
        // Widened before shifting, since a byte shifted by 24 as int could reach the sign bit.
        // Bytes 01 02 00 80 give 0x80000201, a negative number.
        std::uint32_t bits =
            static_cast<std::uint32_t>(digest[0]) | (static_cast<std::uint32_t>(digest[1]) << 8) |
            (static_cast<std::uint32_t>(digest[2]) << 16) | (static_cast<std::uint32_t>(digest[3]) << 24);
        return Bucket(static_cast<std::int32_t>(bits), max);
    });
}

std::int32_t UserUniqueIndex::Bucket(std::int32_t number, std::int32_t max) {
    auto bits = static_cast<std::uint32_t>(number);
    // Negation in 32 bits: the most negative value stays itself.
    std::uint32_t magnitude = number < 0 ? (0u - bits) : bits;
    if (max == 0) return static_cast<std::int32_t>(magnitude);
    if (max == -1) return 0;
    // The remainder of the magnitude (x % 0 and INT_MIN % -1 never happen), so the most
    // negative number lands in 0..|max|-1 too instead of below zero.
    std::uint32_t divisor =
        max < 0 ? (0u - static_cast<std::uint32_t>(max)) : static_cast<std::uint32_t>(max);
    // For -7 and a max of 3 or -3 this is 7 % 3 = 1; for INT32_MIN and 10 it is 2147483648 % 10 =
    // 8.
    return static_cast<std::int32_t>(magnitude % divisor);
}

void UserUniqueIndex::ResetForTests() {
    std::lock_guard lock(CacheMutex());
    Cached().reset();
}

}  // namespace TivraModule::Utility
