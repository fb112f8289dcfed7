#pragma once
// The cross-app profile service's records, written in field order with null for nothing;
// absent members of an answer keep their defaults. Dates travel in the round-trip form
// "yyyy-MM-ddTHH:mm:ss.fffffffZ" and are read by hand: any other text fails the record.
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/storage/JsonMapping.h"

namespace TivraPlatform::Quibel {

// A UTC date and time to the seventh decimal of a second; the default is the first moment
// of year 1, what the service writes for a date never set.
struct QuibelDate {
    std::int32_t year = 1;
    std::int32_t month = 1;
    std::int32_t day = 1;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t second = 0;
    std::int32_t ticks = 0;  // tenths of a microsecond, 0..9999999

    std::string ToString() const;
    // None unless the text is exactly the round-trip form of a real date.
    static std::optional<QuibelDate> Parse(std::string_view text);
    bool operator==(const QuibelDate&) const = default;
};

void to_json(nlohmann::ordered_json& json, const QuibelDate& value);
// Throws the library's type_error for anything but a text of the round-trip form.
void from_json(const nlohmann::ordered_json& json, QuibelDate& value);

// One account's profile record of one app.
struct QuibelData {
    std::optional<std::string> userId;
    std::optional<std::string> repoId;
    bool isRich = false;
    std::int32_t purchaseCount = 0;
    float purchaseSum = 0.0f;
    std::optional<std::string> lastPurchaseItem;
    // Free-form data: an object of any JSON values, or nothing.
    std::optional<nlohmann::ordered_json> dataMap;
    QuibelDate createdAt;
    QuibelDate updatedAt;
    QuibelDate lastPurchaseAt;
    TIVRA_JSON_FIELDS(QuibelData, userId, repoId, isRich, purchaseCount, purchaseSum, lastPurchaseItem,
                      dataMap, createdAt, updatedAt, lastPurchaseAt)
};

// The service's totals for a social id (among them "purchaseCount").
using GlobalData = std::map<std::string, float>;

struct CreateRequest {
    std::optional<std::string> repoId;
    TIVRA_JSON_FIELDS(CreateRequest, repoId)
};
struct CreateResponse {
    std::optional<std::string> result;
    std::optional<std::string> reason;
    std::optional<QuibelData> user;
    TIVRA_JSON_FIELDS(CreateResponse, result, reason, user)
};
struct ReadRequest {
    std::optional<std::string> repoId;
    std::optional<std::string> socialId;
    TIVRA_JSON_FIELDS(ReadRequest, repoId, socialId)
};
struct ReadResponse {
    std::optional<std::string> result;
    std::optional<std::string> reason;
    std::optional<std::vector<QuibelData>> user;
    TIVRA_JSON_FIELDS(ReadResponse, result, reason, user)
};
struct ReadAllRequest {
    std::optional<std::string> socialId;
    TIVRA_JSON_FIELDS(ReadAllRequest, socialId)
};
struct ReadAllResponse {
    std::optional<std::string> result;
    std::optional<std::string> reason;
    std::optional<GlobalData> response;
    TIVRA_JSON_FIELDS(ReadAllResponse, result, reason, response)
};
struct ReplaceRequest {
    std::optional<std::string> repoId;
    std::optional<QuibelData> newData;
    TIVRA_JSON_FIELDS(ReplaceRequest, repoId, newData)
};
struct ReplaceResponse {
    std::optional<std::string> result;
    std::optional<std::string> reason;
    std::optional<QuibelData> user;
    TIVRA_JSON_FIELDS(ReplaceResponse, result, reason, user)
};
struct UpdatePurchaseRequest {
    std::optional<std::string> repoId;
    std::optional<std::string> purchaseItem;
    // The price as the store's catalogue writes it.
    std::optional<std::string> purchaseSum;
    TIVRA_JSON_FIELDS(UpdatePurchaseRequest, repoId, purchaseItem, purchaseSum)
};
struct UpdatePurchaseResponse {
    std::optional<std::string> result;
    std::optional<std::string> reason;
    std::optional<QuibelData> user;
    TIVRA_JSON_FIELDS(UpdatePurchaseResponse, result, reason, user)
};
struct UpdateSocialRequest {
    std::optional<std::string> repoId;
    std::optional<std::string> socialId;
    TIVRA_JSON_FIELDS(UpdateSocialRequest, repoId, socialId)
};
struct UpdateSocialResponse {
    std::optional<std::string> result;
    std::optional<std::string> reason;
    std::optional<QuibelData> user;
    TIVRA_JSON_FIELDS(UpdateSocialResponse, result, reason, user)
};

inline constexpr const char* SuccessWord = "success";

}  // namespace TivraPlatform::Quibel
