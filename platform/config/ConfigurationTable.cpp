/*
 * Loads the configuration asset on first demand, validates and parses it, and holds the result in
 * one static slot that later calls share. Get drives the work: it loads the asset, passes its text
 * to Deserialize and keeps the outcome, and storeType reads through Get. An exception caught in
 * Get is logged and puts an empty table in the slot. ResetForTests empties the slot, so the next
 * Get loads again.
 */
#include "platform/config/ConfigurationTable.h"

#include <exception>

#include "engine/core/Console.h"
#include "engine/core/Resources.h"
#include "engine/core/TestResets.h"
#include "engine/core/TextAsset.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/storage/SimpleJsonConverter.h"
#include "platform/util/JsonValidator.h"

namespace TivraPlatform {
namespace {

struct State {
    std::shared_ptr<const ConfigurationTable> table;
};

// The function-local statics are built at the first call, so the reset hook is registered once
// however often the slot is used.
State& S() {
    [[maybe_unused]] static const bool reset = engine::TestResets::Add(
        "TivraPlatform::ConfigurationTableStore", &ConfigurationTableStore::ResetForTests);
    static State state;
    return state;
}

}  // namespace

std::shared_ptr<ConfigurationTable> ConfigurationTableStore::Deserialize(std::string_view rawText) {
    return TivraModule::GuardRun(
        TivraModule::GuardStyle::ProfiledPlatform, "DeserializeConfigurationTable", [&] {
            if (!JsonValidator::Validate(rawText)) return std::shared_ptr<ConfigurationTable>();
            auto tree = TivraModule::SimpleJsonBase::SimpleJsonConverter::Serializer()->Deserialize(rawText);
            if (tree.is_null()) return std::shared_ptr<ConfigurationTable>();
            // A storeType that from_json rejects throws here, so the whole table is given up, not
            // just that member.
            auto table = std::make_shared<ConfigurationTable>(tree.get<ConfigurationTable>());
            // Absent and empty count alike: a token of "" with an app id of "a1" becomes "a1",
            // while a token that has text is kept.
            const bool tokenEmpty = !table->appsflyer_sdk_token || table->appsflyer_sdk_token->empty();
            const bool appIdEmpty = !table->appsflyer_appid || table->appsflyer_appid->empty();
            if (tokenEmpty && !appIdEmpty) table->appsflyer_sdk_token = table->appsflyer_appid;
            return table;
        });
}

std::shared_ptr<const ConfigurationTable> ConfigurationTableStore::Get() {
    try {
        if (!S().table) {
            auto asset = engine::Resources::Load<engine::TextAsset>(AssetName);
            if (!asset)
                throw TivraModule::NullReferenceException(
                    "Object reference not set to an instance of an object");
            S().table = Deserialize(asset->text());
        }
        return S().table;
    } catch (const std::exception& failure) {
        auto file = engine::Resources::FindFile(typeid(engine::TextAsset), AssetName);
        engine::Console::LogDataFailure(std::string("PlatformContext.ConfigurationTable::exception: ") +
                                        failure.what() + " (" +
                                        (file ? file->string() : std::string(AssetName)) + ")");
        // Filling the slot makes later calls skip the load, so this failure is logged once and not
        // at every access.
        S().table = std::make_shared<ConfigurationTable>();
        return S().table;
    }
}

StoreType ConfigurationTableStore::storeType() {
    auto table = Get();
    if (!table) throw TivraModule::NullReferenceException("PlatformContext.ConfigurationTable is null");
    return table->storeType;
}

void ConfigurationTableStore::ResetForTests() {
    S().table.reset();
}

}  // namespace TivraPlatform
