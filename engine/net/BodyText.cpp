/*
 * Decodes a response body to UTF-8 text, with the charset taken from its Content-Type value.
 * DecodeBodyText asks CharsetOf for a lower-cased name; UTF-8 and ASCII names, or none, go through
 * SanitizedUtf8, and others go through iconv in Convert. A name iconv does not know falls back to
 * the UTF-8 path, so an unknown charset still yields text. Both paths drop a leading byte-order
 * mark.
 */
#include "engine/net/BodyText.h"

#include <errno.h>
#include <iconv.h>

#include "engine/core/Utf.h"

namespace engine {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string DropBom(std::string text) {
    if (text.compare(0, kUtf8Bom.size(), kUtf8Bom) == 0) text.erase(0, kUtf8Bom.size());
    return text;
}

bool IsAscii(std::string_view bytes) {
    unsigned char seen = 0;
    // ORs the bytes together so that one test at the end covers them: the result reaches 0x80 only
    // if some byte has its top bit set, as in 0x41 | 0xC3 = 0xC3. An empty body counts as ASCII.
    for (char c : bytes) seen |= static_cast<unsigned char>(c);
    return seen < 0x80;
}

std::string SanitizedUtf8(std::string_view bytes) {
    // Plain ASCII comes back from the round trip byte for byte, and has no byte-order mark.
    if (IsAscii(bytes)) return std::string(bytes);
    return DropBom(ToUtf8(ToUtf16(bytes)));
}

bool IsUtf8Name(const std::string& charset) {
    return charset.empty() || charset == "utf-8" || charset == "utf8" || charset == "us-ascii" ||
           charset == "ascii";
}

// Converts through iconv; a byte it cannot take becomes U+FFFD and is skipped.
bool Convert(const std::string& charset, std::string_view bytes, std::string& out) {
    iconv_t cd = iconv_open("UTF-8", charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string input(bytes);
    char* in = input.data();
    std::size_t inLeft = input.size();
    std::string buffer(4096, '\0');
    while (inLeft > 0) {
        // The output room is reset on each pass while in and inLeft carry on from where iconv
        // stopped, so text that fills the 4096 bytes goes on in the next pass.
        char* outPtr = buffer.data();
        std::size_t outLeft = buffer.size();
        std::size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        // Comes before the error checks because iconv may have converted good text ahead of the
        // byte it stopped at.
        out.append(buffer.data(), buffer.size() - outLeft);
        if (rc != static_cast<std::size_t>(-1)) continue;
        if (errno == E2BIG) continue;
        // EILSEQ or a truncated sequence at the end (EINVAL).
        out.append(kReplacement);
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return true;
}

}  // namespace

std::string CharsetOf(std::string_view contentType) {
    std::size_t pos = 0;
    while (pos < contentType.size()) {
        std::size_t semi = contentType.find(';', pos);
        std::string_view part = Trim(
            contentType.substr(pos, semi == std::string_view::npos ? std::string_view::npos : semi - pos));
        pos = semi == std::string_view::npos ? contentType.size() : semi + 1;
        // The media type itself has no '=' and is skipped: text/html; Charset="ISO-8859-1" gives
        // iso-8859-1.
        std::size_t eq = part.find('=');
        if (eq == std::string_view::npos) continue;
        std::string key;
        for (char c : Trim(part.substr(0, eq))) key.push_back(Lower(c));
        if (key != "charset") continue;
        std::string_view value = Trim(part.substr(eq + 1));
        // A lone quote is both first and last character; the length test leaves it as it is.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        std::string charset;
        for (char c : value) charset.push_back(Lower(c));
        return charset;
    }
    return {};
}

std::string DecodeBodyText(const std::vector<std::uint8_t>& body, std::string_view contentType) {
    std::string_view bytes(reinterpret_cast<const char*>(body.data()), body.size());
    std::string charset = CharsetOf(contentType);
    if (IsUtf8Name(charset)) return SanitizedUtf8(bytes);
    std::string out;
    if (!Convert(charset, bytes, out)) return SanitizedUtf8(bytes);
    return DropBom(std::move(out));
}

}  // namespace engine
