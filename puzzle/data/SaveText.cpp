#include "puzzle/data/SaveText.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>

namespace Puzzle {

namespace {

// The record embeds each mode's block text, and a save changes one of them at most: the
// others' escaped forms are kept. Long texts only, where escaping costs more than a compare.
constexpr std::size_t kKeptFrom = 256;
struct Escaped {
    std::string raw;
    std::string text;
};
thread_local std::array<Escaped, 4> kept;
thread_local std::size_t nextKept = 0;

// Bytes each character adds when escaped: 1 for \" \\ \b \f \n \r \t, 5 for the other
// control characters (\u00xx), none otherwise.
constexpr std::array<std::uint8_t, 256> kExtra = [] {
    std::array<std::uint8_t, 256> extra{};
    for (int c = 0; c < 0x20; ++c) extra[static_cast<std::size_t>(c)] = 5;
    for (char c : {'"', '\\', '\b', '\f', '\n', '\r', '\t'}) extra[static_cast<unsigned char>(c)] = 1;
    return extra;
}();

// Appends the JSON string of `value` as the library writes it.
void EscapeInto(std::string& out, const std::string& value) {
    // One pass to size the escaped text (and to find multi-byte text), then it is
    // written in place.
    std::size_t extra = 0;
    std::size_t quotes = 0;
    unsigned high = 0;
    std::size_t i = 0;
    // Eight bytes at a time while they hold quotes at most (a JSON text of numbers); the
    // first word with anything else hands the rest to the byte loop.
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    for (; i + 8 <= value.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, value.data() + i, sizeof word);
        // A byte of 0x80 where the byte is zero, exactly (no borrow between bytes).
        auto zeroBytes = [&](std::uint64_t v) { return ~(((v & kLow7) + kLow7) | v | kLow7); };
        const std::uint64_t control = (word - kOnes * 0x20) & ~word & (kOnes * 0x80);  // any byte < 0x20
        if ((word & (kOnes * 0x80)) != 0 || control != 0 || zeroBytes(word ^ (kOnes * '\\')) != 0) break;
        // One per quote byte, summed by the multiply into the top byte.
        const auto q = static_cast<std::size_t>((((zeroBytes(word ^ (kOnes * '"')) >> 7) * kOnes) >> 56));
        quotes += q;
        extra += q;
    }
    for (; i < value.size(); ++i) {
        const auto c = static_cast<unsigned char>(value[i]);
        extra += kExtra[c];
        quotes += c == '"' ? 1 : 0;
        high |= c;
    }
    if ((high & 0x80u) != 0) {
        // Multi-byte text (and its repair when it is not UTF-8) is left to the library.
        out += nlohmann::ordered_json(value).dump(-1, ' ', false,
                                                  nlohmann::ordered_json::error_handler_t::replace);
        return;
    }
    static const char* const kHex = "0123456789abcdef";
    const std::size_t at = out.size();
    out.resize(at + value.size() + extra + 2);
    char* w = out.data() + at;
    *w++ = '"';
    if (extra == quotes) {
        // Quotes only (a JSON text of numbers): runs between them go in whole.
        const char* p = value.data();
        const char* end = p + value.size();
        while (p != end) {
            const auto* q = static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p)));
            const char* runEnd = q != nullptr ? q : end;
            if (runEnd != p) std::memcpy(w, p, static_cast<std::size_t>(runEnd - p));
            w += runEnd - p;
            if (q == nullptr) break;
            *w++ = '\\';
            *w++ = '"';
            p = q + 1;
        }
    } else {
        for (unsigned char c : value) {
            if (kExtra[c] == 0) {
                *w++ = static_cast<char>(c);
                continue;
            }
            *w++ = '\\';
            switch (c) {
                case '"':
                    *w++ = '"';
                    break;
                case '\\':
                    *w++ = '\\';
                    break;
                case '\b':
                    *w++ = 'b';
                    break;
                case '\f':
                    *w++ = 'f';
                    break;
                case '\n':
                    *w++ = 'n';
                    break;
                case '\r':
                    *w++ = 'r';
                    break;
                case '\t':
                    *w++ = 't';
                    break;
                default:
                    *w++ = 'u';
                    *w++ = '0';
                    *w++ = '0';
                    *w++ = kHex[c >> 4];
                    *w++ = kHex[c & 0xF];
            }
        }
    }
    *w = '"';
}

}  // namespace

void SaveTextWriter::Value(const std::string& value) {
    // Escaping appends to the string itself: the room beyond the text is given up first.
    out_.resize(used_);
    if (value.size() >= kKeptFrom) {
        bool found = false;
        for (const Escaped& entry : kept) {
            if (entry.raw.size() == value.size() &&
                std::memcmp(entry.raw.data(), value.data(), value.size()) == 0) {
                out_ += entry.text;
                found = true;
                break;
            }
        }
        if (!found) {
            const std::size_t at = out_.size();
            EscapeInto(out_, value);
            Escaped& entry = kept[nextKept++ % kept.size()];
            entry.raw = value;
            entry.text.assign(out_, at, std::string::npos);
        }
    } else {
        EscapeInto(out_, value);
    }
    used_ = out_.size();
}

void SaveTextWriter::Value(const std::vector<std::int32_t>& values) {
    // "-2147483648," is the longest a member and its comma can be.
    char* const base = Room(2 + values.size() * 12);
    char* w = base;
    *w++ = '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) *w++ = ',';
        const std::int32_t v = values[i];
        if (v >= 0 && v < 10) {
            *w++ = static_cast<char>('0' + v);
        } else if (v == -1) {
            *w++ = '-';
            *w++ = '1';
        } else {
            w = std::to_chars(w, w + 11, v).ptr;
        }
    }
    *w++ = ']';
    used_ += static_cast<std::size_t>(w - base);
}

}  // namespace Puzzle
