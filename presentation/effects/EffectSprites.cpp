/*
 * Paints the effect pictures in code: word bands, combo badges, a spark and a glow. Set holds one
 * recipe per named picture, and Get, Names and Register work on that shared list. For pictures
 * with text, a Word is prepared once with its glyph mask and distances, and the painter then asks
 * it for one pixel at a time over the ribbon beneath. PaintWordArt uses the same Word for a
 * caller's own text and size, without going through the list.
 */
#include "presentation/effects/EffectSprites.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Console.h"
#include "engine/render/DrawnArt.h"
#include "engine/render/FontAsset.h"

namespace Screens {

namespace {

using engine::Color;

constexpr const char* kDisplayFont = "Comfortaa-Bold";

using namespace engine::art;

// The display face at a size for the words: the display font alone (the default font when
// it is missing), with no fallbacks, which the words never need.
engine::FontFace* DisplayFace(int pixelSize) {
    // Both lookups may find nothing; the null face then makes WordMask log a warning and return an
    // empty mask, and the picture is painted without its word.
    auto asset = engine::FontAsset::Find(kDisplayFont);
    if (!asset) asset = engine::FontAsset::Default();
    return asset ? asset->PlainFace(pixelSize) : nullptr;
}

CoverageMask WordMask(const std::string& text, int pixelSize) {
    engine::FontFace* face = DisplayFace(pixelSize);
    if (face == nullptr) {
        engine::Console::LogWarning("EffectSprites: no display font; \"" + text +
                                    "\" is drawn without its word");
        return {};
    }
    return TextMask(*face, text);
}

// A pixel of a picture in the words' frame: columns from the left, rows from the top, and
// the pixel's centre.
struct Spot {
    int x, y;
    float fx, fy;
};

Spot SpotOf(V2 p, float w, float h) {
    // Painters receive points measured from the picture's centre with y upwards. In a 64 by 64
    // picture the point (-31.5, 31.5) becomes (0.5, 0.5), which is column 0, row 0.
    const float fx = p.x + w / 2, fy = h / 2 - p.y;
    return {static_cast<int>(fx), static_cast<int>(fy), fx, fy};
}

// A line of text in the display face centred on (cx, cy) of a picture: drop shadow,
// outline, gradient fill with a light upper half. Drawn smaller when too wide.
class Word {
  public:
    Word(const std::string& text, int pixelSize, float cx, float cy, float maxWidth,
         const EffectSprites::WordStyle& style)
        : style_(style) {
        m_ = WordMask(text, pixelSize);
        if (m_.w == 0) return;
        // The outline counts on both sides. A mask 700 wide with an outline of 7 needs 714; with
        // 571.2 allowed, size 96 becomes 96 * 571.2 / 714 = 76.8, cut to 76. The text is shrunk
        // only once and not below size 8, so a very long word can still be wider than the limit.
        if (m_.w + 2 * style.outlineWidth > maxWidth) {
            int smaller = static_cast<int>(pixelSize * maxWidth / (m_.w + 2 * style.outlineWidth));
            m_ = WordMask(text, std::max(8, smaller));
            if (m_.w == 0) return;
        }
        dist_ = DistanceOutside(m_);
        // The margin around the mask that Stamp still works on: an outline of 7 and a drop of 6,
        // or the other way round, give 15 pixels.
        pad_ = static_cast<int>(std::ceil(style.outlineWidth + style.shadowDrop + 2));
        ox_ = static_cast<int>(std::lround(cx - m_.w / 2.0f));
        oy_ = static_cast<int>(std::lround(cy - m_.h / 2.0f));
        // The glyphs' own rows: the ink, for the gradient.
        int inkTop = m_.h, inkBottom = 0;
        for (int y = 0; y < m_.h; ++y)
            for (int x = 0; x < m_.w; ++x)
                if (m_.at(x, y) > 0.5f) {
                    inkTop = std::min(inkTop, y);
                    inkBottom = std::max(inkBottom, y);
                }
        inkTop_ = inkTop;
        // At least 1, because Stamp divides by it: a mask with no pixel above half coverage, or
        // with a single row of ink, would otherwise give zero or less. The member is a float, so
        // that division keeps its fraction.
        inkHeight_ = std::max(1, inkBottom - inkTop);
    }

    // The word over the picture's pixel `below` at column px, row py.
    Color Stamp(Color below, int px, int py) const {
        const int x = px - ox_, y = py - oy_;
        // An empty word, or a pixel beyond the margin, leaves the picture beneath unchanged.
        if (m_.w == 0 || x < -pad_ || y < -pad_ || x >= m_.w + pad_ || y >= m_.h + pad_) return below;
        Color out = below;
        // Looking up the distance a few rows higher makes the shadow fall that many rows lower.
        // Shadow, outline and fill are laid in this order, each over the one before.
        const int sy = y - static_cast<int>(style_.shadowDrop);
        const float shadow = Cover(DistAt(x, sy) - style_.outlineWidth, 2.5f);
        out = Over({0, 0, 0, 0.35f * shadow}, out);
        out = Over(WithAlpha(style_.outline, Cover(DistAt(x, y) - style_.outlineWidth, 1.3f)), out);
        const float t = (y - inkTop_) / inkHeight_;
        Color fill = Lerp(style_.top, style_.bottom, t);
        // The light part is strongest at the top of the ink and gone at 0.45 of its height: a
        // quarter white at t = 0, an eighth at t = 0.225.
        if (t < 0.45f) fill = Lerp(fill, {1, 1, 1, 1}, 0.25f * (1 - t / 0.45f));
        return Over(WithAlpha(fill, m_.at(x, y)), out);
    }

  private:
    float DistAt(int x, int y) const {
        // Stamp also asks for places off the mask, in its margin and on the shifted shadow row.
        // They count as far from any glyph, which keeps the index below inside dist_.
        if (x < 0 || y < 0 || x >= m_.w || y >= m_.h) return 1e6f;
        return dist_[static_cast<std::size_t>(y * m_.w + x)];
    }

    EffectSprites::WordStyle style_;
    CoverageMask m_;
    std::vector<float> dist_;
    int pad_ = 0, ox_ = 0, oy_ = 0, inkTop_ = 0;
    float inkHeight_ = 1;
};

// A ribbon across a picture `w` wide: a rounded band with darker folded tails at both ends.
Color Ribbon(Spot s, float w, float cy, float halfHeight, Color light, Color dark) {
    const float fx = s.fx, fy = s.fy;
    Color out = Color::clear();
    // Tails: lower, behind, notched at the outer ends.
    const float tailH = halfHeight * 0.8f;
    for (int side = 0; side < 2; ++side) {
        // In a picture 680 wide the tails are centred at 61.2 and 618.8 and reach 61.2 to either
        // side, while the band covers 68 to 612. The inner part of each tail therefore lies under
        // the band, which is painted later.
        const float tx = side == 0 ? w * 0.09f : w * 0.91f;
        float d = RoundBox({fx, fy}, {tx, cy + halfHeight * 0.45f}, {w * 0.09f, tailH}, 4);
        const float outer = side == 0 ? fx : w - fx;
        // Positive inside a wedge that is deepest at the tail's middle row and closes at its top
        // and bottom; taking the larger distance cuts the wedge out. With a half height of 52,
        // tailH is 41.6 and the notch goes about 25 pixels in from the picture's edge.
        const float notch = (tailH - std::fabs(fy - (cy + halfHeight * 0.45f))) * 0.6f - outer;
        d = std::max(d, notch);
        out = Over(WithAlpha(dark, Cover(d, 1.3f)), out);
    }
    // The shadow under the band, then the band with a light top edge.
    const float band = RoundBox({fx, fy}, {w / 2, cy}, {w * 0.4f, halfHeight}, 10);
    out = Over({0, 0, 0, 0.3f * Cover(band - 3, 6)}, out);
    const float t = (fy - (cy - halfHeight)) / (2 * halfHeight);
    // t runs from 0 at the band's top edge to 1 at its bottom. Using only 0.8 of it keeps the
    // lowest row lighter than the tails, which have the full dark colour.
    Color body = Lerp(light, dark, t * 0.8f);
    if (t < 0.12f) body = Lerp(body, {1, 1, 1, 1}, 0.35f * (1 - t / 0.12f));
    return Over(WithAlpha(body, Cover(band, 1.3f)), out);
}

const EffectSprites::WordStyle kGoldWord{Rgb(255, 240, 120), Rgb(255, 150, 30), Rgb(60, 24, 70), 7, 6};

// The band's word on its ribbon.
constexpr int kBandW = 680, kBandH = 190;

Painter BandWord(const std::string& word, Color light, Color dark) {
    // The word is built once and shared by the copies of the painter, so the mask and distances
    // are not worked out again for each pixel. It sits on row 92, six rows above the ribbon's
    // centre at 98.
    auto text = std::make_shared<Word>(word, 96, kBandW / 2.0f, 92, kBandW * 0.84f, kGoldWord);
    return [=](V2 p, float w, float h) {
        const Spot s = SpotOf(p, w, h);
        return text->Stamp(Ribbon(s, w, 98, 52, light, dark), s.x, s.y);
    };
}

// The count above a small teal "COMBO" ribbon.
constexpr int kBadgeW = 280, kBadgeH = 200;

Painter ComboBadge(int shown) {
    auto combo = std::make_shared<Word>(
        "COMBO", 30, kBadgeW / 2.0f, 156, 190,
        EffectSprites::WordStyle{Rgb(255, 255, 255), Rgb(225, 245, 242), Rgb(6, 90, 84), 3, 2});
    auto count =
        std::make_shared<Word>(std::to_string(shown), 110, kBadgeW / 2.0f, 70, kBadgeW - 20.0f, kGoldWord);
    return [=](V2 p, float w, float h) {
        const Spot s = SpotOf(p, w, h);
        const float band = RoundBox({s.fx, s.fy}, {w / 2.0f, 158}, {100, 24}, 24);
        Color out = Over({0, 0, 0, 0.3f * Cover(band - 2, 5)}, Color::clear());
        // The ribbon is centred on row 158 with a half height of 24, so it covers rows 134 to 182,
        // and these numbers must move with it.
        const float t = (s.fy - 134) / 48.0f;
        Color body = Lerp(Rgb(40, 220, 200), Rgb(8, 140, 128), t);
        out = Over(WithAlpha(body, Cover(band, 1.3f)), out);
        // The count is stamped last and so lies over the ribbon and its word wherever they meet.
        return count->Stamp(combo->Stamp(out, s.x, s.y), s.x, s.y);
    };
}

// Four thin rays and a bright core.
Color SparkArt(V2 p, float w, float h) {
    const Spot s = SpotOf(p, w, h);
    // The 32s are half the size of the 64 by 64 recipe, so dx and dy are 0 at the centre and 1 at
    // the edges. The factor 9 narrows a ray to about 3.6 pixels on either side of its axis, and
    // 3.2 ends the core 10 pixels from the centre.
    const float dx = std::fabs(s.fx - 32) / 32, dy = std::fabs(s.fy - 32) / 32;
    const float ray = std::max(Clamp01(1 - dx) * Clamp01(1 - dy * 9), Clamp01(1 - dy) * Clamp01(1 - dx * 9));
    const float core = Clamp01(1 - std::sqrt(dx * dx + dy * dy) * 3.2f);
    return {1, 1, 1, Clamp01(ray * ray + core)};
}

Color GlowArt(V2 p, float w, float h) {
    const Spot s = SpotOf(p, w, h);
    const float dx = (s.fx - 16) / 16, dy = (s.fy - 16) / 16;
    // Written for the 32 by 32 recipe. Squaring makes the glow fall off quickly: halfway out r is
    // 0.5 and the alpha 0.25.
    const float r = Clamp01(1 - std::sqrt(dx * dx + dy * dy));
    return {1, 1, 1, r * r};
}

SpriteRecipe Prepared(std::string name, int w, int h, std::function<Painter()> prepare) {
    // The recipe keeps a function that makes the painter, so putting the list together does not
    // yet build any word masks.
    return {.name = std::move(name), .w = w, .h = h, .prepare = std::move(prepare)};
}

SpriteSet& Set() {
    // Built on the first call and deliberately not deleted, so the set can still be used by code
    // that runs during program exit.
    static auto* set = [] {
        std::vector<SpriteRecipe> recipes{
            Prepared(EffectSprites::Marvelous, kBandW, kBandH,
                     [] { return BandWord("MARVELOUS", Rgb(196, 82, 230), Rgb(104, 36, 150)); }),
            Prepared(EffectSprites::Super, kBandW, kBandH,
                     [] { return BandWord("SUPER", Rgb(40, 214, 196), Rgb(6, 112, 120)); }),
            Prepared(EffectSprites::Incredible, kBandW, kBandH,
                     [] { return BandWord("INCREDIBLE", Rgb(240, 96, 110), Rgb(150, 30, 60)); }),
            {EffectSprites::Spark, 64, 64, SparkArt},
            {EffectSprites::Glow, 32, 32, GlowArt},
        };
        // Both ends are included, and a badge is named by its count followed by "c", as in "5c".
        // Code that looks a badge up has to form the name in the same way.
        for (int shown = EffectSprites::kFirstCombo; shown <= EffectSprites::kLastCombo; ++shown)
            recipes.push_back(Prepared(std::to_string(shown) + "c", kBadgeW, kBadgeH,
                                       [shown] { return ComboBadge(shown); }));
        return new SpriteSet(std::move(recipes));
    }();
    return *set;
}

}  // namespace

std::vector<std::string> EffectSprites::Names() {
    return Set().Names();
}

std::shared_ptr<engine::Sprite> EffectSprites::Get(const std::string& name) {
    return Set().Get(name);
}

std::shared_ptr<engine::Sprite> EffectSprites::PaintWordArt(const std::string& name, const std::string& word,
                                                            int width, int height, int pixelSize,
                                                            const EffectSprites::WordStyle& style) {
    if (width <= 0 || height <= 0) return nullptr;
    const Word text(word, pixelSize, width / 2.0f, height / 2.0f, width * 0.96f, style);
    // The painter refers to the local text, so it may be called only until PaintSprite returns.
    // Around the word the picture stays transparent.
    return PaintSprite(name, width, height, [&](V2 p, float w, float h) {
        const Spot s = SpotOf(p, w, h);
        return text.Stamp(Color::clear(), s.x, s.y);
    });
}

void EffectSprites::Register() {
    Set().Register();
}

}  // namespace Screens
