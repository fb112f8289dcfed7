// Saves a classic-mode game into the store given on the command line, says "ready" and waits
// to be killed: the saved game must be readable afterwards.
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "engine/prefs/PlayerPrefs.h"
#include "engine/prefs/SqlitePrefsStore.h"
#include "platform/data/JsonFileSystem.h"
#include "platform/data/ResourceFileSystem.h"
#include "puzzle/data/DataRoot.h"
#include "puzzle/data/GameData.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: saved_game_kill_helper <store file>\n");
        return 2;
    }
    auto store = engine::SqlitePrefsStore::Open(argv[1]);
    if (store == nullptr) return 1;
    engine::PlayerPrefs::Install(std::move(store));
    TivraPlatform::JsonFileSystem::SetFileSystem(std::make_shared<TivraPlatform::ResourceFileSystem>());
    auto root = std::make_shared<Data::Root>();
    root->gameData = std::make_shared<Data::GameData>();
    root->gameData->key = "SaveData";
    Puzzle::Root::SetStaticInstance(root);

    using Puzzle::GameData;
    GameData::LoadAllBlockMode();
    GameData::SetGameMode(Puzzle::GAME_MODE::NORMAL);
    GameData::saveData->bestScore = 777;
    GameData::saveData->savedBoard = std::vector<std::int32_t>{1, 2, 3};
    GameData::Record()->rated = true;
    GameData::SaveBlock();
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) pause();
}
