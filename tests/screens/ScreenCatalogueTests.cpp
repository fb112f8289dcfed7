// The screen catalogue: every page and popup state rendered at 1080 x 1920 in English and
// compared with its reference, the layout checks at the three sizes, the first two checks
// in the other shipped languages, and a thumbnail of each row for the contact sheet that
// screens_contact_sheet puts together once every row ran. Each state is rendered once per
// size and language, plus one text-free frame for the contrast check.
// Each render is a test case of its own, so ctest runs a row's renders side by side. The
// rows live in catalogue/, one file per area; gtest reads CatalogueRows() only when it
// registers the tests, after every file's static rows were added.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/SystemLanguage.h"
#include "engine/render/RenderSystem.h"
#include "tests/screens/ScreenCatalogue.h"
#include "tests/support/ScreenFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace screen_catalogue;
using testing_support::ScreenFixture;

const std::vector<engine::SystemLanguage> kOtherLanguages = {
    engine::SystemLanguage::Korean, engine::SystemLanguage::German, engine::SystemLanguage::Swedish,
    engine::SystemLanguage::Danish, engine::SystemLanguage::Norwegian};

// Only the last frame is looked at: the frames that bring the screen to its state are not
// drawn, unless the row reads pixels on the way (a board capture).
void Render(ScreenFixture& fixture, const ScreenRow& row) {
    fixture.console().Clear();
    engine::RenderSystem::SetFrameLoopDrawing(row.drawsEveryFrame);
    row.setup(fixture);
    fixture.Settle();
    engine::RenderSystem::SetFrameLoopDrawing(true);
    fixture.pump().Frame();
}

// Every render is kept for review; saving the frame already read costs no second read.
void Save(const engine::Texture2D& shot, const std::string& name) {
    const fs::path out = fs::path(OutputDirectory()) / "catalogue";
    std::error_code ec;
    fs::create_directories(out, ec);
    shot.SavePNG((out / (name + ".png")).string());
}

constexpr int kSheetCellHeight = 640;
constexpr const char* kThumbnailSuffix = "_thumb.png";

// A render scaled down to a contact sheet cell: the sheet is then made of small images, however
// many rows there are.
void SaveThumbnail(const engine::Texture2D& shot, const fs::path& path) {
    const int height = kSheetCellHeight;
    const int width = std::max(1, shot.width() * height / std::max(1, shot.height()));
    const auto pixels = shot.GetPixels32();
    std::vector<engine::Color32> out(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const int sy = std::min(shot.height() - 1, y * shot.height() / height);
        for (int x = 0; x < width; ++x) {
            const int sx = std::min(shot.width() - 1, x * shot.width() / width);
            out[static_cast<std::size_t>(y) * width + x] =
                pixels[static_cast<std::size_t>(sy) * shot.width() + sx];
        }
    }
    engine::Texture2D thumbnail(width, height);
    thumbnail.SetPixels32(out);
    thumbnail.SavePNG(path.string());
}

std::string Report(const std::vector<std::string>& failures) {
    std::string all;
    for (const auto& f : failures) all += "\n  " + f;
    return std::to_string(failures.size()) + " failures:" + all;
}

// Renders the row at one size in one language, saves the render as `<row>_<suffix>` and
// runs the checks; the shot for the caller's comparison, null when nothing was drawn.
std::shared_ptr<engine::Texture2D> RenderAndCheck(const ScreenRow& row, const ScreenSize& size,
                                                  std::optional<engine::SystemLanguage> language,
                                                  const std::string& suffix, const LayoutCheck& checks,
                                                  std::vector<std::string>& failures) {
    ScreenFixture fixture(size.width, size.height);
    if (language) fixture.SetLanguage(*language);
    Render(fixture, row);
    auto shot = fixture.screen().Capture();
    if (!shot) {
        failures.push_back(row.Name() + " at " + suffix + ": nothing was drawn");
        return nullptr;
    }
    Save(*shot, row.Name() + "_" + suffix);
    const std::string label = language ? row.Name() + " (" + suffix + ")" : row.Name();
    for (auto& f : CheckLayout(fixture, label, checks)) failures.push_back(f);
    return shot;
}

// The reference size in English: the comparison with the reference and every check,
// contrast included (its text-free frame is drawn at this size only).
class ScreenCatalogueTest : public ::testing::TestWithParam<ScreenRow> {};

TEST_P(ScreenCatalogueTest, MatchesItsReferenceAndPassesTheLayoutChecks) {
    const ScreenRow& row = GetParam();
    const ScreenSize& size = row.size ? *row.size : LayoutSizes().front();
    std::vector<std::string> failures;
    if (auto shot = RenderAndCheck(row, size, std::nullopt, size.Label(), {}, failures)) {
        if (auto failure = CompareWithReference(*shot, row.Name()); !failure.empty())
            failures.push_back(failure);
        SaveThumbnail(*shot, fs::path(OutputDirectory()) / "catalogue" / (row.Name() + kThumbnailSuffix));
    }
    EXPECT_TRUE(failures.empty()) << Report(failures);
}

INSTANTIATE_TEST_SUITE_P(Rows, ScreenCatalogueTest, ::testing::ValuesIn(CatalogueRows()),
                         [](const ::testing::TestParamInfo<ScreenRow>& info) { return info.param.Name(); });

// Each other size in English: the checks but contrast.
class ScreenCatalogueTestSizes : public ::testing::TestWithParam<std::tuple<ScreenRow, std::size_t>> {};

TEST_P(ScreenCatalogueTestSizes, PassesTheLayoutChecks) {
    const auto& [row, index] = GetParam();
    if (row.size) GTEST_SKIP() << row.Name() << " is drawn at its own size only";
    const ScreenSize& size = LayoutSizes().at(index);
    LayoutCheck checks;
    checks.contrast = false;
    std::vector<std::string> failures;
    RenderAndCheck(row, size, std::nullopt, size.Label(), checks, failures);
    EXPECT_TRUE(failures.empty()) << Report(failures);
}

std::vector<std::size_t> OtherSizes() {
    std::vector<std::size_t> indices;
    for (std::size_t i = 1; i < LayoutSizes().size(); ++i) indices.push_back(i);
    return indices;
}

INSTANTIATE_TEST_SUITE_P(Rows, ScreenCatalogueTestSizes,
                         ::testing::Combine(::testing::ValuesIn(CatalogueRows()),
                                            ::testing::ValuesIn(OtherSizes())),
                         [](const auto& info) {
                             return std::get<0>(info.param).Name() + "_" +
                                    LayoutSizes().at(std::get<1>(info.param)).Label();
                         });

// Each other shipped language at the reference size: the texts have their glyphs and fit.
class ScreenCatalogueTestLanguages
    : public ::testing::TestWithParam<std::tuple<ScreenRow, engine::SystemLanguage>> {};

TEST_P(ScreenCatalogueTestLanguages, PassesTheFirstTwoChecks) {
    const auto& [row, language] = GetParam();
    std::vector<std::string> failures;
    RenderAndCheck(row, row.size ? *row.size : LayoutSizes().front(), language, std::string(engine::SystemLanguageName(language)),
                   LayoutCheck::FirstTwo(), failures);
    EXPECT_TRUE(failures.empty()) << Report(failures);
}

INSTANTIATE_TEST_SUITE_P(Rows, ScreenCatalogueTestLanguages,
                         ::testing::Combine(::testing::ValuesIn(CatalogueRows()),
                                            ::testing::ValuesIn(kOtherLanguages)),
                         [](const auto& info) {
                             return std::get<0>(info.param).Name() + "_" +
                                    std::string(engine::SystemLanguageName(std::get<1>(info.param)));
                         });

}  // namespace
