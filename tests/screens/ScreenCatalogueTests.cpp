// The screen catalogue: every page and popup state rendered at 1080 x 1920 in English and
// compared with its reference, the layout checks at the three sizes, the first two checks
// in the other shipped languages, and one contact sheet of all rows for review. Each state
// is rendered once per size and language, plus one text-free frame for the contrast check.
// The rows live in catalogue/, one file per area; gtest reads CatalogueRows() only when it
// registers the tests, after every file's static rows were added.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/SystemLanguage.h"
#include "tests/screens/ScreenCatalogue.h"
#include "tests/support/ScreenFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace screen_catalogue;
using testing_support::ScreenFixture;

const std::vector<engine::SystemLanguage> kOtherLanguages = {
    engine::SystemLanguage::Korean, engine::SystemLanguage::German, engine::SystemLanguage::Swedish,
    engine::SystemLanguage::Danish, engine::SystemLanguage::Norwegian};

void Render(ScreenFixture& fixture, const ScreenRow& row) {
    fixture.console().Clear();
    row.setup(fixture);
    fixture.Settle();
    fixture.pump().Frame();
}

// Every render is kept for review; saving the frame already read costs no second read.
void Save(const engine::Texture2D& shot, const std::string& name) {
    const fs::path out = fs::path(OutputDirectory()) / "catalogue";
    std::error_code ec;
    fs::create_directories(out, ec);
    shot.SavePNG((out / (name + ".png")).string());
}

// The contact sheet of every row at the reference size, from the renders saved so far (each
// row's test adds its own, so the sheet is whole once the last row ran).
void SaveContactSheet(const fs::path& out) {
    std::vector<std::shared_ptr<engine::Texture2D>> sheet;
    for (const ScreenRow& row : CatalogueRows()) {
        if (auto shot = LoadPng((out / (row.Name() + "_1080x1920.png")).string())) sheet.push_back(shot);
    }
    if (sheet.empty()) return;
    EXPECT_TRUE(SaveStrip(sheet, (out / "contact_sheet.png").string(), 640, 4));
}

class ScreenCatalogueTest : public ::testing::TestWithParam<ScreenRow> {};

TEST_P(ScreenCatalogueTest, MatchesItsReferenceAndPassesTheLayoutChecks) {
    const ScreenRow& row = GetParam();
    std::vector<std::string> failures;
    const fs::path out = fs::path(OutputDirectory()) / "catalogue";
    for (std::size_t s = 0; s < LayoutSizes().size(); ++s) {
        const ScreenSize& size = LayoutSizes()[s];
        ScreenFixture fixture(size.width, size.height);
        Render(fixture, row);
        auto shot = fixture.screen().Capture();
        if (!shot) {
            failures.push_back(row.Name() + " at " + size.Label() + ": nothing was drawn");
            continue;
        }
        Save(*shot, row.Name() + "_" + size.Label());
        LayoutCheck checks;
        if (s == 0) {
            if (auto failure = CompareWithReference(*shot, row.Name()); !failure.empty())
                failures.push_back(failure);
        } else {
            checks.contrast = false;  // the one text-free frame is the reference size's
        }
        for (auto& f : CheckLayout(fixture, row.Name(), checks)) failures.push_back(f);
    }
    for (auto language : kOtherLanguages) {
        ScreenFixture fixture;
        fixture.SetLanguage(language);
        Render(fixture, row);
        const std::string name(engine::SystemLanguageName(language));
        if (auto shot = fixture.screen().Capture()) Save(*shot, row.Name() + "_" + name);
        for (auto& f : CheckLayout(fixture, row.Name() + " (" + name + ")", LayoutCheck::FirstTwo()))
            failures.push_back(f);
    }
    SaveContactSheet(out);
    std::string all;
    for (const auto& f : failures) all += "\n  " + f;
    EXPECT_TRUE(failures.empty()) << failures.size() << " failures:" << all;
}

INSTANTIATE_TEST_SUITE_P(Rows, ScreenCatalogueTest, ::testing::ValuesIn(CatalogueRows()),
                         [](const ::testing::TestParamInfo<ScreenRow>& info) { return info.param.Name(); });

}  // namespace
