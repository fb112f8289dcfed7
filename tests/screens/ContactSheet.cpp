// Puts the catalogue's thumbnails (every "<row>_thumb.png" in the folder given) side by side
// into "contact_sheet.png" for review, four to a line in name order; the harness's own rows
// (its test popup and the developer sheets) go on "harness_sheet.png", so the game's sheet
// shows only what a player sees. Run once after the rows, not by each row: the sheet grows
// with the catalogue.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The rows that show the harness or the developer sheets rather than a player screen.
bool HarnessRow(const std::string& name) {
    for (const char* prefix : {"TestPopup_", "KitSheet_", "EffectsSheet_"})
        if (name.starts_with(prefix)) return true;
    return false;
}

// The thumbnails side by side, four to a line, into `out`; false when it cannot be written.
bool WriteSheet(const std::vector<fs::path>& thumbs, const fs::path& out) {
    std::vector<SDL_Surface*> cells;
    int cellWidth = 1, cellHeight = 1;
    for (const auto& path : thumbs) {
        if (SDL_Surface* cell = IMG_Load(path.c_str())) {
            cellWidth = std::max(cellWidth, cell->w);
            cellHeight = std::max(cellHeight, cell->h);
            cells.push_back(cell);
        } else {
            std::fprintf(stderr, "Contact sheet: cannot read %s: %s\n", path.c_str(), IMG_GetError());
        }
    }
    constexpr int kPerLine = 4, kGap = 8;
    const int count = static_cast<int>(cells.size());
    const int columns = std::min(kPerLine, std::max(count, 1));
    const int lines = (count + kPerLine - 1) / kPerLine;
    SDL_Surface* sheet = SDL_CreateRGBSurfaceWithFormat(0, columns * (cellWidth + kGap) + kGap,
                                                        std::max(lines, 1) * (cellHeight + kGap) + kGap, 32,
                                                        SDL_PIXELFORMAT_RGBA32);
    if (sheet == nullptr) {
        std::fprintf(stderr, "Contact sheet: %s\n", SDL_GetError());
        for (SDL_Surface* cell : cells) SDL_FreeSurface(cell);
        return false;
    }
    SDL_FillRect(sheet, nullptr, SDL_MapRGBA(sheet->format, 40, 40, 48, 255));
    for (int i = 0; i < count; ++i) {
        SDL_Rect at{kGap + (i % kPerLine) * (cellWidth + kGap), kGap + (i / kPerLine) * (cellHeight + kGap),
                    cells[i]->w, cells[i]->h};
        SDL_BlitSurface(cells[i], nullptr, sheet, &at);
        SDL_FreeSurface(cells[i]);
    }
    const bool saved = IMG_SavePNG(sheet, out.c_str()) == 0;
    SDL_FreeSurface(sheet);
    if (!saved) {
        std::fprintf(stderr, "Contact sheet: cannot write %s: %s\n", out.c_str(), IMG_GetError());
        return false;
    }
    std::printf("Contact sheet of %d rows: %s\n", count, out.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <catalogue folder>\n", argv[0]);
        return 2;
    }
    const fs::path folder = argv[1];
    std::vector<fs::path> game, harness;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= 10 || !name.ends_with("_thumb.png")) continue;
        (HarnessRow(name) ? harness : game).push_back(entry.path());
    }
    std::sort(game.begin(), game.end());
    std::sort(harness.begin(), harness.end());
    if (game.empty() && harness.empty()) {
        std::printf("Contact sheet: no thumbnails in %s\n", folder.c_str());
        return 0;
    }
    bool ok = true;
    if (!game.empty()) ok = WriteSheet(game, folder / "contact_sheet.png") && ok;
    if (!harness.empty()) ok = WriteSheet(harness, folder / "harness_sheet.png") && ok;
    return ok ? 0 : 1;
}
