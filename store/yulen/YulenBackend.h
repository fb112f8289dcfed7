#pragma once
// The gift inbox service's client: its section ("yulen" of the back-end environment
// configuration: root address and time-out, read once at the first request), and the three
// POSTs with the account's header set. Every failure gives none; nothing is retried.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backend/config/Environment.h"
#include "foundation/storage/JsonMapping.h"
#include "store/YulenHelper.h"

namespace Store::Yulen {

struct YulenConfig {
    std::optional<std::string> url;
    std::int32_t timeOutSec = 15;
    TIVRA_JSON_FIELDS(YulenConfig, url, timeOutSec)

    // The section in force (loading it when none is held).
    static std::optional<YulenConfig> Config();
    // 15 without a section.
    static std::int32_t TimeOutSec();
    static void OnChangeTargetEnvironment(::Backend::Environment environment);
    // Follows the environment's changes from the after-assemblies-load phase on.
    static void AfterAssembliesLoaded();
    static void ResetForTests();
};

struct ReceiveItemsParam {
    std::string itemId;
    TIVRA_JSON_FIELDS(ReceiveItemsParam, itemId)
};
struct ReceiveMultipleItemsParam {
    std::vector<std::string> itemIds;
    TIVRA_JSON_FIELDS(ReceiveMultipleItemsParam, itemIds)
};
struct LoadItemsResult {
    std::optional<std::string> result;
    std::optional<std::string> reason;
    std::optional<std::vector<ItemInfo>> items;
    TIVRA_JSON_FIELDS(LoadItemsResult, result, reason, items)
};
struct ReceiveItemsResult {
    std::optional<std::string> result;
    std::optional<std::string> reason;
    TIVRA_JSON_FIELDS(ReceiveItemsResult, result, reason)
};
using ReceiveMultipleItemsResult = ReceiveItemsResult;

class Backend {
  public:
    static engine::Task<std::optional<LoadItemsResult>> LoadItems(std::optional<std::string> accessToken);
    static engine::Task<std::optional<ReceiveItemsResult>> ReceiveItems(std::optional<std::string> accessToken,
                                                                        std::optional<ReceiveItemsParam> param);
    static engine::Task<std::optional<ReceiveMultipleItemsResult>> ReceiveMultipleItems(
        std::optional<std::string> accessToken, std::optional<ReceiveMultipleItemsParam> param);

    // A claim's answer counts as taken only when it is a record whose result is neither empty
    // nor "failure".
    static bool Accepted(const std::optional<ReceiveItemsResult>& answer);
    static void ResetForTests();
};

}  // namespace Store::Yulen
