// A board of cells drawn offscreen at 1080 x 1920: numbers 1 to 7, a seven and a bomb.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextInfo.h"
#include "puzzle/view/BoardTile.h"
#include "puzzle/view/ConstData.h"
#include "tests/support/ScreenDriver.h"

namespace {

using engine::GameObject;
using engine::RectTransform;
using Puzzle::View::BoardTile;
using TYPE = BoardTile::TYPE;

// A white pointy-top hexagon with a soft edge, tinted by the image colour.
std::shared_ptr<engine::Sprite> HexSprite(int w, int h) {
    auto texture = std::make_shared<engine::Texture2D>(w, h);
    const float cx = w / 2.0f, cy = h / 2.0f, r = h / 2.0f - 1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float px = std::fabs(x + 0.5f - cx), py = std::fabs(y + 0.5f - cy);
            // Distance inside the vertical sides and the four slanted ones.
            const float apothem = r * 0.8660254f;
            float d = std::min(apothem - px, apothem - (px * 0.5f + py * 0.8660254f));
            float a = std::clamp(d + 0.5f, 0.0f, 1.0f);
            texture->SetPixel(x, y, {1, 1, 1, a});
        }
    }
    texture->Apply();
    return engine::Sprite::Create(texture);
}

GameObject* Node(const char* name, engine::Transform* parent, engine::Vector2 size, engine::Vector2 at = {}) {
    GameObject* go = GameObject::Create(name, parent);
    auto* rect = go->AddComponent<RectTransform>();
    rect->SetSizeDelta(size);
    rect->SetAnchoredPosition(at);
    return go;
}

TEST(BoardScreenshotTest, BoardOfCellsRendersCleanly) {
    testing_support::ScreenDriver screen(1080, 1920);
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<engine::Canvas>();
    GameObject* background = Node("Background", canvas->transform(), {1080, 1920});
    background->AddComponent<engine::Image>()->SetColor({0.16f, 0.17f, 0.22f, 1});

    const float k = 1.5f;  // 1080 / 720
    auto hex = HexSprite(140, 162);
    const float w = Puzzle::View::ConstData::TILE_WIDTH * k, h = Puzzle::View::ConstData::TILE_HEIGHT * k;
    struct Place {
        int col, row;
        TYPE type;
        int bomb;
    };
    const Place places[] = {{0, 0, TYPE::NO1, -1},   {1, 0, TYPE::NO2, -1}, {2, 0, TYPE::NO3, -1},
                            {0, 1, TYPE::NO4, -1},   {1, 1, TYPE::S, -1},   {2, 1, TYPE::NO5, -1},
                            {3, 1, TYPE::EMPTY, -1}, {0, 2, TYPE::NO6, -1}, {1, 2, TYPE::NO2, 3},
                            {2, 2, TYPE::EMPTY, -1}};
    std::vector<BoardTile*> cells;
    for (const Place& p : places) {
        float x = (p.col - 1.5f + (p.row % 2 == 1 ? 0.0f : 0.5f)) * w;
        float y = (1 - p.row) * h * 0.75f;
        GameObject* go = Node("BoardTile", background->transform(), {w, h}, {x, y});
        auto* cell = go->AddComponent<BoardTile>();
        auto* bg = Node("bg", go->transform(), {w * 0.98f, h * 0.98f})->AddComponent<engine::Image>();
        bg->SetSprite(hex);
        bg->SetColor({0.25f, 0.27f, 0.33f, 1});
        cell->bg = bg;
        auto* img = Node("tileImg", go->transform(), {w * 0.9f, h * 0.9f})->AddComponent<engine::Image>();
        img->SetSprite(hex);
        cell->tileImg = img;
        GameObject* seven = Node("tile7", go->transform(), {w * 0.6f, h * 0.6f});
        auto* sevenText = seven->AddComponent<engine::Text>();
        sevenText->SetText("7");
        sevenText->SetFontSize(96);
        sevenText->SetColor({0.85f, 0.2f, 0.35f, 1});
        sevenText->SetAlignment(engine::TextAlignmentOptions::Center);
        cell->tile7 = seven;
        auto* number = Node("numberText", go->transform(), {w, h}, {0, -10})->AddComponent<engine::Text>();
        number->SetFontSize(84);
        number->SetColor({1, 1, 1, 1});
        number->SetAlignment(engine::TextAlignmentOptions::Center);
        cell->numberText = number;
        GameObject* bomb = Node("bombObj", go->transform(), {w * 0.6f, h * 0.6f});
        bomb->AddComponent<engine::Image>()->SetSprite(hex);
        bomb->GetComponent<engine::Image>()->SetColor({0.1f, 0.1f, 0.12f, 1});
        auto* count =
            Node("bombCountTxT", bomb->transform(), {w * 0.6f, h * 0.6f})->AddComponent<engine::Text>();
        count->SetFontSize(60);
        count->SetAlignment(engine::TextAlignmentOptions::Center);
        cell->bombObj = bomb;
        cell->bombCountTxT = count;
        cell->Reset();
        cell->SetTile(p.type, false);
        if (p.bomb >= 0) cell->SetBombNotAnimate(p.bomb, true);
        cells.push_back(cell);
    }
    screen.Frames(2);
    EXPECT_FALSE(screen.CapturePng("puzzle_board_cells.png").empty());
    // The 4 cell's centre is drawn in the 4's colour; the seven's in white around its mark.
    engine::Vector2 four{(-1.5f) * w + 540, 960};
    engine::Color32 p = screen.Pixel(static_cast<int>(four.x + w * 0.3f), 960);
    EXPECT_NEAR(p.b, 222, 6);  // 0.87 of 255 in the 4's blue
    EXPECT_EQ(cells[8]->bombCountTxT->text(), "03");
}

}  // namespace
