/*
 * Wraps a kind's own loading so that callers get either a fully stamped item or null. Both load
 * paths call the kind's virtual loader, then ApplyKeyAndIndexToData, and turn a std::exception
 * into a log entry and null.
 */
#include "backend/mirrane/DataConverter.h"

#include <exception>

#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/TivraLogger.h"

namespace TivraPlatform::Mirrane {

std::optional<std::vector<std::int32_t>> DataConverterBase::GetAllClientDataIndices() {
    return std::vector<std::int32_t>{-1};
}

std::string DataConverterBase::ItemKey(const std::string& kindKey, std::int32_t index) {
    // For the kind "stage", index 3 gives "stage@3" and index -1 gives plain "stage".
    if (index == -1) return kindKey;
    return kindKey + "@" + std::to_string(index);
}

void DataConverterBase::ApplyKeyAndIndexToData(DataObjectBase& data, std::int32_t index) const {
    // Key() is read once, so the item key and ConverterKey come from the same text.
    const std::string key = Key();
    data.Key = ItemKey(key, index);
    data.Index = index;
    data.ConverterKey = key;
}

DataObjectPtr DataConverterBase::LoadFromClientWithSetAdditionalInfo(std::int32_t index) {
    try {
        DataObjectPtr data = LoadFromClient(index);
        if (!data) return nullptr;
        ApplyKeyAndIndexToData(*data, index);
        return data;
    } catch (const std::exception& failure) {
        TivraModule::TivraLogger::LogError(failure);
        return nullptr;
    }
}

DataObjectPtr DataConverterBase::LoadFromJsonStrWithSetAdditionalInfo(const std::string& jsonStr,
                                                                      std::int32_t index) {
    // The check stands before the try, so an exception from it would reach the caller instead of
    // becoming null.
    TivraModule::Assertion::Check(
        !jsonStr.empty(),
        "DataConverterBase.LoadFromJsonStrWithSetAdditionalInfo jsonStr instance is null or empty");
    try {
        DataObjectPtr data = LoadFromJsonStr(jsonStr);
        if (!data) return nullptr;
        ApplyKeyAndIndexToData(*data, index);
        return data;
    } catch (const std::exception& failure) {
        TivraModule::TivraLogger::LogError(failure);
        return nullptr;
    }
}

}  // namespace TivraPlatform::Mirrane
