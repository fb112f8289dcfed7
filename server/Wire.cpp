/*
 * Turns wire text into plain values and back: percent-escapes, query pairs, Base64, encrypted text
 * and compressed bodies. The functions share no state, and the decoders report bad input as an
 * empty optional, which callers must test for. SplitQuery runs both halves of a pair through
 * PercentDecode. Encipher encrypts and then applies Base64Encode; Decipher goes the way back
 * through Base64Decode, the cipher, the padding check and IsUtf8, and stops at the first step that
 * fails.
 */
#include "server/Wire.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <memory>

namespace TivraBackend::Wire {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A character's position is its 6-bit value, so this order must agree with the ranges in
// Base64Value, or encoded text would decode to other bytes.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 'a' gives 0 + 26 = 26 and '9' gives 9 + 52 = 61. The padding sign '=' gives -1 like any stray
// character, so Base64Decode handles it before calling.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// The AES block size in bytes and also the length of an AES-128 key, so it serves the key check,
// the room for padding and the whole-block test.
constexpr std::size_t kBlock = 16;

}  // namespace

std::optional<std::string> PercentDecode(std::string_view text, bool plusIsBlank) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // Both digits must lie inside the text: for "%4", i + 2 equals the size 2, so the
            // escape is refused before text[i + 2] is read.
            if (i + 2 >= text.size()) return std::nullopt;
            int high = HexValue(text[i + 1]);
            int low = HexValue(text[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            out.push_back(static_cast<char>(high * 16 + low));
            // Skips the two digits, and the loop's ++i passes the percent sign. Decoded bytes are
            // not scanned again, so "%2541" becomes "%41".
            i += 2;
        } else if (c == '+' && plusIsBlank) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string PercentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because a negative char would give a negative index into kHex. The byte 0xE9 gives
    // 14 and 9, written as %E9.
    for (unsigned char c : text) {
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '.' || c == '~';
        if (keep) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

std::optional<Pairs> SplitQuery(std::string_view query) {
    Pairs pairs;
    std::size_t start = 0;
    // The bound is inclusive, so an empty query or a final '&' takes one round with an empty
    // piece. The loop ends because start becomes size + 1 after the last piece.
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string_view::npos) end = query.size();
        std::string_view piece = query.substr(start, end - start);
        if (!piece.empty()) {
            // The cut comes before decoding, so an escaped %26 or %3D stays inside its name or
            // value. Without '=' the whole piece is the name: "a&b=1" gives ("a", "") and ("b",
            // "1").
            std::size_t equals = piece.find('=');
            std::string_view name = piece.substr(0, equals);
            std::string_view value =
                equals == std::string_view::npos ? std::string_view() : piece.substr(equals + 1);
            auto decodedName = PercentDecode(name, true);
            auto decodedValue = PercentDecode(value, true);
            if (!decodedName || !decodedValue) return std::nullopt;
            pairs.emplace_back(std::move(*decodedName), std::move(*decodedValue));
        }
        start = end + 1;
    }
    return pairs;
}

// A linear scan with exact comparison. SplitQuery keeps duplicates, so "a=1&a=2" answers "1" for
// "a".
std::optional<std::string> Find(const Pairs& pairs, std::string_view name) {
    for (const auto& [key, value] : pairs) {
        if (key == name) return value;
    }
    return std::nullopt;
}

std::string Base64Encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes form a 24-bit number that is read as four 6-bit indexes: "Man" is 0x4D616E,
        // which gives 19, 22, 5 and 46, so "TWFu". The unsigned casts keep bytes from 0x80 up from
        // spreading sign bits over the others.
        std::uint32_t n = (static_cast<unsigned char>(bytes[i]) << 16) |
                          (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                          static_cast<unsigned char>(bytes[i + 2]);
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.push_back(kAlphabet[(n >> 6) & 63]);
        out.push_back(kAlphabet[n & 63]);
    }
    std::size_t rest = bytes.size() - i;
    // One byte left fills two characters and two bytes left fill three, with zero bits at the end:
    // "M" becomes "TQ==" and "Ma" becomes "TWE=".
    if (rest == 1) {
        std::uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out += "==";
    } else if (rest == 2) {
        std::uint32_t n =
            (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.push_back(kAlphabet[(n >> 6) & 63]);
        out.push_back('=');
    }
    return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        int padding = 0;
        std::array<int, 4> values{};
        for (std::size_t j = 0; j < 4; ++j) {
            char c = text[i + j];
            if (c == '=') {
                // Padding only at the very end, and only in the last two places.
                if (!last || j < 2) return std::nullopt;
                ++padding;
                values[j] = 0;
                continue;
            }
            // Refuses a character after padding within the last group, as in "AB=C".
            if (padding > 0) return std::nullopt;
            values[j] = Base64Value(c);
            if (values[j] < 0) return std::nullopt;
        }
        std::uint32_t n =
            (static_cast<std::uint32_t>(values[0]) << 18) | (static_cast<std::uint32_t>(values[1]) << 12) |
            (static_cast<std::uint32_t>(values[2]) << 6) | static_cast<std::uint32_t>(values[3]);
        // Bits that the padding leaves over must be zero, so each byte string has one accepted
        // spelling: "TQ==" gives 0x4D0000 and passes, while "TR==" gives 0x4D1000 and is refused.
        if (padding == 2 && (n & 0xFFFF) != 0) return std::nullopt;
        if (padding == 1 && (n & 0xFF) != 0) return std::nullopt;
        out.push_back(static_cast<char>((n >> 16) & 0xFF));
        if (padding < 2) out.push_back(static_cast<char>((n >> 8) & 0xFF));
        if (padding < 1) out.push_back(static_cast<char>(n & 0xFF));
    }
    return out;
}

bool IsUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at i + extra, so a sequence cut off by the end of the
        // text is refused before it is read.
        if (i + extra >= text.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC builds 0x2, then 0x82, then 0x20AC.
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past the last code point.
        if ((extra == 1 && code < 0x80) || (extra == 2 && code < 0x800) || (extra == 3 && code < 0x10000) ||
            code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

std::optional<std::string> Encipher(std::string_view plain, std::string_view key) {
    if (key.size() != kBlock) return std::nullopt;
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context) return std::nullopt;
    auto keyBytes = reinterpret_cast<const unsigned char*>(key.data());
    if (EVP_EncryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, keyBytes, keyBytes) != 1)
        return std::nullopt;
    // Padding adds 1 to 16 bytes, a full block when the text already fills its last one, so one
    // extra block is room enough: 16 bytes of text become 32 bytes, or 44 Base64 characters.
    std::string out(plain.size() + kBlock, '\0');
    int written = 0;
    int finalWritten = 0;
    // The library takes lengths as int, and the limit leaves space for the padding block, so
    // written + finalWritten still fits.
    if (plain.size() > static_cast<std::size_t>(INT32_MAX - static_cast<int>(kBlock))) return std::nullopt;
    if (EVP_EncryptUpdate(context.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                          reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1)
        return std::nullopt;
    if (EVP_EncryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(out.data()) + written,
                            &finalWritten) != 1)
        return std::nullopt;
    out.resize(static_cast<std::size_t>(written + finalWritten));
    return Base64Encode(out);
}

std::optional<std::string> Decipher(std::string_view base64, std::string_view key) {
    if (key.size() != kBlock) return std::nullopt;
    auto cipher = Base64Decode(base64);
    // Even an empty text is enciphered as one block of padding, so empty ciphertext cannot be
    // valid.
    if (!cipher || cipher->empty() || cipher->size() % kBlock != 0) return std::nullopt;
    if (cipher->size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context) return std::nullopt;
    auto keyBytes = reinterpret_cast<const unsigned char*>(key.data());
    if (EVP_DecryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, keyBytes, keyBytes) != 1)
        return std::nullopt;
    // Padding is checked here, every byte of it, not by the library.
    EVP_CIPHER_CTX_set_padding(context.get(), 0);
    std::string out(cipher->size(), '\0');
    int written = 0;
    int finalWritten = 0;
    if (EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                          reinterpret_cast<const unsigned char*>(cipher->data()),
                          static_cast<int>(cipher->size())) != 1)
        return std::nullopt;
    if (EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(out.data()) + written,
                            &finalWritten) != 1)
        return std::nullopt;
    out.resize(static_cast<std::size_t>(written + finalWritten));
    if (out.empty()) return std::nullopt;
    auto pad = static_cast<unsigned char>(out.back());
    // The last byte says how many padding bytes there are: a text of 13 bytes ends in three bytes
    // of value 3. Other values must stop here, because pad sets where the loop below starts.
    if (pad == 0 || pad > kBlock || pad > out.size()) return std::nullopt;
    for (std::size_t i = out.size() - pad; i < out.size(); ++i) {
        if (static_cast<unsigned char>(out[i]) != pad) return std::nullopt;
    }
    // A block made of padding alone leaves an empty string, which is a valid answer and differs
    // from none.
    out.resize(out.size() - pad);
    if (!IsUtf8(out)) return std::nullopt;
    return out;
}

std::optional<std::string> Inflate(std::string_view body) {
    z_stream stream{};
    // 32 + 15: zlib or gzip header, detected.
    if (inflateInit2(&stream, 32 + 15) != Z_OK) return std::nullopt;
    std::string out;
    std::array<char, 16384> buffer{};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
    stream.avail_in = static_cast<uInt>(body.size());
    int status = Z_OK;
    while (status == Z_OK) {
        // The same buffer is offered again each round; its size less the remaining avail_out is
        // what the round produced.
        stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
        stream.avail_out = static_cast<uInt>(buffer.size());
        status = inflate(&stream, Z_NO_FLUSH);
        // A truncated or empty body ends here: with no input left inflate makes no progress and
        // returns Z_BUF_ERROR.
        if (status != Z_OK && status != Z_STREAM_END) break;
        out.append(buffer.data(), buffer.size() - stream.avail_out);
        // Bombs stop at the body limit.
        if (out.size() > 64u * 1024 * 1024) {
            // Replaces a possible Z_STREAM_END, so a stream that finishes in the very round that
            // passes the limit is refused too. Exactly 64 MiB is still accepted.
            status = Z_MEM_ERROR;
            break;
        }
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END) return std::nullopt;
    return out;
}

}  // namespace TivraBackend::Wire
