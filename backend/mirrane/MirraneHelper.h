#pragma once
// The cloud-save sync engine: the game's saved data of several kinds (each a registered
// data converter) kept in step with the account's copy on the cloud-save service. It owns
// the device's cloud-save id and the stamp of the last state the server confirmed, decides
// whether syncing is allowed, and runs one sync after a login: load unless equal, upload
// everything on a first sync, hand a real difference to the conflict step. Exchanges with
// the server run one at a time (ExchangeLock). Nothing in this game registers a kind or
// calls a sync; only the start-up hook and the readiness answers run. Main thread.
//
// A real difference (MirraneConflict.cpp) registers the device, compares the two item maps on
// the fields SetTargetKey names and lets the game's resolver choose; a duplicate login of the
// account service goes the same way through DuplicateLoginResolver. Whatever is chosen, the
// stamp is stored only once the chosen items are written. Single items are uploaded on
// request (MirraneUpload.cpp).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backend/VarnokHelper.h"
#include "backend/mirrane/DataConverter.h"
#include "backend/mirrane/MirraneRecords.h"
#include "engine/core/Event.h"
#include "engine/tasks/Task.h"

namespace TivraPlatform::Mirrane {

enum class SyncResult : std::int32_t { Success = 0, Fail = 1, NotAllowed = 2 };
enum class ResolveDataConflictResult : std::int32_t {
    None = 0,
    SelectClient = 1,
    SelectServer = 2,
    Error = 3
};
// The account service's duplicate-login choice as the cloud save keeps it.
enum class ResolveDuplicateLoginResult : std::int32_t { SelectClient = 0, SelectServer = 1, Error = 2 };

using SyncPair = std::pair<SyncResult, ResolveDataConflictResult>;

const char* SyncResultName(SyncResult result);

// The game's chooser between the device's and the server's data (the conflict step). The
// stamps are opaque texts.
class IDataConflictResolver {
  public:
    virtual ~IDataConflictResolver() = default;
    virtual bool IsReadyToResolve() = 0;
    virtual engine::Task<ResolveDataConflictResult> Execute(std::string clientLastUpdatedAt,
                                                            std::shared_ptr<DataObjects> clientData,
                                                            std::string serverLastUpdatedAt,
                                                            std::shared_ptr<DataObjects> serverData) = 0;
};

// Item key to the JSON field names whose equality makes asking the resolver unnecessary.
using TargetKeys = OrderedMap<std::vector<std::string>>;

// One item asked for upload: its kind's key and its index there (-1: the kind's single item).
struct UploadClientDataParam {
    UploadClientDataParam(std::string key, std::int32_t itemIndex)
        : dataConverterKey(std::move(key)), index(itemIndex) {}
    std::string dataConverterKey;
    std::int32_t index = -1;
};

class MirraneHelper {
  public:
    static constexpr const char* DeviceIdKey = "MSH_DEVICE_ID";
    static constexpr const char* LastUpdatedAtKey = "MIRRANE_LAST_UPDATED_AT";
    static constexpr const char* UseAlwaysSyncKey = "MIRRANE_USE_ALWAYS_SYNC";
    // Where a server copy that does not load is set aside (the latest only).
    static constexpr const char* CorruptServerDataKey = "MIRRANE_SERVERDATA.corrupt";
    static constexpr const char* None = "NONE";

    // Start-up (after-assemblies-load): the device id when there is none.
    static void Init();
    static void RegisterStartupHooks();

    // Receivers of the declared kinds and resolver. A null kind, a key already registered and
    // a key other than letters, digits, "_" and "-" are refused (logged); the first stays.
    static void AddDataConverter(std::shared_ptr<DataConverterBase> dataConverter);
    static void SetDataConflictResolver(std::shared_ptr<IDataConflictResolver> resolver);
    static std::shared_ptr<IDataConflictResolver> DataConflictResolver();

    // The fields compared per item; none or an empty map compares the maps whole. Success.
    static std::int32_t SetTargetKey(std::optional<TargetKeys> data);

    // One sync after the account's start-up login or a social login.
    static engine::Task<SyncResult> SyncWithInitLoginResult(::Backend::LoginResult result,
                                                            ::Backend::LoginBridge::TYPE type);
    static engine::Task<SyncResult> SyncWithSocialLoginResult(::Backend::LoginResult result,
                                                              ::Backend::LoginBridge::TYPE type);

    static bool UseAlwaysSync();
    static void SetUseAlwaysSync(bool value);
    static bool IsAllowedDataSync();
    static bool IsReadyToSync();
    static bool IsDataObjectReady();
    static bool IsSyncInitialized();
    static std::string DeviceId();
    static std::string LastUpdatedAt();
    // Logged, stored and saved.
    static void SetLastUpdatedAt(const std::string& value);

    static engine::Event<>& OnSuccessDataSync();
    static engine::Event<UploadFailReason>& OnFailUploadData();
    static engine::Event<SyncResult, ResolveDataConflictResult>& OnCompleteDataSync();

    // Items of every kind as the device holds them now; null on any failure (logged).
    static std::shared_ptr<DataObjects> GetAllClientDataObjects();
    // Their wire map; null on failure.
    static std::optional<WireMap> SerializeAllClientData();
    // Items summed over the kinds; the Fail code when a kind fails (logged).
    static std::int32_t GetAllDataKeyCounts();
    // Items of a wire map: entries of no registered kind are skipped; null for no map, two
    // items of one key, or an entry of a registered kind that does not load (the whole map
    // is refused, so a damaged copy never replaces part of the device's data).
    static std::shared_ptr<DataObjects> DeserializeWithDataObjects(const std::optional<WireMap>& jsonDatas);
    static DataObjectPtr ConvertJsonDataToDataObject(const std::string& dataKey, const std::string& jsonStr);
    // Status code; lets every kind clear ahead of the write.
    static std::int32_t ClearDataBeforeSaveToClient(const DataObjects* serverDataObjects);
    // Checks the whole map first (not empty, every item present and of a registered kind), so
    // nothing is cleared or written unless every item can be; then clears and writes. Fail
    // otherwise.
    static std::int32_t SaveToClient(const std::shared_ptr<DataObjects>& dataObjects);
    // False for no map, a map that does not convert (set aside) or a write that is refused.
    static bool SaveExternalDataToClient(const std::optional<WireMap>& requestedData);

    // Server steps.
    static engine::Task<std::optional<LoadDataIfNotEqualResult>> LoadDataIfNotEqual(
        std::optional<std::string> serverUserId, std::optional<std::string> serverAccessToken,
        std::optional<std::string> lastUpdatedAt);
    static engine::Task<bool> ReplaceDataIfNotEqual(bool ignoreReadyToSync);
    static engine::Task<std::optional<UpdateDeviceIdResult>> UpdateDeviceId();
    static engine::Task<bool> WaitUntilReadyToSync();

    // The choice of the last duplicate-login resolution, read by the next sync entry that
    // reports one (set by the account service's completion event; Error until then).
    static void SetTempResolveDuplicateLoginResult(ResolveDuplicateLoginResult result);

    // Conflict step (MirraneConflict.cpp). Equal: with no field list, the same keys with
    // deeply equal JSON; with one, every listed field of every listed item equal.
    static bool IsEqual(const DataObjects* clientData, const DataObjects* serverData);
    static engine::Task<bool> WaitUntilReadyToResolveConflict();
    // The other account's data against the device's, for the account service's resolver; a
    // choice of the server's data holds its items and stamp until ProcessAfterResolve.
    static bool IsReadyToResolveDuplicateLogin();
    static engine::Task<ResolveDuplicateLoginResult> ResolveDuplicateLogin(
        std::optional<std::string> clientUserId, std::optional<std::string> clientAccessToken,
        std::optional<std::string> serverUserId, std::optional<std::string> serverAccessToken);
    static engine::Task<bool> ProcessAfterResolveDuplicateLogin(ResolveDuplicateLoginResult result);
    // Writes the held items whole and only then stores their stamp; drops both either way.
    // Fail when nothing is held or the write is refused.
    static std::int32_t SaveTempServerDataToClient();
    static bool HasTempServerData();
    static void OnCompleteResolveDuplicateLoginFromVarnok(
        bool isSuccess, ::Backend::ResolveDuplicateLoginResult resolveResult);
    // Makes DuplicateLoginResolver carry out these steps (start-up; again is harmless).
    static void InstallDuplicateLoginSteps();

    // Uploads (MirraneUpload.cpp): each starts the upload without waiting for it, raises the
    // facade's upload event with the items, and yields Success once both are started.
    static engine::Task<std::int32_t> UploadClientData(std::string dataConverterKey, std::int32_t index);
    static engine::Task<std::int32_t> UploadClientData(std::optional<UploadClientDataParam> param);
    static engine::Task<std::int32_t> UploadClientDatas(
        std::optional<std::vector<UploadClientDataParam>> paramArr);

    static void ResetForTests();

  private:
    static engine::Task<SyncResult> SyncEntry(::Backend::LoginResult result,
                                              ::Backend::LoginBridge::TYPE type, std::string logPrefix,
                                              std::string endLine);
    static bool CheckDataSyncAllowed();
    static engine::Task<SyncPair> ProcessLoginResult(::Backend::LoginResult result,
                                                     ::Backend::LoginBridge::TYPE type, std::string logPrefix,
                                                     std::string failureLogMessage);
    static engine::Task<SyncPair> ProcessSuccessfulLogin();
    static engine::Task<SyncPair> Sync();
    static engine::Task<SyncPair> HandleSyncConflictAsync(LoadDataIfNotEqualResult answer);
    static engine::Task<SyncPair> ResolveConflict(LoadDataIfNotEqualResult answer,
                                                  std::shared_ptr<DataObjects> clientData,
                                                  std::shared_ptr<DataObjects> serverData);
    static engine::Task<ResolveDuplicateLoginResult> ResolveDuplicateLoginSteps(
        std::optional<std::string> clientUserId, std::optional<std::string> clientAccessToken,
        std::optional<std::string> serverUserId, std::optional<std::string> serverAccessToken);
    static engine::Task<bool> SelectServerAfterResolve();
    static void DropTempServerData();
    static std::int32_t InvokeUploadClientData(const std::vector<UploadClientDataParam>* paramArr);
    static engine::Task<std::int32_t> UploadClientDataInternal(std::string dataConverterKey,
                                                               std::int32_t index);
    static engine::Task<std::int32_t> UploadClientDatasInternal(
        std::optional<std::vector<UploadClientDataParam>> paramArr);
    static engine::Task<std::int32_t> SendUpload(std::vector<UploadClientDataParam> paramArr,
                                                 std::string caller);
    static std::int32_t HandleUpdateDataResponse(const std::optional<UpdateDataResult>& result,
                                                 const std::string& caller);
    static SyncPair ProcessResolveDuplicateLoginResult();
    static void ProcessSyncResults(SyncResult syncResult, ResolveDataConflictResult resolveResult);
    static engine::Task<bool> ReplaceStep(bool ignoreReadyToSync, bool takeLock);
    static void SetAside(const std::string& raw);
};

}  // namespace TivraPlatform::Mirrane
