// The include lines against cmake/layers.txt: the sources as they are, and a planted tree
// whose wrong-way lines must all be found.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/layers/LayerCheck.h"

namespace {

const std::filesystem::path kRoot = TIVRA_SOURCE_DIR;
const std::filesystem::path kTable = kRoot / "cmake" / "layers.txt";

std::string Describe(const std::vector<LayerCheck::Violation>& violations) {
    std::string text;
    for (const auto& v : violations)
        text += "\n  " + v.file + ":" + std::to_string(v.line) + " includes " + v.header;
    return text;
}

TEST(LayerTable, EveryLineIsAFloorFacadeOrAllowLine) {
    auto table = LayerCheck::ReadTable(kTable);
    EXPECT_TRUE(table.errors.empty()) << table.errors.front();
    EXPECT_FALSE(table.floors.empty());
}

// A folder with a build of its own would otherwise escape both checks.
TEST(LayerTable, EveryFolderWithABuildHasAFloor) {
    auto table = LayerCheck::ReadTable(kTable);
    for (const auto& entry : std::filesystem::directory_iterator(kRoot)) {
        if (!entry.is_directory() || !std::filesystem::exists(entry.path() / "CMakeLists.txt")) continue;
        const std::string folder = entry.path().filename().string();
        EXPECT_TRUE(table.floors.contains(folder)) << folder << "/ has no floor in cmake/layers.txt";
    }
}

TEST(LayerTable, TheSourcesIncludeNoLaterFloorButItsFacades) {
    auto violations = LayerCheck::Check(kRoot, LayerCheck::ReadTable(kTable));
    EXPECT_TRUE(violations.empty()) << "wrong-way includes:" << Describe(violations);
}

TEST(LayerTable, EveryPlantedWrongWayIncludeIsFound) {
    const std::vector<LayerCheck::Violation> expected{
        // The exception names one file; its neighbour and the pool's other headers stay shut.
        {"navigation/periphery/Other.cpp", 3, "presentation/pool/Pool.h"},
        {"navigation/periphery/PopupPoolPolicy.cpp", 4, "presentation/pool/Recycler.h"},
        // A page's own header, "../" out of a facade folder, a subfolder of a "dir/*" face,
        // a folder that only starts like a facade folder, a name that only starts like a facade.
        {"puzzle/view/WrongWay.h", 5, "screens/play/PlaySceneHandler.h"},
        {"puzzle/view/WrongWay.h", 7, "analytics/strell/Sender.h"},
        {"puzzle/view/WrongWay.h", 8, "analytics/strell/Sender.h"},
        {"puzzle/view/WrongWay.h", 9, "flow/facadesExtra/Thing.h"},
        {"puzzle/view/WrongWay.h", 10, "screens/PageUtility.hpp"},
    };
    auto found = LayerCheck::Check(TIVRA_LAYERS_FIXTURES, LayerCheck::ReadTable(kTable));
    EXPECT_EQ(found, expected) << "found:" << Describe(found);
}

}  // namespace
