/*
 * Converts the load answer to and from JSON, renders the answers as single-line texts, and maps
 * the server's refusal texts to upload failure kinds. Reading an answer tolerates an item map of
 * the wrong shape: the plain fields are read first, and the bad member is then kept as text beside
 * them. In the texts an absent field shows as an empty string, so absent and empty look the same
 * there.
 */
#include "backend/mirrane/MirraneRecords.h"

namespace TivraPlatform::Mirrane {

void to_json(nlohmann::ordered_json& json, const LoadDataResult& value) {
    json = nlohmann::ordered_json::object();
    json["result"] = value.result;
    json["reason"] = value.reason;
    json["isEqual"] = value.isEqual;
    json["lastUpdatedAt"] = value.lastUpdatedAt;
    json["serverData"] = value.serverData;
}

void from_json(const nlohmann::ordered_json& json, LoadDataResult& value) {
    TivraModule::JsonMapping::RequireObject(json);
    TivraModule::JsonMapping::ReadMember(json, "result", value.result);
    TivraModule::JsonMapping::ReadMember(json, "reason", value.reason);
    TivraModule::JsonMapping::ReadMember(json, "isEqual", value.isEqual);
    TivraModule::JsonMapping::ReadMember(json, "lastUpdatedAt", value.lastUpdatedAt);
    // Both are cleared first so that a reused record keeps no items from an earlier answer. After
    // a normal return at most one of the two is set.
    value.serverData.reset();
    value.damagedServerData.reset();
    auto found = json.find("serverData");
    if (found == json.end() || found->is_null()) return;
    // The map reader throws at the first member that is not text. With {"a":"1","b":2} it stops at
    // b, and the whole member goes to damagedServerData, including the readable a.
    try {
        value.serverData = found->get<WireMap>();
    } catch (const nlohmann::ordered_json::exception&) {
        value.serverData.reset();
        value.damagedServerData = TivraModule::JsonMapping::DumpOutsideText(*found);
    }
}

std::string LoadDataResult::ToString() const {
    return "result:" + result.value_or("") + "|reason:" + reason.value_or("") +
           "|isEqual:" + (isEqual ? "True" : "False") + "|lastUpdatedAt:" + lastUpdatedAt.value_or("");
}

std::string ReplaceDataIfNotEqualResult::ToString() const {
    return "result:" + result.value_or("") + "|reason:" + reason.value_or("") +
           "|lastUpdatedAt:" + lastUpdatedAt.value_or("");
}

std::string UpdateDeviceIdResult::ToString() const {
    return "result:" + result.value_or("") + "|reason:" + reason.value_or("");
}

UploadFailReason Constants::ReasonStrToUploadFailReason(const std::optional<std::string>& reason) {
    if (!reason) return UploadFailReason::Unknown;
    if (*reason == "Unauthorized device") return UploadFailReason::SessionExpired;
    // The trailing blank is the server's.
    if (*reason == "Error occured in update server data ") return UploadFailReason::ServerUpdateFail;
    if (*reason == "Invalid input") return UploadFailReason::NeedUpdateClient;
    if (*reason == "Error occured in update data") return UploadFailReason::NeedHelpContact;
    return UploadFailReason::Unknown;
}

}  // namespace TivraPlatform::Mirrane
