// Opens the preference file given on the command line, starts a level play, takes the game's
// pause snapshot and the app's pause, prints the play's GUID and "ready", and waits to be
// killed in the background.
#include <unistd.h>

#include <cstdio>

#include "analytics/ClearInfoLogger.h"
#include "analytics/commonlog/CofferoStage.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/prefs/SqlitePrefsStore.h"
#include "platform/events/ApplicationEventHelper.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: clear_info_kill_helper <store file>\n");
        return 2;
    }
    auto store = engine::SqlitePrefsStore::Open(argv[1]);
    if (store == nullptr) return 1;
    engine::PlayerPrefs::Install(std::move(store));
    Analytics::CofferoStage::SetStageName("MODE7");
    Analytics::ClearInfoLogger logger;
    logger.SetDynamicDifficulty("2");
    logger.SetAssetBundleVersion("MASTER");
    logger.StartProcessWith(-1, false, 30, {});
    logger.AddInventoryItem("hammer");
    logger.OnEarnMoveCount(5);
    logger.OnContinue();
    logger.SetNarrowness(0.6f);
    logger.PauseProcessWith(0, 12, {{"remainMoves", 12}}, 340);
    Analytics::CommonLogEventSender::SendOnPause(true);
    std::printf("%s ready\n", Analytics::CofferoStage::Session().c_str());
    std::fflush(stdout);
    for (;;) pause();
}
