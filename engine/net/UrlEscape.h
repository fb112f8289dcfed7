#pragma once
// Percent-escaping for query and form text. libcurl's own escaper writes upper-case hex;
// the back-end protocols were written against lower-case, so we keep our own.
#include <string>
#include <string_view>

namespace engine {

enum class HexCase { Lower, Upper };

// Letters, digits and "-._~" stay; a space becomes "+" when spaceAsPlus, else "%20";
// every other byte of the UTF-8 text becomes "%xx".
std::string EscapeUrl(std::string_view text, HexCase hexCase = HexCase::Lower, bool spaceAsPlus = true);
// The inverse: "+" becomes a space, "%xx" its byte; a broken escape is kept as it stands.
std::string UnescapeUrl(std::string_view text);

}  // namespace engine
