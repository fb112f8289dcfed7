#pragma once
// The sync engine's process state, shared by its sources (sync, conflict step, upload).
// Internal to backend/mirrane.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/mirrane/MirraneHelper.h"

namespace TivraPlatform::Mirrane::detail {

struct State {
    OrderedMap<std::shared_ptr<DataConverterBase>> dataConverters;
    std::shared_ptr<IDataConflictResolver> dataConflictResolver;
    // Item key to the JSON field names compared; none or empty: the maps are compared whole.
    std::optional<TargetKeys> target;
    ResolveDuplicateLoginResult tempResolveDuplicateLoginResult = ResolveDuplicateLoginResult::Error;
    // The other account's items and stamp, held together from a duplicate-login choice of its
    // data until the device registration and the write; dropped together.
    std::shared_ptr<DataObjects> tempServerDataObjects;
    std::optional<std::string> tempServerLastUpdatedAt;
    std::optional<engine::EventToken> resolvedSubscription;
    bool isSyncInitialized = false;
    engine::Event<> onSuccessDataSync;
    engine::Event<UploadFailReason> onFailUploadData;
    engine::Event<SyncResult, ResolveDataConflictResult> onCompleteDataSync;
};

State& S();
std::shared_ptr<DataConverterBase> FindKind(const std::string& key);
SyncPair SuccessResult();
SyncPair FailResult();
bool Empty(const std::optional<std::string>& text);
// A wire map as the text it came in (for setting a copy aside).
std::string WireText(const std::optional<WireMap>& map);

}  // namespace TivraPlatform::Mirrane::detail
