/*
 * Keeps one block data object per mode and moves it between memory and the mode texts inside the
 * saved record. Loading parses a mode's text into that mode's slot; saving turns the object behind
 * `saveData` into text, puts it in the field chosen by `gameMode` and has the holder save the
 * record. `saveData` shares its object with a slot, so a change made through it shows in the slot
 * too. Loading a text puts a new object in the slot, so `saveData` has to be pointed again
 * afterwards.
 */
#include "puzzle/data/GameData.h"

#include <exception>

#include "engine/core/Console.h"
#include "engine/core/TestResets.h"
#include "platform/data/JsonFileSystem.h"
#include "puzzle/data/DataRoot.h"

namespace Puzzle {

// Null until SetGameMode or LoadAllBlockMode points it at a slot; the slots themselves start with
// default block data.
GameData::BlockPtr GameData::saveData;
GameData::BlockPtr GameData::blockNormalMode = std::make_shared<GameData::BlockData>();
GameData::BlockPtr GameData::block3Mode = std::make_shared<GameData::BlockData>();
GameData::BlockPtr GameData::blockBombMode = std::make_shared<GameData::BlockData>();
GAME_MODE GameData::gameMode = GAME_MODE::NORMAL;

namespace {
// The fields are used directly: added to the test resets whenever this file is linked.
[[maybe_unused]] const bool kResetAdded =
    engine::TestResets::Add("Puzzle::GameData", &GameData::ResetForTests);
}  // namespace

namespace {

using ModeText = std::optional<std::string> SaveData::*;

// A pointer to member lets LoadMode and SaveBlock share one piece of code for the three text
// fields. A value outside the cases gives null, which SaveBlock tests for.
ModeText TextOf(GAME_MODE mode) {
    switch (mode) {
        case GAME_MODE::NORMAL:
            return &SaveData::BlockNormalMode;
        case GAME_MODE::BLOCK3:
            return &SaveData::Block3Mode;
        case GAME_MODE::BOMB:
            return &SaveData::BlockBombMode;
    }
    return nullptr;
}

// LoadMode builds the key of a kept text from this: with the record key "save" and BOMB, the name
// passed to CorruptKey is "save.BlockBombMode".
const char* FieldName(GAME_MODE mode) {
    switch (mode) {
        case GAME_MODE::NORMAL:
            return "BlockNormalMode";
        case GAME_MODE::BLOCK3:
            return "Block3Mode";
        case GAME_MODE::BOMB:
            return "BlockBombMode";
    }
    return "";
}

std::shared_ptr<Data::GameData> Holder() {
    auto root = Root::Data();
    return root ? root->gameData : nullptr;
}

// A damaged text gives a fresh block data; the text stays in the record and a copy is kept
// beside the record's key, so neither this start nor the next save loses it.
void LoadMode(GAME_MODE mode, GameData::BlockPtr& slot) {
    if (!slot) slot = std::make_shared<GameData::BlockData>();
    auto record = GameData::Record();
    if (!record) return;
    const auto& text = (*record).*TextOf(mode);
    // A mode without a stored text keeps the object already in its slot.
    if (!text) return;
    try {
        // The slot is assigned only once the whole text has been parsed, so a half-read block data
        // never gets into it.
        slot = std::make_shared<GameData::BlockData>(GameData::FromJsonText(*text));
    } catch (const std::exception& failure) {
        std::string key = Holder()->GetKey();
        std::string kept =
            CorruptKey(key.empty() ? std::string(FieldName(mode)) : key + "." + FieldName(mode));
        engine::Console::LogDataFailure(std::string(FieldName(mode)) + " is unreadable, kept as " + kept +
                                        " : " + failure.what());
        if (!key.empty()) TivraPlatform::JsonFileSystem::SaveContext(kept, *text);
        slot = std::make_shared<GameData::BlockData>();
    }
}

}  // namespace

void GameData::SetGameMode(GAME_MODE mode) {
    gameMode = mode;
    switch (mode) {
        case GAME_MODE::NORMAL:
            saveData = blockNormalMode;
            break;
        case GAME_MODE::BLOCK3:
            saveData = block3Mode;
            break;
        case GAME_MODE::BOMB:
            saveData = blockBombMode;
            break;
    }
}

std::shared_ptr<SaveData> GameData::Record() {
    auto holder = Holder();
    return holder ? holder->record() : nullptr;
}

std::string GameData::ToJsonText(const BlockData& data) {
    return SaveTextWriter::Write(data);
}

// Both the parse and the conversion can throw; LoadMode relies on that to tell a damaged text from
// a good one.
GameData::BlockData GameData::FromJsonText(const std::string& text) {
    return nlohmann::ordered_json::parse(text).get<BlockData>();
}

void GameData::SaveBlock() {
    auto holder = Holder();
    if (!holder) return;
    auto record = holder->record();
    if (!record) return;
    ModeText field = TextOf(gameMode);
    // `gameMode` picks the field and `saveData` the content, so the two must stand for the same
    // mode, as SetGameMode leaves them. The other modes' texts are not rewritten.
    if (field != nullptr && saveData) (*record).*field = ToJsonText(*saveData);
    holder->SaveContext();
}

void GameData::LoadBlockNormalMode() {
    LoadMode(GAME_MODE::NORMAL, blockNormalMode);
}

void GameData::LoadBlock3Mode() {
    LoadMode(GAME_MODE::BLOCK3, block3Mode);
}

void GameData::LoadBlockBombRotation() {
    LoadMode(GAME_MODE::BOMB, blockBombMode);
}

// `saveData` is set last because the loads may replace the slots' objects; set earlier, it could
// hold a replaced one and later changes would miss the slot.
void GameData::LoadAllBlockMode() {
    LoadBlockNormalMode();
    LoadBlock3Mode();
    LoadBlockBombRotation();
    saveData = blockNormalMode;
}

void GameData::ResetForTests() {
    blockNormalMode = std::make_shared<BlockData>();
    block3Mode = std::make_shared<BlockData>();
    blockBombMode = std::make_shared<BlockData>();
    saveData.reset();
    gameMode = GAME_MODE::NORMAL;
}

}  // namespace Puzzle
