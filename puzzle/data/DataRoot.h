#pragma once
// The packaged data root: its only content is the key of the saved record. `Root` is the
// game's container of it, read from the "Data.Root.bin" asset.
#include <istream>
#include <memory>
#include <ostream>

#include "platform/data/ContextHolder.h"
#include "platform/data/DataContainer.h"
#include "platform/data/DataModel.h"
#include "puzzle/data/SaveData.h"

namespace Data {

// The saved record's holder. An unreadable stored text is logged, kept under key + ".corrupt"
// and replaced by a fresh record, so start-up never fails and the next save keeps the old text
// (a record stored as another type than text is kept aside the same way by the store's read).
class GameData : public TivraPlatform::ContextHolder<Puzzle::SaveData> {
  public:
    bool LoadContext() override;
    // The holder's save, with the record written straight to text (the same text).
    void SaveContext() override;
};

struct Root {
    std::shared_ptr<GameData> gameData;
};

}  // namespace Data

template <>
struct TivraPlatform::DataModel<Data::Root> {
    static std::shared_ptr<Data::Root> Deserialize(std::istream& in);
    static void Serialize(const Data::Root& root, std::ostream& out);
};

namespace Puzzle {

class Root : public TivraPlatform::DataContainer<Data::Root> {};

// Where a damaged text is kept beside its key.
std::string CorruptKey(const std::string& key);

}  // namespace Puzzle
