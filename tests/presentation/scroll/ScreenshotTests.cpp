// Reference screenshot: a level-selection pager of three pages of 3 x 4 levels, paged to
// the second page, with the page dots under it; the levels are dressed by the screen's
// listener (numbers, stars for cleared levels, locks past the progress).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/widgets/RectMask2D.h"
#include "engine/ui/widgets/ScrollRect.h"
#include "engine/ui/widgets/Shadow.h"
#include "presentation/scroll/HorizontalScrollSnap.h"
#include "presentation/scroll/ScrollLevelGrid.h"
#include "tests/support/ScreenDriver.h"

using namespace engine;

namespace {

// Coverage of a 1/4-pixel grid inside a shape given by a test on points in 0..1, in one colour.
template <typename Inside>
std::shared_ptr<Sprite> ShapeSprite(int size, Color color, Inside inside, Vector4 border = {}) {
    auto texture = std::make_shared<Texture2D>(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Sixteen samples per pixel at the offsets 1/8, 3/8, 5/8 and 7/8 in each direction. A
            // pixel with 8 of them inside gets half the alpha, which smooths the edge.
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    if (inside((static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4) /
                                   static_cast<float>(size),
                               (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4) /
                                   static_cast<float>(size)))
                        ++hits;
            // Pixels outside the shape keep its colour and only lose their alpha, so blending at
            // the edge brings in no foreign colour.
            texture->SetPixel(x, y, {color.r, color.g, color.b, color.a * static_cast<float>(hits) / 16.0f});
        }
    }
    texture->Apply();
    const auto s = static_cast<float>(size);
    // The default border is zero in all four directions. Only shapes that are to be sliced, such
    // as those from Rounded, pass one.
    return Sprite::Create(texture, Rect{0, 0, s, s}, {0.5f, 0.5f}, 100.0f, border);
}

std::shared_ptr<Sprite> Rounded(int radius) {
    // Two corner radii and a middle of two pixels: radius 26 gives 54. The border below equals the
    // radius, so slicing stretches just that middle and keeps the corners round at any larger
    // size.
    const int size = radius * 2 + 2;
    const float r = static_cast<float>(radius) / static_cast<float>(size);
    auto inside = [r](float x, float y) {
        // The nearest point of the inner rectangle. Away from the corners at least one of the two
        // differences is 0 and the other at most r, so the test only cuts the corners.
        const float cx = std::clamp(x, r, 1 - r), cy = std::clamp(y, r, 1 - r);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
    };
    const auto b = static_cast<float>(radius);
    return ShapeSprite(size, Color::white(), inside, Vector4{b, b, b, b});
}

bool InDisc(float x, float y) {
    // The radius is the root of 0.22, about 0.469, a little under half the square, which leaves
    // room for the smoothed edge.
    return (x - 0.5f) * (x - 0.5f) + (y - 0.5f) * (y - 0.5f) <= 0.22f;
}

bool InStar(float x, float y) {
    // A five-pointed star: inside when the point's radius is under the star's edge at its angle.
    const float dx = x - 0.5f, dy = y - 0.5f;
    const float r = std::sqrt(dx * dx + dy * dy);
    // The arguments are swapped on purpose, so that the angle is measured from the vertical axis
    // instead of the horizontal one.
    float a = std::atan2(dx, dy);  // 0 at the top
    const float sector = 2 * 3.14159265f / 5;
    // Folds the five points into one. The absolute value uses the left-right symmetry, and the
    // remainder less half a sector runs from -36 to 36 degrees. Straight up gives -36, a point; 36
    // degrees off the top gives 0, the notch between two points.
    a = std::fmod(std::fabs(a), sector) - sector / 2;
    const float t = std::fabs(a) / (sector / 2);  // 0 between points, 1 at a point
    // The edge runs from 0.2 in a notch to 0.47 at a point, so the points stay inside the square
    // of half-width 0.5.
    return r <= 0.2f + 0.27f * t;
}

bool InLock(float x, float y) {
    const bool body = x >= 0.2f && x <= 0.8f && y >= 0.1f && y <= 0.55f;
    const float dx = x - 0.5f, dy = y - 0.55f;
    const float r = std::sqrt(dx * dx + dy * dy);
    // The upper half of a ring centred on the top edge of the body, so its two ends meet the body
    // without a gap.
    const bool shackle = y >= 0.55f && r >= 0.14f && r <= 0.24f;
    // A keyhole of radius about 0.077. It is cut out last, from the union of body and shackle.
    const bool hole = (x - 0.5f) * (x - 0.5f) + (y - 0.36f) * (y - 0.36f) <= 0.006f;
    return (body || shackle) && !hole;
}

RectTransform* Node(const std::string& name, Transform* parent) {
    return GameObject::Create(name, parent)->AddComponent<RectTransform>();
}

Image* Picture(const std::string& name, Transform* parent, const std::shared_ptr<Sprite>& sprite, Color color,
               Vector2 size) {
    RectTransform* rt = Node(name, parent);
    rt->SetSizeDelta(size);
    auto* image = rt->gameObject()->AddComponent<Image>();
    image->SetSprite(sprite);
    image->SetColor(color);
    return image;
}

Text* Label(const std::string& name, Transform* parent, const std::string& text, float size, Color color) {
    RectTransform* rt = Node(name, parent);
    // Anchors in opposite corners and a size delta of 0 make the label fill its parent, so centred
    // text stands in the middle of whatever size the parent has.
    rt->SetAnchors({0, 0}, {1, 1});
    rt->SetSizeDelta({0, 0});
    auto* label = rt->gameObject()->AddComponent<Text>();
    label->SetText(text);
    label->SetFontSize(size);
    label->SetColor(color);
    label->SetAlignment(TextAlignmentOptions::Center);
    return label;
}

// One colour per row of levels: OnUpdateLevel picks it from the level number, three numbers to a
// colour.
const Color kTiles[4] = {{0.945f, 0.412f, 0.396f, 1},
                         {0.976f, 0.663f, 0.286f, 1},
                         {0.420f, 0.784f, 0.455f, 1},
                         {0.310f, 0.710f, 0.871f, 1}};

// The screen's listener: dresses each level cell once and fills it in by its number.
class LevelSelect : public Behaviour, public TivraModule::IScrollLevelGrid {
  public:
    // The three sprites are drawn once for each listener and shared by all cells it dresses.
    std::shared_ptr<Sprite> tile = Rounded(26);
    std::shared_ptr<Sprite> star = ShapeSprite(40, Color::white(), InStar);
    std::shared_ptr<Sprite> lock = ShapeSprite(48, Color::white(), InLock);
    int cleared = 14;  // levels 1..14 done, 15 open, the rest locked
    // Counts the page reports, so the test can tell that Rebuild reported each of its three pages.
    int pages = 0;

    void OnUpdatePage(std::int32_t, RectTransform*) override { ++pages; }
    void OnUpdateLevel(std::int32_t page, std::int32_t index, RectTransform* target) override {
        if (target == nullptr) return;
        // Numbers run on across pages of 12: page 1, index 0 is level 13, and page 1, index 11 is
        // level 24. The 12 has to match the columns times rows given to Rebuild.
        const int number = page * 12 + index + 1;
        // A missing Image marks a cell that has not been dressed yet. A repeated update skips
        // Dress and only fills in the new values, so no second set of children appears.
        if (target->GetComponent<Image>() == nullptr) Dress(target);
        const bool locked = number > cleared + 1;
        target->GetComponent<Image>()->SetColor(
            locked ? Color{0.33f, 0.36f, 0.49f, 1} : kTiles[static_cast<std::size_t>((number - 1) / 3 % 4)]);
        // These lookups go by the names that Dress gives the children and use the results
        // unchecked, so a renamed child has to be renamed here as well.
        target->Find("Number")->GetComponent<Text>()->SetText(locked ? "" : std::to_string(number));
        target->Find("Lock")->gameObject()->SetActive(locked);
        // The remainder is taken before the 1 is added, so a cleared level has one to three stars:
        // level 13 gives 91 % 3 = 1 and thus two stars, level 14 gives three.
        const int stars = number <= cleared ? 1 + number * 7 % 3 : 0;
        for (int s = 0; s < 3; ++s) {
            auto* image = target->Find("Stars/Star" + std::to_string(s))->GetComponent<Image>();
            image->SetColor(s < stars ? Color{1, 0.86f, 0.3f, 1} : Color{0, 0, 0, 0.18f});
            // Hidden for the open level too: level 15 is not locked but has nothing to show yet.
            image->gameObject()->SetActive(!locked && number <= cleared);
        }
    }

  private:
    void Dress(RectTransform* cell) {
        auto* image = cell->gameObject()->AddComponent<Image>();
        image->SetSprite(tile);
        // Slicing uses the border of 26 from Rounded, so the 54 pixel sprite fills a 150 wide cell
        // with its corners undistorted.
        image->SetType(Image::Type::Sliced);
        auto* shadow = cell->gameObject()->AddComponent<Shadow>();
        shadow->effectDistance = {0, -7};
        shadow->effectColor = {0.03f, 0.04f, 0.1f, 0.45f};
        RectTransform* number = Label("Number", cell, "", 56, Color::white())->rectTransform();
        // Moved up by 10 to make room for the star row, whose centre lies 38 below the middle of
        // the cell.
        number->SetAnchoredPosition({0, 10});
        Picture("Lock", cell, lock, {0.62f, 0.66f, 0.78f, 1}, {48, 48});
        RectTransform* stars = Node("Stars", cell);
        stars->SetSizeDelta({100, 30});
        stars->SetAnchoredPosition({0, -38});
        // The stars stand at x = -30, 0 and 30, with the middle one 4 units higher, which makes a
        // slight arc.
        for (int s = 0; s < 3; ++s)
            Picture("Star" + std::to_string(s), stars, star, Color::white(), {28, 28})
                ->rectTransform()
                ->SetAnchoredPosition({static_cast<float>(s - 1) * 30, s == 1 ? 4.0f : 0.0f});
    }
};

TEST(LevelGridScreenshot, ThreePagesOfLevelsPagedToTheSecondWithItsDot) {
    testing_support::ScreenDriver screen(720, 1280);
    const Color background{0.118f, 0.141f, 0.235f, 1};
    const Color card{0.192f, 0.224f, 0.357f, 1};
    const Color cream{0.980f, 0.973f, 0.949f, 1};
    const Color accent{0.976f, 0.824f, 0.298f, 1};

    GameObject* root = GameObject::Create("Screen");
    root->AddComponent<RectTransform>();
    root->AddComponent<Canvas>();
    root->AddComponent<CanvasScaler>();
    Canvas::ForceUpdateCanvases();
    root->AddComponent<Image>()->SetColor(background);

    RectTransform* title = Node("Title", root->transform());
    title->SetAnchors({0, 1}, {1, 1});
    title->SetPivot({0.5f, 1});
    title->SetSizeDelta({0, 120});
    title->SetAnchoredPosition({0, -110});
    Label("Text", title, "Choose a level", 60, cream);

    Image* panel = Picture("Card", root->transform(), Rounded(30), card, {660, 880});
    panel->SetType(Image::Type::Sliced);
    panel->rectTransform()->SetAnchoredPosition({0, -40});
    auto* panelShadow = panel->gameObject()->AddComponent<Shadow>();
    panelShadow->effectDistance = {0, -10};
    panelShadow->effectColor = {0, 0, 0, 0.35f};

    GameObject* listenerGo = GameObject::Create("LevelSelect", root->transform());
    listenerGo->AddComponent<RectTransform>();
    auto* listener = listenerGo->AddComponent<LevelSelect>();

    // The level cell copied into every column: a plain 150 x 150 element.
    RectTransform* cellTemplate = Node("LevelCell", root->transform());
    cellTemplate->SetSizeDelta({150, 150});
    // The template only serves as a source for copies and must not show up in the picture itself.
    cellTemplate->gameObject()->SetActive(false);

    GameObject* pagerGo = GameObject::Create("Levels", panel->transform());
    // Kept inactive until the pager and the grid are both set up, so neither starts with half of
    // its settings.
    pagerGo->SetActive(false);
    auto* pagerRect = pagerGo->AddComponent<RectTransform>();
    pagerRect->SetSizeDelta({640, 860});
    pagerGo->AddComponent<RectMask2D>();
    auto* scroll = pagerGo->AddComponent<ScrollRect>();
    scroll->vertical = false;
    auto* content = Node("Content", pagerRect);
    scroll->SetContent(content);
    auto* snap = pagerGo->AddComponent<TivraModule::HorizontalScrollSnap>();
    snap->SetDeactiveIcon(ShapeSprite(24, {0.45f, 0.49f, 0.64f, 1}, InDisc));
    snap->SetActiveIcon(ShapeSprite(24, accent, InDisc));
    // The 24 wide dots plus this gap make a step of 38 from one dot to the next, which the pixel
    // check at the end relies on.
    snap->SetIndicatorInterval(14);
    // A negative offset lifts the row: half the dot height, 12, plus 22 puts the dot centres 34
    // above the lower edge. Pages 100 shorter than the pager leave 50 free there.
    snap->SetIndicatorOffset(-22);
    snap->SetItemIndicatorAlign(TivraModule::HorizontalScrollSnap::ITEM_INDICATOR_ALIGN::BOTTOM);
    auto* grid = pagerGo->AddComponent<TivraModule::ScrollLevelGrid>();
    grid->SetEventListener(listenerGo);
    grid->SetLevelTemplate(cellTemplate);
    pagerGo->SetActive(true);

    // Pages a little shorter than the pager leave room for the dots under them.
    RectTransform* pageTemplate = Node("PageTemplate", root->transform());
    pageTemplate->SetSizeDelta({600, 760});
    pageTemplate->gameObject()->SetActive(false);
    grid->SetPageTemplate(pageTemplate);
    // Three pages, each of 3 columns and 4 rows. The pages are reported to the listener during
    // this call, so the count can be checked before any frame runs.
    grid->Rebuild(3, 3, 4);
    EXPECT_EQ(listener->pages, 3);
    screen.Frames(3);
    ASSERT_EQ(snap->items().size(), 3u);
    snap->Next(false);
    // Next only starts the glide. The null target below proves that it has ended before positions
    // and pixels are read.
    screen.Seconds(1);
    ASSERT_EQ(snap->TargetItem(), nullptr);
    EXPECT_EQ(snap->lastIndex, 1);

    // Level 13 (the second page's first) stands at the page's upper left inside the card.
    const std::string page1 = "Screen/Card/Levels/Content/Page 1";
    auto first = screen.ScreenPosition(page1 + "/Row 0/Col 0/Level");
    auto last = screen.ScreenPosition(page1 + "/Row 3/Col 2/Level");
    ASSERT_TRUE(first && last);
    // The screen centre is at 360, 640 and y grows upward, so the first cell is left of and above
    // the centre, while the last cell is on the right.
    EXPECT_LT(first->x, 360);
    EXPECT_GT(first->y, 640);
    EXPECT_GT(last->x, 360);
    EXPECT_EQ(screen.TextOf(page1 + "/Row 0/Col 0/Level/Number"), "13");
    EXPECT_TRUE(screen.IsVisible(page1 + "/Row 3/Col 2/Level/Lock"));  // level 24
    // The first page has left the view.
    auto gone = screen.ScreenPosition("Screen/Card/Levels/Content/Page 0/Row 0/Col 2/Level");
    ASSERT_TRUE(gone.has_value());
    // The pager is 640 wide and centred on 360, so its left edge is at 40. A cell centre further
    // left than that has gone past the edge of the view.
    EXPECT_LT(gone->x, 40);
    // The second dot (24 + 14 to the right of the first) is the accent one.
    auto icons = snap->icons();
    ASSERT_EQ(icons.size(), 3u);
    // All three dots are named Icon, and this path leads to the first. The second is therefore
    // read at a fixed distance from it instead of by name.
    auto dot = screen.ScreenPosition("Screen/Card/Levels/Indicator/Icon");
    ASSERT_TRUE(dot.has_value());
    Color32 active =
        screen.Pixel(static_cast<int>(std::lround(dot->x + 38)), static_cast<int>(std::lround(dot->y)));
    Color32 inactive =
        screen.Pixel(static_cast<int>(std::lround(dot->x)), static_cast<int>(std::lround(dot->y)));
    // The limits leave room for rounding: the accent colour is about 249 red and 210 green, while
    // the inactive dot has about 115 red.
    EXPECT_GT(active.r, 200);
    EXPECT_GT(active.g, 170);
    EXPECT_LT(inactive.r, 150);
    EXPECT_FALSE(screen.CapturePng("level_grid_pager.png").empty());
}

}  // namespace
