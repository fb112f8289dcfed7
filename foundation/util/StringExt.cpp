/*
 * Converts text to Base64 and back, tests whether a text has the Base64 shape, and matches
 * wildcards. Encoding goes from text through EncodeText to bytes and through Encode to letters;
 * decoding runs the same path backwards through Decode and DecodeText, so both sides must use the
 * same TextEncoding. The shape test and the matcher work on UTF-16 units instead and do not call
 * the byte codec. The helpers keep no state, and the public methods run them inside GuardRun.
 */
#include "foundation/util/StringExt.h"

#include <cstdint>
#include <vector>

#include "engine/core/Utf.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraException.h"

namespace Korvane {
namespace {

using TivraModule::GuardStyle;

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Thrown by Decode for each of its three rejections: a wrong length, too much padding or a
// character outside the alphabet.
class FormatException : public TivraModule::TivraException {
  public:
    FormatException()
        : TivraException(
              "The input is not a valid Base-64 string as it contains a non-base 64 character, more than two "
              "padding "
              "characters, or an illegal character among the padding characters.") {}
};

// The inverse of kAlphabet, so the two must change together. "=" gives -1 like any foreign
// character, which is why callers handle padding separately.
int AlphabetIndex(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool IsBase64WhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The white space the platform's trim removes (ASCII and the common Unicode spaces).
bool IsTrimSpace(char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// UTF-8 input is copied byte for byte without validation; the other encodings go through UTF-16
// units first.
std::vector<std::uint8_t> EncodeText(std::string_view text, TextEncoding enc) {
    std::vector<std::uint8_t> bytes;
    switch (enc) {
        case TextEncoding::UTF8:
            bytes.assign(text.begin(), text.end());
            break;
        case TextEncoding::Unicode:
        case TextEncoding::BigEndianUnicode:
            for (char16_t unit : engine::ToUtf16(text)) {
                auto low = static_cast<std::uint8_t>(unit & 0xFF);
                auto high = static_cast<std::uint8_t>(unit >> 8);
                // "A" is unit 0x0041, stored as 41 00 for Unicode and as 00 41 for
                // BigEndianUnicode.
                if (enc == TextEncoding::Unicode) {
                    bytes.push_back(low);
                    bytes.push_back(high);
                } else {
                    bytes.push_back(high);
                    bytes.push_back(low);
                }
            }
            break;
        case TextEncoding::ASCII:
            // Works per unit, so a character stored as a surrogate pair becomes two question
            // marks.
            for (char16_t unit : engine::ToUtf16(text))
                bytes.push_back(unit < 0x80 ? static_cast<std::uint8_t>(unit) : '?');
            break;
    }
    return bytes;
}

std::string DecodeText(const std::vector<std::uint8_t>& bytes, TextEncoding enc) {
    switch (enc) {
        case TextEncoding::UTF8:
            // Through UTF-16 and back, so invalid bytes become U+FFFD as the platform reads them.
            return engine::ToUtf8(
                engine::ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
        case TextEncoding::Unicode:
        case TextEncoding::BigEndianUnicode: {
            std::u16string units;
            // Stops before an unpaired last byte, which is replaced by one U+FFFD after the loop.
            for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
                std::uint8_t first = bytes[i];
                std::uint8_t second = bytes[i + 1];
                units.push_back(enc == TextEncoding::Unicode ? static_cast<char16_t>(first | (second << 8))
                                                             : static_cast<char16_t>((first << 8) | second));
            }
            if (bytes.size() % 2 != 0) units.push_back(u'\uFFFD');
            return engine::ToUtf8(units);
        }
        case TextEncoding::ASCII: {
            std::string out;
            for (std::uint8_t b : bytes) out.push_back(b < 0x80 ? static_cast<char>(b) : '?');
            return out;
        }
    }
    // Reached only for a value outside the enumerators; it also keeps every path returning.
    return std::string();
}

std::string Encode(const std::vector<std::uint8_t>& bytes) {
    std::string out;
    // Exact final size, rounding up to whole groups: 4 bytes give 6 / 3 * 4 = 8 letters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap for inputs shorter than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.push_back(kAlphabet[(n >> 6) & 63]);
        out.push_back(kAlphabet[n & 63]);
    }
    std::size_t rest = bytes.size() - i;
    // One byte fills two letters, the second padded with zero bits: 0x4D gives indices 19 and 16,
    // so "TQ==".
    if (rest == 1) {
        std::uint32_t n = bytes[i] << 16;
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out += "==";
    } else if (rest == 2) {
        std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8);
        out.push_back(kAlphabet[(n >> 18) & 63]);
        out.push_back(kAlphabet[(n >> 12) & 63]);
        out.push_back(kAlphabet[(n >> 6) & 63]);
        out.push_back('=');
    }
    return out;
}

// Strict like the platform: white space is skipped, the rest is whole groups of four with
// at most two "=" at the very end.
std::vector<std::uint8_t> Decode(std::string_view text) {
    std::string compact;
    for (char c : text) {
        if (!IsBase64WhiteSpace(c)) compact.push_back(c);
    }
    // Measured after white space is removed, so line breaks inside the text do not count.
    if (compact.size() % 4 != 0) throw FormatException();
    std::size_t padding = 0;
    while (padding < compact.size() && compact[compact.size() - 1 - padding] == '=') ++padding;
    // A last group with three "=" would hold only 6 bits, less than one byte.
    if (padding > 2) throw FormatException();
    std::vector<std::uint8_t> bytes;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (std::size_t i = 0; i < compact.size() - padding; ++i) {
        int value = AlphabetIndex(compact[i]);
        // Also rejects an "=" that stands before the trailing padding.
        if (value < 0) throw FormatException();
        buffer = (buffer << 6) | static_cast<std::uint32_t>(value);
        bits += 6;
        // Emits a byte as soon as 8 bits are waiting. For "TQ==" the buffer is 0x4D0 with 12 bits,
        // giving 0x4D and leaving 4 bits. Such leftovers are dropped unchecked, so "TR==" decodes
        // to the same byte. Old bits shifted off the top of the buffer have already been written
        // out.
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xFF));
        }
    }
    return bytes;
}

// Simple case folding of the Latin, Greek and Cyrillic letters; other characters compare
// exactly. Matching works on UTF-16 units, so "?" is one unit as in the platform.
char16_t Fold(char16_t c) {
    if (c >= u'A' && c <= u'Z') return c + 32;
    // 0xD7 is the multiplication sign, not a letter; adding 32 would make it equal the division
    // sign.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 32;
    if (c >= 0x410 && c <= 0x42F) return c + 32;
    // This Cyrillic block lies 80 below its small letters, not 32.
    if (c >= 0x400 && c <= 0x40F) return c + 80;
    return c;
}

// Greedy matching with one backtrack point per star: linear memory, no recursion.
bool WildcardMatch(const std::u16string& text, const std::u16string& pattern) {
    std::size_t t = 0, p = 0;
    std::size_t starP = std::u16string::npos, starT = 0;
    while (t < text.size()) {
        // Tested before the literal comparison, so a star in the pattern is always a wildcard,
        // even against a star in the text.
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starT = t;
        } else if (p < pattern.size() && (pattern[p] == u'?' || Fold(pattern[p]) == Fold(text[t]))) {
            ++p;
            ++t;
        } else if (starP != std::u16string::npos) {
            // Lets the latest star swallow one more unit and retries behind it. With "*ab" on
            // "aab", the mismatch at the second "a" moves starT to 1, and "ab" then matches.
            // Earlier stars need no retry, because the latest one can absorb whatever they would
            // have taken.
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    // Once the text is used up, only stars may remain, as they can match nothing. An empty pattern
    // therefore matches only an empty text.
    return p == pattern.size();
}

}  // namespace

std::optional<std::string> StringExt::Base64Encode(std::string_view src, TextEncoding enc) {
    return TivraModule::GuardRun(
        GuardStyle::ProfiledPlatform, "Base64Encode",
        [&]() -> std::optional<std::string> { return Encode(EncodeText(src, enc)); });
}

std::optional<std::string> StringExt::Base64Decode(std::string_view src, TextEncoding enc) {
    return TivraModule::GuardRun(
        GuardStyle::ProfiledPlatform, "Base64Decode",
        [&]() -> std::optional<std::string> { return DecodeText(Decode(src), enc); });
}

// Not the same test as Decode: white space inside the text fails here but is skipped there, and
// three "=" pass here but are rejected there.
bool StringExt::IsBase64String(std::string_view s) {
    return TivraModule::GuardRun(GuardStyle::ProfiledPlatform, "IsBase64String", [&] {
        std::u16string text = engine::ToUtf16(s);
        std::size_t begin = 0, end = text.size();
        while (begin < end && IsTrimSpace(text[begin])) ++begin;
        while (end > begin && IsTrimSpace(text[end - 1])) --end;
        std::u16string trimmed = text.substr(begin, end - begin);
        if (engine::Utf16Length(engine::ToUtf8(trimmed)) % 4 != 0) return false;
        std::size_t i = 0;
        // The 0x80 test must precede the cast, which would cut a unit such as 0x0141 down to 0x41,
        // the letter "A".
        while (i < trimmed.size() && trimmed[i] < 0x80 && AlphabetIndex(static_cast<char>(trimmed[i])) >= 0)
            ++i;
        std::size_t equals = 0;
        while (i < trimmed.size() && trimmed[i] == u'=') {
            ++equals;
            ++i;
        }
        return i == trimmed.size() && equals <= 3;
    });
}

bool StringExt::Like(std::string_view str, std::string_view wildcard) {
    return TivraModule::GuardRun(GuardStyle::ProfiledPlatform, "Like", [&] {
        std::u16string text = engine::ToUtf16(str);
        std::u16string pattern = engine::ToUtf16(wildcard);
        // The full text goes first, so a final "*" or "?" may take the line feed itself. Only then
        // is one line feed removed: "abc\n" matches "abc" on the second try.
        if (WildcardMatch(text, pattern)) return true;
        // The end anchor also matches before one line feed that ends the text.
        if (!text.empty() && text.back() == u'\n') {
            text.pop_back();
            return WildcardMatch(text, pattern);
        }
        return false;
    });
}

}  // namespace Korvane
