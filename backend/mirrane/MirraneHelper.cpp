/*
 * Keeps the registry of data kinds, turns their items into a wire map and back, and runs the
 * login-time sync with the server. A login result passes through SyncEntry, ProcessLoginResult and
 * ProcessSuccessfulLogin, which locks the screen, to Sync, which waits for readiness, takes the
 * exchange lock and asks the server how its data compares. The answer leads to conflict handling
 * or to a first upload, and ProcessSyncResults then publishes the outcome through the events. The
 * steps share one State object reached through S(), while the device id, the last stamp and the
 * always-sync flag live in PlayerPrefs. Data kinds must be registered before a sync, because an
 * entry of an unknown kind is skipped on loading.
 */
#include "backend/mirrane/MirraneHelper.h"

#include <fmt/format.h>

#include <exception>
#include <limits>

#include "backend/mirrane/ExchangeLock.h"
#include "backend/mirrane/MirraneBackend.h"
#include "backend/mirrane/MirraneConfig.h"
#include "backend/mirrane/MirraneState.h"
#include "backend/mirrane/ReadinessWait.h"
#include "engine/core/Startup.h"
#include "engine/core/TestResets.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/tasks/Awaitables.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "navigation/core/ScreenLock.h"
#include "platform/util/Guid.h"
#include "platform/util/PrefsUtil.h"

namespace TivraPlatform::Mirrane {

namespace detail {

// Built on first use, which also registers the reset for tests. Code that goes through S()
// therefore does not depend on the order in which static objects of different files are built.
State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraPlatform::Mirrane::MirraneHelper", &MirraneHelper::ResetForTests);
    static State state;
    return state;
}

// Returns a shared pointer, so the kind stays alive while the caller uses it even if the registry
// is cleared meanwhile; an unknown key gives null.
std::shared_ptr<DataConverterBase> FindKind(const std::string& key) {
    auto& kinds = S().dataConverters;
    auto found = kinds.find(key);
    return found == kinds.end() ? nullptr : found->second;
}

// The second half is None because no choice between device and server was made; paths that do make
// one build their own pair.
SyncPair SuccessResult() {
    return {SyncResult::Success, ResolveDataConflictResult::None};
}

SyncPair FailResult() {
    return {SyncResult::Fail, ResolveDataConflictResult::None};
}

bool Empty(const std::optional<std::string>& text) {
    return !text || text->empty();
}

std::string WireText(const std::optional<WireMap>& map) {
    nlohmann::ordered_json tree = map;
    return TivraModule::JsonMapping::DumpOutsideText(tree);
}

}  // namespace detail

namespace {

using namespace detail;
using ::Backend::LoginBridge;
using ::Backend::LoginResult;
using ::Backend::VarnokHelper;
using TivraModule::Assertion;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

// Letters, digits, "_" and "-": a kind's key and its item keys then always make form names.
bool IsCleanKindKey(const std::string& key) {
    if (key.empty()) return false;
    for (char c : key) {
        bool clean = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                     c == '-';
        if (!clean) return false;
    }
    return true;
}

// A decimal 32-bit integer, optionally signed, and nothing else.
std::int32_t ParseInt32(const std::string& text) {
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    // Reached for an empty text and for a sign with nothing after it, as in "gold@" or "gold@-".
    if (at == text.size()) throw TivraModule::TivraException("Input string was not in a correct format.");
    std::int64_t value = 0;
    for (; at < text.size(); ++at) {
        char c = text[at];
        if (c < '0' || c > '9')
            throw TivraModule::TivraException("Input string was not in a correct format.");
        value = value * 10 + (c - '0');
        // Allows one more than the largest int32 because the sign is applied later: "-2147483648"
        // reaches 2147483648 here and fits once negated, while the same digits without the minus
        // fail the check after the loop. Stopping here also keeps the 64-bit value from
        // overflowing on long input.
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1)
            throw TivraModule::TivraException("Value was either too large or too small for an Int32.");
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min())
        throw TivraModule::TivraException("Value was either too large or too small for an Int32.");
    return static_cast<std::int32_t>(value);
}

// One wire entry: the item, or null; `ofKind` tells whether the key names a registered kind.
DataObjectPtr ConvertEntry(const std::string& dataKey, const std::string& jsonStr, bool& ofKind) {
    ofKind = false;
    Assertion::Check(!dataKey.empty(), "MirraneHelper.ConvertJsonDataToDataObject dataKey is null or empty");
    Assertion::Check(!jsonStr.empty(), "MirraneHelper.ConvertJsonDataToDataObject jsonStr is null or empty");
    try {
        if (auto kind = FindKind(dataKey)) {
            // Set before loading, so that a load which throws still reports a known kind.
            // DeserializeWithDataObjects relies on this to tell a broken entry from a foreign one.
            ofKind = true;
            return kind->LoadFromJsonStrWithSetAdditionalInfo(jsonStr, -1);
        }
        std::size_t at = dataKey.find('@');
        // A null with `ofKind` still false means the entry belongs to no kind registered here; the
        // caller may skip it.
        if (at == std::string::npos) return nullptr;
        auto kind = FindKind(dataKey.substr(0, at));
        if (!kind) return nullptr;
        // Set before the index is parsed, so a malformed one such as "gold@x" counts as a broken
        // entry of a known kind, not as a foreign key.
        ofKind = true;
        std::size_t next = dataKey.find('@', at + 1);
        std::string piece =
            dataKey.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        return kind->LoadFromJsonStrWithSetAdditionalInfo(jsonStr, ParseInt32(piece));
    } catch (const std::exception& failure) {
        Assertion::Check(
            false, std::string("MirraneHelper.ConvertJsonDataToDataObject exception ") + failure.what());
        TivraLogger::LogWarning(std::string("MirraneHelper : ConvertJsonDataToDataObject exception ") +
                                failure.what());
        return nullptr;
    }
}

}  // namespace

const char* SyncResultName(SyncResult result) {
    switch (result) {
        case SyncResult::Success:
            return "Success";
        case SyncResult::Fail:
            return "Fail";
        case SyncResult::NotAllowed:
            return "NotAllowed";
    }
    // Reached only by a value outside the enumerators. With no default case, a compiler can warn
    // when a new enumerator is not handled above.
    return "";
}

// Start-up and registration.

void MirraneHelper::Init() {
    try {
        // None is what DeviceId gives when nothing is saved, so an id is made once and kept on
        // later starts. It is saved at once because the server is told this id.
        if (DeviceId() == None) {
            engine::PlayerPrefs::SetString(DeviceIdKey, Guid::NewGuidText() + "_DEVICEID");
            engine::PlayerPrefs::Save();
        }
        InstallDuplicateLoginSteps();
        auto& resolved = VarnokHelper::OnCompleteResolveDuplicateLogin();
        // Drops the handler of an earlier Init first; otherwise a second call would leave two
        // handlers and process each resolved login twice.
        if (S().resolvedSubscription) resolved.Remove(*S().resolvedSubscription);
        S().resolvedSubscription =
            resolved.Add([](bool isSuccess, ::Backend::ResolveDuplicateLoginResult result) {
                OnCompleteResolveDuplicateLoginFromVarnok(isSuccess, result);
            });
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
    }
}

void MirraneHelper::RegisterStartupHooks() {
    // A static of this function and not part of State, so ResetForTests does not clear it and the
    // hook is registered once per process.
    static bool registered = false;
    if (registered) return;
    registered = true;
    engine::Startup::Register(engine::LoadPhase::AfterAssembliesLoaded, "MirraneHelper.Init", [] { Init(); });
}

void MirraneHelper::AddDataConverter(std::shared_ptr<DataConverterBase> dataConverter) {
    Assertion::Check(dataConverter != nullptr, "MirraneHelper.AddDataConverter dataConverter is null");
    try {
        if (!dataConverter) return;
        // A copy of the key, still usable below after the converter has been moved into the
        // registry.
        std::string key = dataConverter->Key();
        if (!IsCleanKindKey(key)) {
            TivraLogger::LogError(
                "MirraneHelper.AddDataConverter : the key \"" + key +
                "\" may hold only letters, digits, \"_\" and \"-\"; the data kind is refused");
            return;
        }
        // The throw goes no further than the catch below: a second kind under a taken key is
        // logged and dropped, and the first one stays registered.
        if (FindKind(key))
            throw TivraModule::ArgumentException(
                "An item with the same key has already been added. Key: " + key, "key");
        S().dataConverters[key] = std::move(dataConverter);
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
    }
}

void MirraneHelper::SetDataConflictResolver(std::shared_ptr<IDataConflictResolver> resolver) {
    Assertion::Check(resolver != nullptr, "MirraneHelper.SetDataConflictResolver resolver is null");
    S().dataConflictResolver = std::move(resolver);
}

std::shared_ptr<IDataConflictResolver> MirraneHelper::DataConflictResolver() {
    return S().dataConflictResolver;
}

// Saved state and answers.

std::string MirraneHelper::DeviceId() {
    return engine::PlayerPrefs::GetStringChecked(DeviceIdKey, None);
}

std::string MirraneHelper::LastUpdatedAt() {
    return engine::PlayerPrefs::GetStringChecked(LastUpdatedAtKey, None);
}

// Written through to disk at once. LoadDataIfNotEqual and ReplaceStep send this stamp back to the
// server, so a lost write would make the next comparison start from an older one.
void MirraneHelper::SetLastUpdatedAt(const std::string& value) {
    TivraLogger::Log("--------- Mirrane :: set LastUpdatedAt : " + value);
    engine::PlayerPrefs::SetString(LastUpdatedAtKey, value);
    engine::PlayerPrefs::Save();
}

bool MirraneHelper::UseAlwaysSync() {
    return PrefsUtil::GetBool(UseAlwaysSyncKey, false);
}

void MirraneHelper::SetUseAlwaysSync(bool value) {
    PrefsUtil::SetBool(UseAlwaysSyncKey, value);
    engine::PlayerPrefs::Save();
}

// One of the three grounds is enough. ProcessSyncResults turns UseAlwaysSync on after a successful
// sync, so a device that synced once stays allowed even when the social login is gone. A failure
// while asking counts as not allowed.
bool MirraneHelper::IsAllowedDataSync() {
    try {
        return UseAlwaysSync() || MirraneConfig::UseAnonymousSync() || VarnokHelper::IsSocialLoggedIn();
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
        return false;
    }
}

bool MirraneHelper::IsReadyToSync() {
    // The backend is asked first, so the data kinds are not queried until it is ready.
    return VarnokHelper::IsReady() && IsDataObjectReady();
}

// Stops at the first kind that is not ready and logs its key, which is the place to look when a
// wait times out. With no kinds registered the answer is true; a kind that throws makes it false.
bool MirraneHelper::IsDataObjectReady() {
    try {
        for (const auto& [key, kind] : S().dataConverters) {
            if (!kind->IsReadyToSync()) {
                TivraLogger::Log("Mirrane :: " + key + " is false");
                return false;
            }
        }
        return true;
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
        return false;
    }
}

bool MirraneHelper::IsSyncInitialized() {
    return S().isSyncInitialized;
}

engine::Event<>& MirraneHelper::OnSuccessDataSync() {
    return S().onSuccessDataSync;
}

engine::Event<UploadFailReason>& MirraneHelper::OnFailUploadData() {
    return S().onFailUploadData;
}

engine::Event<SyncResult, ResolveDataConflictResult>& MirraneHelper::OnCompleteDataSync() {
    return S().onCompleteDataSync;
}

// Leaves the choice for ProcessResolveDuplicateLoginResult, which reads it once and puts it back
// to Error.
void MirraneHelper::SetTempResolveDuplicateLoginResult(ResolveDuplicateLoginResult result) {
    S().tempResolveDuplicateLoginResult = result;
}

std::int32_t MirraneHelper::SetTargetKey(std::optional<TargetKeys> data) {
    S().target = std::move(data);
    return TivraConstants::Success;
}

// Items.

std::shared_ptr<DataObjects> MirraneHelper::GetAllClientDataObjects() {
    try {
        auto items = std::make_shared<DataObjects>();
        for (const auto& [key, kind] : S().dataConverters) {
            auto indices = kind->GetAllClientDataIndices();
            if (!indices)
                throw TivraModule::InvalidOperationException("the data kind " + key + " gave no indices");
            for (std::int32_t index : *indices) {
                DataObjectPtr item = kind->LoadFromClientWithSetAdditionalInfo(index);
                if (!item)
                    throw TivraModule::InvalidOperationException(
                        "the data kind " + key + " gave no item for index " + std::to_string(index));
                if (items->find(item->Key) != items->end())
                    throw TivraModule::ArgumentException(
                        "An item with the same key has already been added. Key: " + item->Key, "key");
                (*items)[item->Key] = item;
            }
        }
        return items;
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
        return nullptr;
    }
}

std::optional<WireMap> MirraneHelper::SerializeAllClientData() {
    try {
        auto items = GetAllClientDataObjects();
        // Passes on the difference between failure (nullopt) and no items (an empty map);
        // ReplaceStep sends nothing in the first case.
        if (!items) return std::nullopt;
        WireMap wire;
        for (const auto& [key, item] : *items) wire[key] = item->ToJsonStr();
        return wire;
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
        return std::nullopt;
    }
}

std::int32_t MirraneHelper::GetAllDataKeyCounts() {
    try {
        // Summed in 64 bits and checked after each kind, so the total is refused before it could
        // wrap in the 32-bit result. Two kinds with 3 items and 1 item give 4.
        std::int64_t count = 0;
        for (const auto& [key, kind] : S().dataConverters) {
            auto indices = kind->GetAllClientDataIndices();
            if (!indices)
                throw TivraModule::InvalidOperationException("the data kind " + key + " gave no indices");
            count += static_cast<std::int64_t>(indices->size());
            if (count > std::numeric_limits<std::int32_t>::max())
                throw TivraModule::TivraException("the data kinds hold more items than a count holds");
        }
        return static_cast<std::int32_t>(count);
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
        // One failing kind fails the whole count. LoadDataIfNotEqual compares against this value,
        // so a caller must test for it before using the number.
        return TivraConstants::Fail;
    }
}

DataObjectPtr MirraneHelper::ConvertJsonDataToDataObject(const std::string& dataKey,
                                                         const std::string& jsonStr) {
    bool ofKind = false;
    // `ofKind` is dropped here, so this caller cannot tell an unknown kind from an entry that
    // failed to load; both are null.
    return ConvertEntry(dataKey, jsonStr, ofKind);
}

std::shared_ptr<DataObjects> MirraneHelper::DeserializeWithDataObjects(
    const std::optional<WireMap>& jsonDatas) {
    if (!jsonDatas) {
        Assertion::Check(false, "MirraneHelper.ConvertJsonDataToDataObject jsonDatas is null");
        return nullptr;
    }
    try {
        // If the map holds only foreign entries, the result is empty and not null; SaveToClient is
        // the one that then refuses it.
        auto items = std::make_shared<DataObjects>();
        for (const auto& [key, json] : *jsonDatas) {
            bool ofKind = false;
            DataObjectPtr item = ConvertEntry(key, json, ofKind);
            if (!item) {
                // An entry of an unregistered kind is passed over, so data from a build with more
                // kinds still loads. An entry of a known kind that fails refuses the map, since
                // saving the rest would clear that kind and lose the item.
                if (!ofKind) continue;
                TivraLogger::LogError("MirraneHelper.DeserializeWithDataObjects : the entry " + key +
                                      " does not load; the whole map is refused");
                return nullptr;
            }
            // Different wire keys can name the same item: "gold@1" and "gold@+1" both parse to
            // index 1. If the loaded items share a Key, the map is refused rather than letting one
            // silently replace the other.
            if (items->find(item->Key) != items->end())
                throw TivraModule::ArgumentException(
                    "An item with the same key has already been added. Key: " + item->Key, "key");
            (*items)[item->Key] = item;
        }
        return items;
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
        return nullptr;
    }
}

std::int32_t MirraneHelper::ClearDataBeforeSaveToClient(const DataObjects* serverDataObjects) {
    Assertion::Check(serverDataObjects != nullptr,
                     "MirraneHelper.ClearDataBeforeSaveToClient serverDataObjects is null");
    try {
        const DataObjects none;
        // Each registered kind is called, including those with no item in the incoming map, and
        // each sees the complete incoming set. A throw part way ends the loop, so the kinds after
        // it are not called.
        for (const auto& [key, kind] : S().dataConverters)
            kind->ClearDataBeforeSaveToClient(serverDataObjects ? *serverDataObjects : none);
        return TivraConstants::Success;
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
        return TivraConstants::Fail;
    }
}

std::int32_t MirraneHelper::SaveToClient(const std::shared_ptr<DataObjects>& dataObjects) {
    if (!dataObjects) {
        TivraLogger::Log("SaveToClient :: dataObjects is null");
        return TivraConstants::Fail;
    }
    try {
        // Checked whole before any kind clears: a map that cannot be written in full leaves
        // the device's data as it is.
        if (dataObjects->empty()) {
            TivraLogger::LogError("SaveToClient :: dataObjects is empty; nothing is cleared or written");
            return TivraConstants::Fail;
        }
        for (const auto& [key, item] : *dataObjects) {
            if (!item) {
                TivraLogger::LogError("SaveToClient :: the item " + key +
                                      " is null; nothing is cleared or written");
                return TivraConstants::Fail;
            }
            // Looks up the item's ConverterKey, not the map's key, because an item key may carry
            // an index after the kind's name.
            if (!FindKind(item->ConverterKey)) {
                TivraLogger::LogError("SaveToClient :: no data kind is registered under " +
                                      item->ConverterKey + " (item " + key +
                                      "); nothing is cleared or written");
                return TivraConstants::Fail;
            }
        }
        ClearDataBeforeSaveToClient(dataObjects.get());
        // The lookup can be used without a null test only because the loop above found a kind for
        // each item. Keep that check if this loop changes.
        for (const auto& [key, item] : *dataObjects) FindKind(item->ConverterKey)->SaveToClient(item);
        return TivraConstants::Success;
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
        return TivraConstants::Fail;
    }
}

// One slot only: a later call overwrites the text kept earlier. Failures are swallowed here,
// because keeping the copy must not disturb the caller, which is already reporting a failed load.
void MirraneHelper::SetAside(const std::string& raw) {
    try {
        engine::PlayerPrefs::SetString(CorruptServerDataKey, raw);
        engine::PlayerPrefs::Save();
        TivraLogger::LogError(std::string("Mirrane :: the server's data does not load; it is kept under ") +
                              CorruptServerDataKey + " and the device's data is left as it is");
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
    }
}

bool MirraneHelper::SaveExternalDataToClient(const std::optional<WireMap>& requestedData) {
    try {
        if (!requestedData) return false;
        auto items = DeserializeWithDataObjects(requestedData);
        // Only a map that fails to load is set aside. One that loads but is refused by
        // SaveToClient, such as a map with foreign entries only, just returns false.
        if (!items) {
            SetAside(WireText(requestedData));
            return false;
        }
        return SaveToClient(items) == TivraConstants::Success;
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
        return false;
    }
}

// Sync.

bool MirraneHelper::CheckDataSyncAllowed() {
    if (IsAllowedDataSync()) return true;
    TivraLogger::Log("MirraneHelper :: if you want sync, you'll need a social login");
    S().onCompleteDataSync.Raise(SyncResult::NotAllowed, ResolveDataConflictResult::None);
    return false;
}

// The two login entries differ only in their log texts; what they do is the same SyncEntry.
engine::Task<SyncResult> MirraneHelper::SyncWithInitLoginResult(LoginResult result, LoginBridge::TYPE type) {
    return SyncEntry(result, type, "Mirrane :: SyncWithInitLoginResult : invoke callback with",
                     "Mirrane :: SyncWithInitLoginResult end ?");
}

engine::Task<SyncResult> MirraneHelper::SyncWithSocialLoginResult(LoginResult result,
                                                                  LoginBridge::TYPE type) {
    return SyncEntry(result, type, "Mirrane ::SyncWithSocialLoginResult",
                     "Mirrane :: SyncWithSocialLoginResult end ?");
}

// The texts are taken by value because the coroutine may outlive the caller's temporaries;
// references would dangle after the first suspension. Once sync is allowed, a failure on the way
// becomes a Fail pair and is still published, so listeners waiting for completion are not left
// hanging.
engine::Task<SyncResult> MirraneHelper::SyncEntry(LoginResult result, LoginBridge::TYPE type,
                                                  std::string logPrefix, std::string endLine) {
    bool allowed = false;
    try {
        allowed = CheckDataSyncAllowed();
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
        co_return SyncResult::Fail;
    }
    if (!allowed) co_return SyncResult::NotAllowed;
    SyncPair pair = FailResult();
    try {
        engine::Task<SyncPair> processing = ProcessLoginResult(
            result, type, logPrefix,
            std::string("MirraneHelper :: Login callback result is .. ") + VarnokHelper::ResultName(result));
        pair = co_await processing;
        TivraLogger::Log(endLine);
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
        pair = FailResult();
    }
    // Guarded apart from the sync itself: a throw while publishing makes the returned result Fail,
    // even if the data was exchanged successfully.
    try {
        ProcessSyncResults(pair.first, pair.second);
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
        co_return SyncResult::Fail;
    }
    co_return pair.first;
}

engine::Task<SyncPair> MirraneHelper::ProcessLoginResult(LoginResult result, LoginBridge::TYPE type,
                                                         std::string logPrefix,
                                                         std::string failureLogMessage) {
    // No exchange here: resolving the duplicate login has already synced the data, so only the
    // choice made then is reported.
    if (result == LoginResult::SuccessWithResolveDuplicateLogin)
        co_return ProcessResolveDuplicateLoginResult();
    if (result != LoginResult::Success) {
        TivraLogger::Log(failureLogMessage);
        co_return FailResult();
    }
    engine::Task<SyncPair> syncing = ProcessSuccessfulLogin();
    SyncPair pair = co_await syncing;
    TivraLogger::Log(logPrefix + " : " + SyncResultName(pair.first) + ", " + LoginBridge::TypeName(type));
    co_return pair;
}

SyncPair MirraneHelper::ProcessResolveDuplicateLoginResult() {
    TivraLogger::Log(
        "MirraneHelper :: Login callback result is SuccessWithResolveDuplicateLogin. already synced when "
        "resolve "
        "duplicate login");
    // Error stands unless a choice was recorded, yet the pair still says Success, since the login
    // itself went through.
    ResolveDataConflictResult choice = ResolveDataConflictResult::Error;
    switch (S().tempResolveDuplicateLoginResult) {
        case ResolveDuplicateLoginResult::SelectClient:
            choice = ResolveDataConflictResult::SelectClient;
            break;
        case ResolveDuplicateLoginResult::SelectServer:
            choice = ResolveDataConflictResult::SelectServer;
            break;
        case ResolveDuplicateLoginResult::Error:
            break;
    }
    // Consumes the choice. If SelectServer was recorded, this call reports it, and a second call
    // without a new record reports Error instead of repeating it.
    S().tempResolveDuplicateLoginResult = ResolveDuplicateLoginResult::Error;
    return {SyncResult::Success, choice};
}

engine::Task<SyncPair> MirraneHelper::ProcessSuccessfulLogin() {
    // A lock someone else holds is theirs to release.
    struct TakenLock {
        bool taken = false;
        // Unlocking in a destructor covers the exception path as well, so a failed sync does not
        // leave the screen locked by this function.
        ~TakenLock() {
            if (taken) Navlor::ScreenLock::Unlock();
        }
    } lock;
    if (!Navlor::ScreenLock::IsLock()) {
        Navlor::ScreenLock::Lock();
        lock.taken = true;
    }
    engine::Task<SyncPair> syncing = Sync();
    SyncPair pair = co_await syncing;
    TivraLogger::Log("Mirrane :: Sync end ?");
    co_return pair;
}

void MirraneHelper::ProcessSyncResults(SyncResult syncResult, ResolveDataConflictResult resolveResult) {
    // Set before the events, so a handler that asks IsSyncInitialized already gets true. It means
    // that a sync attempt has finished, not that it succeeded: Fail sets it too.
    S().isSyncInitialized = true;
    if (syncResult == SyncResult::Success) {
        SetUseAlwaysSync(true);
        // Success is announced before completion; handlers of the general event can count on the
        // success handlers having been called first.
        S().onSuccessDataSync.Raise();
    }
    S().onCompleteDataSync.Raise(syncResult, resolveResult);
}

engine::Task<SyncPair> MirraneHelper::Sync() {
    TivraLogger::Log("MirraneHelper :: Sync");
    // Readiness is awaited before the exchange lock is taken, so a slow start does not keep other
    // exchanges out for the length of the wait.
    engine::Task<bool> waiting = WaitUntilReadyToSync();
    bool ready = co_await waiting;
    if (!ready) {
        TivraLogger::Log("MirraneHelper :: Sync Fail. IsReady is false");
        co_return FailResult();
    }
    engine::Task<void> acquiring = ExchangeLock::Acquire();
    co_await acquiring;
    // Created only after Acquire has completed, and kept to the end of the coroutine so that the
    // comparison and the step it leads to form one exchange.
    ExchangeLock::Held held;
    SyncPair outcome = FailResult();
    try {
        engine::Task<std::optional<LoadDataIfNotEqualResult>> loading =
            LoadDataIfNotEqual(VarnokHelper::UserId(), VarnokHelper::AccessToken(), LastUpdatedAt());
        std::optional<LoadDataIfNotEqualResult> answer = co_await loading;
        if (!answer) co_return FailResult();
        // A copy of its own, because the answer is moved into the conflict handler below.
        const std::string result = answer->result.value_or("");
        TivraLogger::Log("MirraneHelper :: LoadDataIfNotEqual. result : " + result +
                         " / reason : " + answer->reason.value_or(""));
        TivraLogger::Log("local saved LastUpdatedAt : " + LastUpdatedAt());
        if (result == Constants::Success) {
            engine::Task<SyncPair> handling = HandleSyncConflictAsync(std::move(*answer));
            outcome = co_await handling;
        } else if (result == Constants::FirstSync) {
            // The first argument keeps the readiness wait; the second tells ReplaceStep not to
            // acquire the exchange lock, which this coroutine still holds.
            engine::Task<bool> replacing = ReplaceStep(false, false);
            bool replaced = co_await replacing;
            outcome = replaced ? SuccessResult() : FailResult();
        } else if (result == Constants::Failure) {
            outcome = FailResult();
        } else {
            // A word this code does not know ends as Fail and changes nothing on the device or the
            // server.
            Assertion::Check(false, "not supported sync result : " + result);
            outcome = FailResult();
        }
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
        outcome = FailResult();
    }
    co_return outcome;
}

// Not a coroutine: the checks and the count run at once, and a failure there returns a completed
// task with no answer, which Sync turns into Fail. The catch sees only what is thrown before the
// task is returned; later errors surface at the await in Sync.
engine::Task<std::optional<LoadDataIfNotEqualResult>> MirraneHelper::LoadDataIfNotEqual(
    std::optional<std::string> serverUserId, std::optional<std::string> serverAccessToken,
    std::optional<std::string> lastUpdatedAt) {
    using Answer = std::optional<LoadDataIfNotEqualResult>;
    try {
        Assertion::Check(!Empty(serverAccessToken),
                         "MirraneHelper.LoadDataIfNotEqual sessionKey is null or empty");
        Assertion::Check(!Empty(lastUpdatedAt),
                         "MirraneHelper.LoadDataIfNotEqual lastUpdatedAt is null or empty");
        const std::int32_t keyCounts = GetAllDataKeyCounts();
        // A count that failed would tell the server a number of items nobody holds.
        if (keyCounts == TivraConstants::Fail) {
            TivraLogger::LogError(
                "MirraneHelper.LoadDataIfNotEqual : a data kind failed to count its items; nothing is sent");
            return engine::Task<Answer>::FromResult(Answer());
        }
        LoadDataIfNotEqualParam param{DeviceId(), lastUpdatedAt, keyCounts};
        TivraLogger::Log(
            fmt::format("------ Mirrane :: LoadDataIfNotEqualParam : deviceId : {0} / lastUpdatedAt : {1} / "
                        "keyCounts : {2}",
                        param.deviceId.value_or(""), param.lastUpdatedAt.value_or(""), param.keyCounts));
        return Backend::LoadDataIfNotEqual(std::move(serverUserId), std::move(serverAccessToken),
                                           std::move(param));
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
        return engine::Task<Answer>::FromResult(Answer());
    }
}

// The entry for callers that do not hold the exchange lock; Sync goes to ReplaceStep directly
// because it does.
engine::Task<bool> MirraneHelper::ReplaceDataIfNotEqual(bool ignoreReadyToSync) {
    return ReplaceStep(ignoreReadyToSync, true);
}

engine::Task<bool> MirraneHelper::ReplaceStep(bool ignoreReadyToSync, bool takeLock) {
    TivraLogger::Log("MirraneHelper :: ReplaceDataIfNotEqual");
    if (!ignoreReadyToSync) {
        engine::Task<bool> waiting = WaitUntilReadyToSync();
        bool ready = co_await waiting;
        if (!ready) {
            TivraLogger::Log("MirraneHelper :: ReplaceDataIfNotEqual Fail. IsReady is false");
            co_return false;
        }
    }
    // Empty when the caller already holds the lock. Declared at function level so that a lock
    // taken here lasts until the answer has been handled and the stamp saved.
    std::optional<ExchangeLock::Held> held;
    if (takeLock) {
        engine::Task<void> acquiring = ExchangeLock::Acquire();
        co_await acquiring;
        held.emplace();
    }
    bool replaced = false;
    try {
        // Collected after both waits, so that what is sent is the data as it stands now and not as
        // it was before a long wait.
        std::optional<WireMap> clientData = SerializeAllClientData();
        // Sent without it, the request would replace the server's copy with nothing.
        if (!clientData) {
            TivraLogger::LogError(
                "MirraneHelper :: ReplaceDataIfNotEqual : the device's data does not collect; nothing is "
                "sent");
            co_return false;
        }
        ReplaceDataIfNotEqualParam param{DeviceId(), LastUpdatedAt(), std::move(clientData)};
        engine::Task<std::optional<ReplaceDataIfNotEqualResult>> replacing =
            Backend::ReplaceDataIfNotEqual(VarnokHelper::AccessToken(), std::move(param));
        std::optional<ReplaceDataIfNotEqualResult> answer = co_await replacing;
        if (!answer) {
            Assertion::Check(false, "MirraneHelper.ReplaceDataIfNotEqual replaceDataResult is null");
            co_return false;
        }
        const std::string result = answer->result.value_or("");
        const std::string reason = answer->reason.value_or("");
        TivraLogger::Log("MirraneHelper :: ReplaceDataIfNotEqual : replace response : " + result + " / " +
                         reason);
        if (result == Constants::Success) {
            // The saved stamp follows the server's copy and so moves only when the server accepted
            // the data; "no need" below also counts as done but leaves the stamp alone.
            SetLastUpdatedAt(answer->lastUpdatedAt.value_or(""));
            replaced = true;
        } else if (result == Constants::NoNeedForDataSync) {
            TivraLogger::Log("MirraneHelper :: " + result + " , " + reason);
            replaced = true;
        }
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
        replaced = false;
    }
    co_return replaced;
}

// Like LoadDataIfNotEqual, gives a completed task with no answer when the request cannot even be
// started.
engine::Task<std::optional<UpdateDeviceIdResult>> MirraneHelper::UpdateDeviceId() {
    using Answer = std::optional<UpdateDeviceIdResult>;
    try {
        return Backend::UpdateDeviceId(VarnokHelper::AccessToken(), UpdateDeviceIdParam{DeviceId()});
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
        return engine::Task<Answer>::FromResult(Answer());
    }
}

engine::Task<bool> MirraneHelper::WaitUntilReadyToSync() {
    TivraLogger::Log("Mirrane :: WaitUntilReadyToSync");
    // The test is passed as a callable so that it can be asked afresh instead of being fixed at
    // the start. Sync and ReplaceStep both take a false result as not ready and stop before
    // sending.
    return WaitRounds(
        [] { return IsReadyToSync(); },
        {"Mirrane :: WaitUntilReadyToSync : wait complete", "Mirrane :: WaitUntilReadyToSync : wait ..",
         "--------------------- Mirrane :: WaitUnitlReadyToSync : timeout !!"});
}

// Clears the in-memory state and the exchange lock, but not PlayerPrefs: the device id, the stamp
// and the always-sync flag carry over unless a test clears them itself.
void MirraneHelper::ResetForTests() {
    State& s = S();
    s.dataConverters.clear();
    s.dataConflictResolver.reset();
    s.tempResolveDuplicateLoginResult = ResolveDuplicateLoginResult::Error;
    s.target.reset();
    s.tempServerDataObjects.reset();
    s.tempServerLastUpdatedAt.reset();
    s.resolvedSubscription.reset();
    s.isSyncInitialized = false;
    s.onSuccessDataSync.Clear();
    s.onFailUploadData.Clear();
    s.onCompleteDataSync.Clear();
    ExchangeLock::ResetForTests();
}

}  // namespace TivraPlatform::Mirrane
