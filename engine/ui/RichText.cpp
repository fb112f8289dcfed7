/*
 * Turns UTF-8 text with inline tags into a flat list of characters, each carrying the colour,
 * alpha, link and sprite state in force where it stands. The parser looks for a tag at each '<',
 * classifies its body, and either updates its running state, emits a special character, or falls
 * back to decoding the '<' as plain text. Colours and alphas are kept on separate stacks, while a
 * link is a single current index. Tag stripping runs the same parser and encodes the result back
 * to UTF-8, so both agree on what counts as a tag.
 */
#include "engine/ui/RichText.h"

#include <cctype>

namespace engine {
namespace {

// The -1 for a non-digit lets callers validate with a sign check before they combine digits.
int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char is required: std::tolower is undefined for negative values, which
    // bytes above 0x7F can be as plain char.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Decodes one code point at i, advancing i; U+FFFD for a bad sequence.
char32_t Decode(std::string_view s, std::size_t& i) {
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the number of continuation bytes: 110 one, 1110 two, 11110
    // three. A stray continuation byte or another pattern gives -1.
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    // A sequence cut off by the end of the text is caught here, before the loop reads past it.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size() + (extra == 0 ? 1 : 0)) {
        ++i;
        return 0xFFFD;
    }
    char32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k <= extra; ++k) {
        auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        if ((c >> 6) != 2) {
            // Skips just the lead byte, so a valid character after a broken sequence survives: C3
            // 41 gives U+FFFD and then 'A'.
            ++i;
            return 0xFFFD;
        }
        // Each continuation byte adds six bits: E2 82 AC builds 0x2, 0x82, then 0x20AC.
        cp = (cp << 6) | (c & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    // Surrogates and values beyond Unicode's range are replaced after the whole sequence is
    // consumed, so ED A0 80 yields a single U+FFFD.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
    return cp;
}

enum class TagKind { None, Color, CloseColor, Alpha, CloseAlpha, Break, Style, Sprite, Link, CloseLink };

// The kind decides which other field means something. None tells the parser to show the source as
// text.
struct Tag {
    TagKind kind = TagKind::None;
    Color32 color;
    std::uint8_t alpha = 255;
    int sprite = -1;
    std::string link;
};

// A sprite index: decimal digits only, at most four of them (a sheet is small).
int SpriteIndex(std::string_view digits) {
    if (digits.size() >= 2 && (digits.front() == '"' || digits.front() == '\'') &&
        digits.back() == digits.front())
        digits = digits.substr(1, digits.size() - 2);
    // The length limit keeps the value at 9999 or below, so the sum cannot overflow an int.
    if (digits.empty() || digits.size() > 4) return -1;
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Takes the body without its angle brackets. Keywords are matched on the lowercased copy, but
// values are cut from the original, so a link id keeps its case. A known keyword with an unusable
// value, such as an unknown colour name, returns None and the tag stays visible.
Tag ReadTag(std::string_view body) {
    Tag tag;
    std::string lower = Lower(body);
    if (!body.empty() && body[0] == '#') {
        if (auto c = RichText::ParseColor(body)) {
            tag.kind = TagKind::Color;
            tag.color = *c;
        }
        return tag;
    }
    if (lower.rfind("color=", 0) == 0) {
        std::string_view value = body.substr(6);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        if (auto c = RichText::ParseColor(value)) {
            tag.kind = TagKind::Color;
            tag.color = *c;
        }
        return tag;
    }
    if (lower == "/color" || lower == "/#") {
        tag.kind = TagKind::CloseColor;
        return tag;
    }
    // The size test comes before the indexing it protects. In "alpha=#80" the digits sit at 7 and
    // 8, giving 8 * 16 + 0 = 128.
    if (lower.rfind("alpha=#", 0) == 0 && body.size() == 9 && Hex(body[7]) >= 0 && Hex(body[8]) >= 0) {
        tag.kind = TagKind::Alpha;
        tag.alpha = static_cast<std::uint8_t>(Hex(body[7]) * 16 + Hex(body[8]));
        return tag;
    }
    if (lower == "/alpha") {
        tag.kind = TagKind::CloseAlpha;
        return tag;
    }
    if (lower.rfind("link=", 0) == 0) {
        std::string_view value = body.substr(5);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        tag.kind = TagKind::Link;
        tag.link = std::string(value);
        return tag;
    }
    if (lower == "/link") {
        tag.kind = TagKind::CloseLink;
        return tag;
    }
    if (lower == "br") {
        tag.kind = TagKind::Break;
        return tag;
    }
    for (std::string_view prefix : {std::string_view("sprite="), std::string_view("sprite index=")}) {
        if (lower.rfind(prefix, 0) != 0) continue;
        int index = SpriteIndex(body.substr(prefix.size()));
        if (index >= 0) {
            tag.kind = TagKind::Sprite;
            tag.sprite = index;
        }
        return tag;
    }
    // These need an exact match, so "bold" in brackets remains text although "b" is a style.
    static const char* styles[] = {"b", "/b", "i", "/i", "u", "/u", "s", "/s", "/size", "/font"};
    for (const char* s : styles) {
        if (lower == s) {
            tag.kind = TagKind::Style;
            return tag;
        }
    }
    // Whatever follows the equals sign is accepted, since the value is not used.
    if (lower.rfind("size=", 0) == 0 || lower.rfind("font=", 0) == 0) tag.kind = TagKind::Style;
    return tag;
}

}  // namespace

std::optional<Color32> RichText::ParseColor(std::string_view v) {
    if (!v.empty() && v[0] == '#') {
        std::string_view h = v.substr(1);
        // Checking the digits first means the two helpers below cannot meet a -1 from Hex.
        for (char c : h) {
            if (Hex(c) < 0) return std::nullopt;
        }
        auto pair = [&](std::size_t i) { return static_cast<std::uint8_t>(Hex(h[i]) * 16 + Hex(h[i + 1])); };
        // Times 17 repeats the digit, so 'F' becomes 255 and '8' becomes 136, the same as "88".
        auto single = [&](std::size_t i) { return static_cast<std::uint8_t>(Hex(h[i]) * 17); };
        switch (h.size()) {
            case 3:
                return Color32{single(0), single(1), single(2), 255};
            case 4:
                return Color32{single(0), single(1), single(2), single(3)};
            case 6:
                return Color32{pair(0), pair(2), pair(4), 255};
            case 8:
                return Color32{pair(0), pair(2), pair(4), pair(6)};
            default:
                return std::nullopt;
        }
    }
    // Reached for input without a leading '#', names in either case included; an unmatched name
    // gives no colour.
    std::string name = Lower(v);
    struct Named {
        const char* name;
        Color32 color;
    };
    static const Named named[] = {
        {"black", {0, 0, 0, 255}},       {"blue", {0, 0, 255, 255}},         {"green", {0, 255, 0, 255}},
        {"orange", {255, 128, 0, 255}},  {"purple", {160, 32, 240, 255}},    {"red", {255, 0, 0, 255}},
        {"white", {255, 255, 255, 255}}, {"yellow", {255, 255, 0, 255}},     {"lime", {0, 255, 0, 255}},
        {"cyan", {0, 255, 255, 255}},    {"magenta", {255, 0, 255, 255}},    {"grey", {128, 128, 128, 255}},
        {"gray", {128, 128, 128, 255}},  {"lightblue", {173, 216, 230, 255}}};
    for (const Named& n : named) {
        if (name == n.name) return n.color;
    }
    return std::nullopt;
}

// Characters still carry their link indexes here, though the ids they refer to are dropped.
std::vector<RichCharacter> RichText::Parse(std::string_view text, bool richText) {
    std::vector<std::string> linkIds;
    return Parse(text, richText, linkIds);
}

std::vector<RichCharacter> RichText::Parse(std::string_view text, bool richText,
                                           std::vector<std::string>& linkIds) {
    linkIds.clear();
    int link = -1;
    std::vector<RichCharacter> out;
    std::vector<Color32> colors;
    std::vector<std::uint8_t> alphas;
    std::size_t i = 0;
    while (i < text.size()) {
        if (richText && text[i] == '<') {
            // The search for another '<' stops a stray one from swallowing a real tag: in "a < b
            // <b>" the first stays text and the second is read as a tag. When there is no further
            // '<', npos compares greater than the closing position and the test passes.
            std::size_t close = text.find('>', i + 1);
            // Tags are short; a '<' without a near '>' is text.
            if (close != std::string_view::npos && close - i <= 128 && text.find('<', i + 1) > close) {
                Tag tag = ReadTag(text.substr(i + 1, close - i - 1));
                if (tag.kind != TagKind::None) {
                    switch (tag.kind) {
                        case TagKind::Color:
                            colors.push_back(tag.color);
                            break;
                        case TagKind::CloseColor:
                            // A closer with nothing open changes nothing but is still removed from
                            // the output. An unclosed colour lasts to the end of the text.
                            if (!colors.empty()) colors.pop_back();
                            break;
                        case TagKind::Alpha:
                            alphas.push_back(tag.alpha);
                            break;
                        case TagKind::CloseAlpha:
                            if (!alphas.empty()) alphas.pop_back();
                            break;
                        case TagKind::Link:
                            // Links do not nest: a new one ends the open one.
                            linkIds.push_back(tag.link);
                            // The index refers to the id just added. Closing goes back to no link,
                            // not to an earlier one: with link a, x, link b, y, close, z, the
                            // characters x, y and z get 0, 1 and -1.
                            link = static_cast<int>(linkIds.size()) - 1;
                            break;
                        case TagKind::CloseLink:
                            link = -1;
                            break;
                        // The newline keeps the link, so a link can span lines, but takes no tint
                        // or alpha.
                        case TagKind::Break: {
                            RichCharacter c;
                            c.codePoint = U'\n';
                            c.sourceIndex = static_cast<int>(i);
                            c.link = link;
                            out.push_back(c);
                            break;
                        }
                        // A sprite takes the current alpha but not the colour tag's tint.
                        case TagKind::Sprite: {
                            RichCharacter c;
                            c.codePoint = SpriteCharacter;
                            c.sourceIndex = static_cast<int>(i);
                            c.sprite = tag.sprite;
                            c.link = link;
                            if (!alphas.empty()) c.alpha = alphas.back();
                            out.push_back(c);
                            break;
                        }
                        default:
                            break;
                    }
                    i = close + 1;
                    continue;
                }
            }
        }
        RichCharacter c;
        // The offset must be stored before Decode, which moves i past the character.
        c.sourceIndex = static_cast<int>(i);
        c.link = link;
        c.codePoint = Decode(text, i);
        if (!colors.empty()) {
            c.tinted = true;
            c.tint = colors.back();
        }
        // The tint's own alpha and the alpha tag's value are handed on separately; combining them
        // is left to the reader of the list.
        if (!alphas.empty()) c.alpha = alphas.back();
        out.push_back(c);
    }
    return out;
}

std::string RichText::StripTags(std::string_view text) {
    std::string out;
    for (const RichCharacter& c : Parse(text, true)) {
        // Tests the sprite index rather than the code point, so a U+FFFC that was typed in the
        // text is kept.
        if (c.sprite >= 0) continue;
        char32_t cp = c.codePoint;
        // Encodes by range, one to four bytes; four are enough because Decode lets nothing above
        // 0x10FFFF through. Break tags come out as newlines, and bytes that were invalid come out
        // as the encoding of U+FFFD, so the result can be longer than the input.
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

}  // namespace engine
