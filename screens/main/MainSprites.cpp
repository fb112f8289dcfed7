/*
 * Paints the main menu's pictures from signed distance shapes: an art function takes a point and
 * returns that pixel's colour, by laying shadows and fills over one another in a Layer. The board
 * pictures share BoardCells for the layout and PaintBoard for the look, then add their own tray or
 * bomb on top. Set() ties each name to a size, an art function and slice borders, and the public
 * functions all go through that one set.
 */
#include "screens/main/MainSprites.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/DrawnArt.h"
#include "engine/render/SpriteLibrary.h"

namespace Screens {

namespace {

using engine::Color;
using namespace engine::art;
using Paint = engine::art::Layer;

const Color kWhite{1, 1, 1, 1};
const Color kCell = Rgb(58, 64, 82);
const Color kRim = Rgb(22, 25, 36);

// The board's number colours (1 to 6), as the cells draw them.
const Color kNumbers[] = {Rgb(130, 61, 153), Rgb(242, 120, 43), Rgb(237, 77, 94),
                          Rgb(31, 168, 222), Rgb(0, 191, 176),  Rgb(242, 196, 46)};

// A pointy-top hexagon of circumradius r; no allocation, as it runs for every pixel.
float PointyHexagon(V2 p, V2 centre, float r) {
    // Hexagon takes the distance from the centre to a flat side, which is the circumradius times
    // half the square root of 3: a cell of radius 19 gives about 16.45.
    return Hexagon(p - centre, r * 0.8660254f, 0);
}

// Cell centres of a hexagonal board with `n` cells a side, pointy-top cells of circumradius r.
std::vector<V2> BoardCells(int n, float r, V2 origin) {
    // Rows run from the lowest y up and each from left to right, and a fill list is matched to
    // cells in this order. With n = 3 the rows hold 3, 4, 5, 4 and 3 cells, 19 in all, and index 9
    // is the middle one.
    std::vector<V2> out;
    const float dx = r * std::sqrt(3.0f), dy = r * 1.5f;
    for (int row = -(n - 1); row <= n - 1; ++row) {
        const int count = 2 * n - 1 - std::abs(row);
        const float x0 = -(count - 1) * dx / 2;
        for (int i = 0; i < count; ++i) out.push_back({origin.x + x0 + i * dx, origin.y + row * dy});
    }
    return out;
}

// A small board: dark cells on a rim, some cells numbered by colour (index into kNumbers,
// -1 empty), a light top face on each filled cell.
void PaintBoard(Paint& out, V2 p, int n, float r, V2 origin, const std::vector<int>& fill) {
    // Distances are negative inside a shape, so the smallest one over all cells is their union. At
    // 1.08 r neighbouring cells overlap and the rim has no gaps, while the cells drawn later at
    // 0.9 r leave it showing between them. A fill entry has to be -1 or an index from 0 to 5;
    // cells past the end of the list are painted empty.
    const std::vector<V2> cells = BoardCells(n, r, origin);
    float all = 1e9f;
    for (V2 c : cells) all = std::min(all, PointyHexagon(p, c, r * 1.08f));
    out.ShadowOf(all + 2, 10, 0.45f);
    out.Fill(all - 3, kRim);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const int number = i < fill.size() ? fill[i] : -1;
        const Color body = number >= 0 ? kNumbers[number] : kCell;
        out.Fill(PointyHexagon(p, cells[i], r * 0.9f), Shade(body, 0.78f));
        out.Fill(PointyHexagon(p, {cells[i].x, cells[i].y + r * 0.08f}, r * 0.84f), body);
        if (number >= 0)
            out.Fill(std::max(PointyHexagon(p, {cells[i].x, cells[i].y + r * 0.08f}, r * 0.84f),
                              -PointyHexagon(p, {cells[i].x, cells[i].y - r * 0.06f}, r * 0.84f)),
                     {1, 1, 1, 0.35f});
    }
}

Color ClassicBoardArt(V2 p, float, float) {
    Paint out;
    PaintBoard(out, p, 3, 19, {0, 0}, {-1, 0, -1, 3, -1, 1, -1, 4, 4, -1, 2, -1, -1, 5, -1, 0, -1, 3, -1});
    return out.c;
}

// The board is smaller than in the other two pictures and raised by 18 to make room for the tray:
// its rim ends near y = -46 and the tray's blocks reach up to -49.
Color Block3BoardArt(V2 p, float, float) {
    Paint out;
    PaintBoard(out, p, 3, 15, {0, 18},
               {-1, 1, -1, -1, 3, -1, -1, 0, -1, 5, -1, -1, 2, -1, -1, -1, 4, -1, -1});
    // The tray of three blocks below.
    const int tray[] = {1, 4, 2};
    for (int i = 0; i < 3; ++i) {
        const V2 c{-42.0f + 42.0f * i, -62};
        out.ShadowOf(PointyHexagon(p, {c.x, c.y - 2}, 13), 5, 0.4f);
        out.Fill(PointyHexagon(p, c, 13), Shade(kNumbers[tray[i]], 0.78f));
        out.Fill(PointyHexagon(p, {c.x, c.y + 1.5f}, 12), kNumbers[tray[i]]);
    }
    return out.c;
}

Color BombBoardArt(V2 p, float, float) {
    Paint out;
    PaintBoard(out, p, 3, 19, {0, 0}, {-1, 2, -1, -1, 5, 1, -1, 3, -1, -1, -1, 0, -1, -1, 4, -1, 2, -1, -1});
    // A bomb with its fuse and spark on the middle cell.
    const V2 b{0, -4};
    out.ShadowOf(Circle(p, {b.x, b.y - 3}, 16), 6, 0.5f);
    out.Fill(Circle(p, b, 16), Rgb(30, 32, 44));
    // The larger of one distance and the negative of another cuts the second shape out of the
    // first. Here it leaves a crescent of light on the bomb's upper left edge.
    out.Fill(std::max(Circle(p, b, 16), -Circle(p, {b.x + 4, b.y - 4}, 16)), {1, 1, 1, 0.28f});
    out.Fill(RoundBox(p, {b.x + 8, b.y + 15}, {5, 4}, 1.5f), Rgb(90, 96, 116));
    out.Fill(Segment(p, {b.x + 10, b.y + 19}, {b.x + 17, b.y + 27}, 1.6f), Rgb(196, 160, 110));
    out.Fill(Star(p, {b.x + 19, b.y + 30}, 8, 3.2f), Rgb(255, 208, 84));
    return out.c;
}

Color HexArt(V2 p, int n) {
    Paint out;
    // The cell size shrinks as n grows, so that the pictures come out equally wide: r is 11.76 for
    // 3 cells a side and 8.4 for 4, and the middle row spans about 102 of the 128 units both
    // times.
    const float r = 56.0f / (2 * n - 1) * 1.05f;
    for (V2 c : BoardCells(n, r, {0, 0})) out.Fill(PointyHexagon(p, c, r * 0.86f), kWhite);
    return out.c;
}

Color CardArt(V2 p, float w, float h) {
    Paint out;
    // The corner radius of 34 and the inset of 1 stay within the slice border of 40 given in
    // Set(); a larger radius would reach into the part that stretches.
    out.Fill(RoundBox(p, {0, 0}, {w / 2 - 1, h / 2 - 1}, 34), kWhite);
    out.Fill(std::max(RoundBox(p, {0, 0}, {w / 2 - 1, h / 2 - 1}, 34),
                      -RoundBox(p, {0, -3}, {w / 2 - 1, h / 2 - 2}, 34)),
             {1, 1, 1, 0.3f});
    return out.c;
}

Color CalendarArt(V2 p, float, float) {
    Paint out;
    const float body = RoundBox(p, {0, -4}, {30, 28}, 7);
    // The window is cut out of the body rather than painted over, so it stays transparent around
    // the tick drawn inside it.
    out.Fill(std::max(body, -RoundBox(p, {0, -10}, {24, 17}, 3)), kWhite);
    out.Fill(RoundBox(p, {0, 18}, {30, 6}, 3), kWhite);
    for (float x : {-15.0f, 15.0f}) out.Fill(RoundBox(p, {x, 28}, {4, 8}, 3), kWhite);
    out.Fill(Segment(p, {-10, -11}, {-2, -19}, 3.4f), kWhite);
    out.Fill(Segment(p, {-2, -19}, {13, -2}, 3.4f), kWhite);
    return out.c;
}

engine::art::SpriteSet& Set() {
    // Created on the first call and never deleted, so sprites can still be asked for while other
    // static objects are being destroyed.
    static auto* set = new engine::art::SpriteSet({
        {MainSprites::ClassicBoard, 192, 192, ClassicBoardArt, {}},
        {MainSprites::Block3Board, 192, 192, Block3BoardArt, {}},
        {MainSprites::BombBoard, 192, 192, BombBoardArt, {}},
        {MainSprites::Hex3, 128, 128, [](V2 p, float, float) { return HexArt(p, 3); }, {}},
        {MainSprites::Hex4, 128, 128, [](V2 p, float, float) { return HexArt(p, 4); }, {}},
        {MainSprites::Hex5, 128, 128, [](V2 p, float, float) { return HexArt(p, 5); }, {}},
        {MainSprites::Card, 96, 96, CardArt, {40, 40, 40, 40}},
        {MainSprites::Calendar, 96, 96, CalendarArt, {}},
    });
    return *set;
}

}  // namespace

std::vector<std::string> MainSprites::Names() {
    return Set().Names();
}

std::shared_ptr<engine::Sprite> MainSprites::Get(const std::string& name) {
    return Set().Get(name);
}

void MainSprites::Register() {
    Set().Register();
}

}  // namespace Screens
