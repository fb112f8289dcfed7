#pragma once
// The cloud-save service's request and answer records, written in field order with null
// for nothing; absent members of an answer keep their defaults. Item maps keep the order
// their entries were added in, which is the order they go on the wire.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "backend/mirrane/OrderedMap.h"
#include "foundation/storage/JsonMapping.h"

namespace TivraPlatform::Mirrane {

// Item key to the item's JSON text.
using WireMap = OrderedMap<std::string>;

}  // namespace TivraPlatform::Mirrane

// An object of texts, in its members' order.
template <>
struct nlohmann::adl_serializer<TivraPlatform::Mirrane::WireMap> {
    template <typename Json>
    static void to_json(Json& json, const TivraPlatform::Mirrane::WireMap& map) {
        json = Json::object();
        for (const auto& [key, value] : map) json[key] = value;
    }
    template <typename Json>
    static void from_json(const Json& json, TivraPlatform::Mirrane::WireMap& map) {
        TivraModule::JsonMapping::RequireObject(json);
        map.clear();
        for (const auto& [key, value] : json.items()) map.emplace(key, value.template get<std::string>());
    }
};

namespace TivraPlatform::Mirrane {

struct LoadDataIfNotEqualParam {
    std::optional<std::string> deviceId;
    std::optional<std::string> lastUpdatedAt;
    std::int32_t keyCounts = 0;
    TIVRA_JSON_FIELDS(LoadDataIfNotEqualParam, deviceId, lastUpdatedAt, keyCounts)
};

struct LoadDataParam {
    std::optional<std::string> deviceId;
    std::optional<std::string> lastUpdatedAt;
    TIVRA_JSON_FIELDS(LoadDataParam, deviceId, lastUpdatedAt)
};

struct ReplaceDataIfNotEqualParam {
    std::optional<std::string> deviceId;
    std::optional<std::string> lastUpdatedAt;
    std::optional<WireMap> clientData;
    TIVRA_JSON_FIELDS(ReplaceDataIfNotEqualParam, deviceId, lastUpdatedAt, clientData)
};

struct UpdateDataParam {
    std::optional<std::string> deviceId;
    std::optional<WireMap> maps;
    TIVRA_JSON_FIELDS(UpdateDataParam, deviceId, maps)
};

struct UpdateDeviceIdParam {
    std::optional<std::string> deviceId;
    TIVRA_JSON_FIELDS(UpdateDeviceIdParam, deviceId)
};

struct LoadDataResult {
    std::optional<std::string> result;
    std::optional<std::string> reason;
    bool isEqual = false;
    std::optional<std::string> lastUpdatedAt;
    std::optional<WireMap> serverData;
    // Not on the wire: the "serverData" member as received when it is not an object of
    // texts (serverData is then nothing), so a damaged server copy can be set aside.
    std::optional<std::string> damagedServerData;

    friend void to_json(nlohmann::ordered_json& json, const LoadDataResult& value);
    friend void from_json(const nlohmann::ordered_json& json, LoadDataResult& value);

    // "result:{0}|reason:{1}|isEqual:{2}|lastUpdatedAt:{3}", the flag as "True" or "False".
    std::string ToString() const;
};

// The same fields.
using LoadDataIfNotEqualResult = LoadDataResult;

struct ReplaceDataIfNotEqualResult {
    std::optional<std::string> result;
    std::optional<std::string> reason;
    std::optional<std::string> lastUpdatedAt;
    TIVRA_JSON_FIELDS(ReplaceDataIfNotEqualResult, result, reason, lastUpdatedAt)

    // "result:" + result + "|reason:" + reason + "|lastUpdatedAt:" + stamp.
    std::string ToString() const;
};

using UpdateDataResult = ReplaceDataIfNotEqualResult;

struct UpdateDeviceIdResult {
    std::optional<std::string> result;
    std::optional<std::string> reason;
    TIVRA_JSON_FIELDS(UpdateDeviceIdResult, result, reason)

    // "result:" + result + "|reason:" + reason.
    std::string ToString() const;
};

enum class UploadFailReason : std::int32_t {
    SessionExpired = 0,
    ServerUpdateFail = 1,
    NeedUpdateClient = 2,
    NeedHelpContact = 3,
    Unknown = 4,
};

class Constants {
  public:
    static constexpr const char* Success = "success";
    static constexpr const char* FirstSync = "firstSync";
    static constexpr const char* Failure = "failure";
    static constexpr const char* NoNeedForDataSync = "No Need for Data Sync";

    // The server's refusals of an upload by exact text; anything else (nothing too) is Unknown.
    static UploadFailReason ReasonStrToUploadFailReason(const std::optional<std::string>& reason);
};

}  // namespace TivraPlatform::Mirrane
