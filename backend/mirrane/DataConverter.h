#pragma once
// The data-kind contract of cloud save. A kind of the game's saved data (a wallet, a set of
// stages) is a DataConverterBase: it turns its local data into items (DataObjectBase), the
// items' JSON texts back into items, and writes items into local storage. The engine
// registers each kind by its Key and stamps every item it loads with its item key, the
// kind's key and its index.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/mirrane/OrderedMap.h"

namespace TivraPlatform::Mirrane {

// One saved item of a kind.
class DataObjectBase {
  public:
    virtual ~DataObjectBase() = default;

    // "{kind}" for index -1, else "{kind}@{index}": the item's key in every map and on the wire.
    std::string Key;
    std::string ConverterKey;
    std::int32_t Index = -1;

    // The item's content as JSON text: what travels to the server.
    virtual std::string ToJsonStr() const = 0;
};

using DataObjectPtr = std::shared_ptr<DataObjectBase>;
// Item key to item, in the order the items were added.
using DataObjects = OrderedMap<DataObjectPtr>;

class DataConverterBase {
  public:
    virtual ~DataConverterBase() = default;

    // The kind's unique name: letters, digits, "_" and "-" only (item keys become form names).
    virtual std::string Key() const = 0;
    // True once the local data is loaded and may be read and overwritten.
    virtual bool IsReadyToSync() const = 0;
    // The item of one local index (-1: the kind's single item); null when there is none.
    virtual DataObjectPtr LoadFromClient(std::int32_t index) = 0;
    // Once per kind with the whole map about to be written, before any item of it is.
    virtual void ClearDataBeforeSaveToClient(const DataObjects& serverDataObjects) = 0;
    virtual void SaveToClient(const DataObjectPtr& data) = 0;
    // The inverse of the item's ToJsonStr; null when the text does not load.
    virtual DataObjectPtr LoadFromJsonStr(const std::string& jsonStr) = 0;
    // The indices of every local item; none on failure. Default: the single item [-1].
    virtual std::optional<std::vector<std::int32_t>> GetAllClientDataIndices();

    // LoadFromClient with the item stamped; null when the kind gives nothing or fails (logged).
    DataObjectPtr LoadFromClientWithSetAdditionalInfo(std::int32_t index);
    // LoadFromJsonStr with the item stamped with the index; null likewise.
    DataObjectPtr LoadFromJsonStrWithSetAdditionalInfo(const std::string& jsonStr, std::int32_t index);

    // The item key of an index of a kind.
    static std::string ItemKey(const std::string& kindKey, std::int32_t index);

  protected:
    DataConverterBase() = default;

  private:
    void ApplyKeyAndIndexToData(DataObjectBase& data, std::int32_t index) const;
};

}  // namespace TivraPlatform::Mirrane
