// The sync engine's item upload: a few items sent on the game's request, and mirrored at
// once to the outside facade's upload event. The sending waits its turn in the exchange
// lock, so answers arrive in the order the server issued their stamps and an older stamp
// never overwrites a newer one.
#include <fmt/format.h>

#include <exception>

#include "backend/mirrane/ExchangeLock.h"
#include "backend/mirrane/MirraneBackend.h"
#include "backend/mirrane/MirraneExtern.h"
#include "backend/mirrane/MirraneState.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/tasks/AwaitableGuard.h"

namespace TivraPlatform::Mirrane {
namespace {

using namespace detail;
using ::Backend::VarnokHelper;
using TivraModule::Assertion;
using TivraModule::GuardAsync;
using TivraModule::GuardStyle;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

const char* Flag(bool value) {
    return value ? "True" : "False";
}

// The item of one requested element; throws (the caller's guard logs it) when the kind is
// unknown or gives nothing, so a request never goes out with part of what was asked.
DataObjectPtr LoadRequested(const UploadClientDataParam& param) {
    // The lookup uses find, not operator[], because operator[] would add an empty kind to the
    // shared table for an unknown key.
    auto& kinds = S().dataConverters;
    auto found = kinds.find(param.dataConverterKey);
    if (found == kinds.end())
        throw TivraModule::InvalidOperationException("The given key '" + param.dataConverterKey +
                                                     "' was not present in the dictionary.");
    Assertion::Check(found->second != nullptr,
                     "MirraneHelper.UploadClientDataInternal dataConverter is null");
    // The null case is tested again after the check, so the call below never runs on a null
    // converter even where the check itself returns.
    if (!found->second)
        throw TivraModule::NullReferenceException("Object reference not set to an instance of an object.");
    DataObjectPtr item = found->second->LoadFromClientWithSetAdditionalInfo(param.index);
    Assertion::Check(item != nullptr, "MirraneHelper.UploadClientDataInternal dataObject is null");
    if (!item)
        throw TivraModule::NullReferenceException("Object reference not set to an instance of an object.");
    return item;
}

// Refuses a second item with the same key instead of replacing the first. The test is on the
// item's own Key, so two different requests clash when their items share one. emplace leaves the
// map unchanged in that case.
void AddOnce(WireMap& maps, const DataObjectPtr& item) {
    if (!maps.emplace(item->Key, item->ToJsonStr()))
        throw TivraModule::ArgumentException(
            "An item with the same key has already been added. Key: " + item->Key, "key");
}

}  // namespace

// Starts the sending without waiting for it, then raises the outside event. Success here therefore
// means only that both steps were begun; whether the server accepted the item shows up later,
// through the stored stamp or the failure event.
engine::Task<std::int32_t> MirraneHelper::UploadClientData(std::string dataConverterKey, std::int32_t index) {
    return GuardAsync(GuardStyle::Game, "UploadClientData", TivraConstants::Fail,
                      [dataConverterKey, index]() -> engine::Task<std::int32_t> {
                          Assertion::Check(
                              !dataConverterKey.empty(),
                              "MirraneHelper.UploadClientData dataConverterKey is null or empty");
                          engine::Forget(UploadClientDataInternal(dataConverterKey, index));
                          // The list is handed over by address and lives only in this coroutine,
                          // which is enough because InvokeUploadClientData is not a coroutine and
                          // has finished with it on return.
                          const std::vector<UploadClientDataParam> one{{dataConverterKey, index}};
                          InvokeUploadClientData(&one);
                          co_return TivraConstants::Success;
                      });
}

engine::Task<std::int32_t> MirraneHelper::UploadClientData(std::optional<UploadClientDataParam> param) {
    return GuardAsync(GuardStyle::Game, "UploadClientData", TivraConstants::Fail,
                      [param]() -> engine::Task<std::int32_t> {
                          Assertion::Check(param.has_value(), "MirraneHelper.UploadClientData param is null");
                          // Tested before anything is started, so a missing param neither sends an
                          // item nor raises the outside event.
                          if (!param)
                              throw TivraModule::NullReferenceException(
                                  "Object reference not set to an instance of an object.");
                          engine::Forget(UploadClientDataInternal(param->dataConverterKey, param->index));
                          const std::vector<UploadClientDataParam> one{*param};
                          InvokeUploadClientData(&one);
                          co_return TivraConstants::Success;
                      });
}

engine::Task<std::int32_t> MirraneHelper::UploadClientDatas(
    std::optional<std::vector<UploadClientDataParam>> paramArr) {
    return GuardAsync(GuardStyle::Game, "UploadClientDatas", TivraConstants::Fail,
                      [paramArr]() -> engine::Task<std::int32_t> {
                          Assertion::Check(paramArr.has_value(),
                                           "MirraneHelper.UploadClientData paramArr is null");
                          // The list is copied into the sending task, which may still be waiting
                          // for its turn after this coroutine has ended. The next line can
                          // therefore point at the captured list without the two sharing it.
                          engine::Forget(UploadClientDatasInternal(paramArr));
                          InvokeUploadClientData(paramArr ? &*paramArr : nullptr);
                          co_return TivraConstants::Success;
                      });
}

// Builds the outside event's map with its own read of the items, independent of what SendUpload
// later reads for the server. It is more lenient than LoadRequested: an unknown kind or a missing
// item is skipped instead of ending the whole request. Of three elements with one unknown kind,
// the event carries the other two. A repeated item key still throws through AddOnce.
std::int32_t MirraneHelper::InvokeUploadClientData(const std::vector<UploadClientDataParam>* paramArr) {
    if (!paramArr) return TivraConstants::Fail;
    WireMap maps;
    for (const UploadClientDataParam& param : *paramArr) {
        std::shared_ptr<DataConverterBase> kind = FindKind(param.dataConverterKey);
        if (!kind) continue;
        DataObjectPtr item = kind->LoadFromClientWithSetAdditionalInfo(param.index);
        if (!item) continue;
        AddOnce(maps, item);
    }
    // The event does not depend on the sync being ready or on the server's answer. It is raised
    // even when every element was skipped, so listeners can receive an empty map.
    auto& uploaded = Extern::MirraneExtern::OnUploadClientData();
    if (!uploaded.Empty()) uploaded.Raise(maps);
    return TivraConstants::Success;
}

// Wraps the one item as a list of one, so single and multiple uploads share the lock, the loading
// and the answer handling in SendUpload. The guard is needed here because the public method does
// not await this task and cannot see its exceptions.
engine::Task<std::int32_t> MirraneHelper::UploadClientDataInternal(std::string dataConverterKey,
                                                                   std::int32_t index) {
    return GuardAsync(GuardStyle::Game, "UploadClientDataInternal", TivraConstants::Fail,
                      [dataConverterKey, index]() -> engine::Task<std::int32_t> {
                          Assertion::Check(
                              !dataConverterKey.empty(),
                              "MirraneHelper.UploadClientDataInternal dataConverterKey is null or "
                              "empty");
                          TivraLogger::Log("MirraneHelper :: UploadClientDataInternal");
                          engine::Task<std::int32_t> sending =
                              SendUpload({{dataConverterKey, index}}, "UploadClientDataInternal");
                          std::int32_t sent = co_await sending;
                          co_return sent;
                      });
}

engine::Task<std::int32_t> MirraneHelper::UploadClientDatasInternal(
    std::optional<std::vector<UploadClientDataParam>> paramArr) {
    return GuardAsync(
        GuardStyle::Game, "UploadClientDatasInternal", TivraConstants::Fail,
        [paramArr]() -> engine::Task<std::int32_t> {
            Assertion::Check(paramArr.has_value(), "MirraneHelper.UploadClientDataInternal paramArr is null");
            TivraLogger::Log("MirraneHelper :: UploadClientDatasInternal");
            // Must come before the dereference in the SendUpload call. An empty list is not
            // refused here: it passes on and would be sent as an empty map.
            if (!paramArr)
                throw TivraModule::NullReferenceException(
                    "Object reference not set to an instance of an object.");
            engine::Task<std::int32_t> sending = SendUpload(*paramArr, "UploadClientDatasInternal");
            std::int32_t sent = co_await sending;
            co_return sent;
        });
}

// Runs in a fixed order: the readiness tests, the wait for the lock, reading the items, the
// request, and the handling of its answer. Exceptions from loading are not caught here but go to
// the guard of the internal method that awaits this.
engine::Task<std::int32_t> MirraneHelper::SendUpload(std::vector<UploadClientDataParam> paramArr,
                                                     std::string caller) {
    // Tested before the lock is requested, so an upload that cannot go out never queues behind
    // others. The log line gives both flags, which tells the two causes apart.
    if (!IsSyncInitialized() || !IsReadyToSync()) {
        TivraLogger::Log(fmt::format("MirraneHelper :: {0} : not ready : {1} / {2}", caller,
                                     Flag(IsSyncInitialized()), Flag(IsReadyToSync())));
        co_return TivraConstants::Fail;
    }
    if (!IsAllowedDataSync()) {
        TivraLogger::Log("MirraneHelper :: if you want sync, you'll need a social login");
        co_return TivraConstants::Fail;
    }
    // The items are read once it is this upload's turn, so what goes out is what the device
    // holds when the server takes it.
    engine::Task<void> acquiring = ExchangeLock::Acquire();
    co_await acquiring;
    // Declared only after the wait has finished, and in scope to the end of the coroutine. That
    // covers the request and HandleUpdateDataResponse as well, so this upload's stamp is stored
    // before the next one proceeds. Narrowing the scope to the request alone would break that
    // order.
    ExchangeLock::Held held;
    // The map is created empty here, not left as nothing, because the loop below dereferences
    // param.maps without a test.
    UpdateDataParam param{DeviceId(), WireMap{}};
    for (const UploadClientDataParam& element : paramArr) {
        TivraLogger::Log(fmt::format("MirraneHelper :: converter_key : {0} / idx : {1}",
                                     element.dataConverterKey, element.index));
        DataObjectPtr item = LoadRequested(element);
        // The caller text also selects this log line, so only single uploads write out the item's
        // JSON. Changing the name passed by UploadClientDataInternal would silently turn it off.
        if (caller == "UploadClientDataInternal")
            TivraLogger::Log("MirraneHelper :: data json str ? : " + item->ToJsonStr());
        AddOnce(*param.maps, item);
    }
    // param is moved into the request and must not be read after this point.
    engine::Task<std::optional<UpdateDataResult>> updating =
        Backend::UpdateData(VarnokHelper::AccessToken(), std::move(param));
    std::optional<UpdateDataResult> answer = co_await updating;
    co_return HandleUpdateDataResponse(answer, caller);
}

// Returns Success for any answer that arrived, even a refusal; Fail stands only for no answer at
// all. For result "failure" with reason "Invalid input", listeners get NeedUpdateClient while the
// return value is still Success.
std::int32_t MirraneHelper::HandleUpdateDataResponse(const std::optional<UpdateDataResult>& result,
                                                     const std::string& caller) {
    if (!result) {
        TivraLogger::LogWarning("MirraneHelper.UploadClientDataInternal result is null");
        return TivraConstants::Fail;
    }
    const std::string word = result->result.value_or("");
    TivraLogger::Log("MirraneHelper :: " + caller + " : UpdateData response : " + word + " / " +
                     result->reason.value_or(""));
    // Only an accepted upload changes the stored stamp, so a refused one leaves the earlier stamp
    // in place. An accepted answer without a stamp stores an empty text. Any other word is logged
    // and has no further effect.
    if (word == Constants::Success) {
        SetLastUpdatedAt(result->lastUpdatedAt.value_or(""));
    } else if (word == Constants::Failure) {
        UploadFailReason reason = Constants::ReasonStrToUploadFailReason(result->reason);
        if (!S().onFailUploadData.Empty()) S().onFailUploadData.Raise(reason);
    }
    return TivraConstants::Success;
}

}  // namespace TivraPlatform::Mirrane
