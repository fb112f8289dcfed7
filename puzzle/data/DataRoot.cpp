/*
 * Loads and stores the saved game's text under its key, and converts the root record, which holds
 * that key, to and from its wire form. An unreadable save is set aside and replaced by an empty
 * one, so loading can carry on.
 */
#include "puzzle/data/DataRoot.h"

#include <exception>

#include "engine/core/Console.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/data/DataRootWire.h"
#include "platform/data/JsonFileSystem.h"

namespace Puzzle {

std::string CorruptKey(const std::string& key) {
    return key + ".corrupt";
}

}  // namespace Puzzle

namespace Data {

bool GameData::LoadContext() {
    try {
        return ContextHolder::LoadContext();
    } catch (const std::exception& failure) {
        std::string name = GetKey();
        engine::Console::LogDataFailure("SaveData under " + name + " is unreadable, kept as " +
                                        Puzzle::CorruptKey(name) + " : " + failure.what());
        // The raw text must be copied before the fresh record is set: the next SaveContext writes
        // under the original key and would replace it.
        TivraPlatform::JsonFileSystem::SaveContext(Puzzle::CorruptKey(name),
                                                   TivraPlatform::JsonFileSystem::LoadContext(name));
        SetRecord(std::make_shared<Puzzle::SaveData>());
        return true;
    }
}

void GameData::SaveContext() {
    // With no record loaded nothing is written, so the text already stored stays as it is.
    if (!HasRecord()) return;
    std::string name = GetKey();
    if (name.empty()) {
        TivraModule::TivraLogger::LogWarning("ContextHolder key is null for Type : " +
                                             TivraPlatform::FullTypeName<Puzzle::SaveData>());
        return;
    }
    TivraPlatform::JsonFileSystem::SaveContext(name, Puzzle::SaveTextWriter::Write(*record()));
}

}  // namespace Data

std::shared_ptr<Data::Root> TivraPlatform::DataModel<Data::Root>::Deserialize(std::istream& in) {
    Data::Wire::Root wire = DataRootWire::ReadRoot(in);
    auto root = std::make_shared<Data::Root>();
    // A root without game data keeps a null gameData, and an absent key leaves the new object's
    // default.
    if (wire.has_gamedata()) {
        root->gameData = std::make_shared<Data::GameData>();
        if (wire.gamedata().has_key()) root->gameData->key = wire.gamedata().key();
    }
    return root;
}

void TivraPlatform::DataModel<Data::Root>::Serialize(const Data::Root& root, std::ostream& out) {
    Data::Wire::Root wire;
    if (root.gameData) wire.mutable_gamedata()->set_key(root.gameData->key);
    DataRootWire::WriteRoot(wire, out);
}
