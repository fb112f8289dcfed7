// The page-change and level-quality facades: silent by default, every call reaching the
// installed port in order with its parameter, and back to silent after reset.
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "screens/PageUtility.h"
#include "screens/PlaySceneHandler.h"
#include "screens/ScreensModule.h"

namespace {

using Screens::PageUtility;
using Screens::PlaySceneHandler;

TEST(ScreenPortTest, CallsReachThePortsInOrderUntilReset) {
    PageUtility::Change("MainScene");  // no port: the real change starts, waiting for a frame
    PlaySceneHandler::SendLevelQualityLog(true);

    std::vector<std::string> calls;
    PageUtility::SetPort([&calls](const std::string& name, const std::any& param) {
        std::string text = "Change " + name;
        if (const int* mode = std::any_cast<int>(&param)) text += " " + std::to_string(*mode);
        if (!param.has_value()) text += " none";
        calls.push_back(text);
    });
    PlaySceneHandler::SetPort(
        [&calls](bool isWin) { calls.push_back(isWin ? "quality win" : "quality lose"); });

    PlaySceneHandler::SendLevelQualityLog(true);
    PageUtility::Change("PlayScene", 2);
    PageUtility::Change("MainScene");
    PlaySceneHandler::SendLevelQualityLog(false);
    const std::vector<std::string> expected = {"quality win", "Change PlayScene 2", "Change MainScene none",
                                               "quality lose"};
    EXPECT_EQ(calls, expected);

    Screens::ScreensModule::ResetForTests();
    PageUtility::Change("MainScene");
    PlaySceneHandler::SendLevelQualityLog(true);
    EXPECT_EQ(calls.size(), expected.size());
}

}  // namespace
