#include "backend/mirrane/MirraneRecords.h"

namespace TivraPlatform::Mirrane {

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
