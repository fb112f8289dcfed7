#pragma once
// Rich-text tags kept in a text and applied when it is drawn: colour ("<#RGB>",
// "<#RRGGBB>", "<#RRGGBBAA>", "<color=#...>", "<color=red>", closed by "</color>" or
// "</#>"), alpha ("<alpha=#AA>"), line breaks ("<br>"); style tags (<b>, <i>, <u>, <s>,
// <size=..>, <font=..> and their closers) are removed without effect; an inline sprite
// ("<sprite=N>", "<sprite index=N>") becomes one object character (U+FFFC) carrying the
// index into the text's sprite sheet; a link ("<link="id">...</link>") marks its characters
// with the link's index and is drawn as its content. Anything else in angle brackets is text.
// Parsed by hand: the text comes from outside.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Color32.h"

namespace engine {

struct RichCharacter {
    char32_t codePoint = 0;
    int sourceIndex = 0;                // byte offset in the text
    bool tinted = false;                // a colour tag applies
    Color32 tint;                       // the tag's colour (alpha included)
    std::optional<std::uint8_t> alpha;  // an alpha tag's value
    int sprite = -1;                    // an inline sprite's index, -1 for a character
    int link = -1;                      // the enclosing link's index in the text, -1 for none
};

class RichText {
  public:
    // Code points with their tag state; invalid UTF-8 bytes become U+FFFD.
    static std::vector<RichCharacter> Parse(std::string_view text, bool richText);
    // The same, and the ids of the text's links in order (a character's `link` indexes them).
    static std::vector<RichCharacter> Parse(std::string_view text, bool richText,
                                            std::vector<std::string>& linkIds);
    static constexpr char32_t SpriteCharacter = 0xFFFC;
    // The text without the tags Parse applies or removes (inline sprites go with them).
    static std::string StripTags(std::string_view text);
    // "#RGB", "#RGBA", "#RRGGBB", "#RRGGBBAA" or a colour name.
    static std::optional<Color32> ParseColor(std::string_view value);
};

}  // namespace engine
