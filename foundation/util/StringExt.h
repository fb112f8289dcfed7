#pragma once
// Text helpers of the platform core: Base64 in a chosen text encoding, a Base64 shape test
// and wildcard matching (* any run, ? one character, case ignored). Outside text is matched
// by hand, never by a regular expression.
#include <optional>
#include <string>
#include <string_view>

namespace Korvane {

// The text encodings Base64Encode and Base64Decode read and write.
enum class TextEncoding {
    UTF8,
    Unicode,           // UTF-16, little-endian
    BigEndianUnicode,  // UTF-16, big-endian
    ASCII,             // characters above 127 become '?'
};

class StringExt {
  public:
    // Standard alphabet, "=" padding, no line breaks.
    static std::optional<std::string> Base64Encode(std::string_view src, TextEncoding enc);
    // Absent when the text is not Base64.
    static std::optional<std::string> Base64Decode(std::string_view src, TextEncoding enc);
    // Shape only: trimmed length a multiple of 4 (UTF-16 units), [A-Za-z0-9+/]* then up to
    // three "=". Empty and blank texts pass.
    static bool IsBase64String(std::string_view s);
    // The whole text against the wildcard; a single trailing line break of the text is
    // ignored, as a "$" anchor would.
    static bool Like(std::string_view str, std::string_view wildcard);
};

}  // namespace Korvane
