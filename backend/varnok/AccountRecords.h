/*
 * CallRestApi writes the Param records out as request bodies and reads the Response records from
 * the answer text. It looks at `result` and `reason` of whatever response type it is given, which
 * is why the responses derive from WendoResponse. A derived record has to list those two inherited
 * fields itself, next to its own.
 */
#pragma once
// The account service's request and response records (JSON members named as the fields,
// in this order) and the answer texts it gives meaning to.
#include <optional>
#include <string>

#include "backend/rest/WendoResponse.h"
#include "foundation/storage/JsonMapping.h"

namespace Backend {

struct ResponseMessages {
    // The body text by which an expired session is recognised.
    static constexpr const char* SessionExpired = "Invalid authentication credentials";
};

struct LoginParam {
    std::optional<std::string> userId;
    std::optional<std::string> password;
    TIVRA_JSON_FIELDS(LoginParam, userId, password)
};

struct GetSocialIdParam {
    std::optional<std::string> socialType;
    std::optional<std::string> socialId;
    TIVRA_JSON_FIELDS(GetSocialIdParam, socialType, socialId)
};

struct LinkSocialIdParam {
    std::optional<std::string> socialType;
    std::optional<std::string> socialId;
    std::optional<std::string> previousId;
    TIVRA_JSON_FIELDS(LinkSocialIdParam, socialType, socialId, previousId)
};

struct UnlinkSocialIdParam {
    std::optional<std::string> socialType;
    std::optional<std::string> socialId;
    TIVRA_JSON_FIELDS(UnlinkSocialIdParam, socialType, socialId)
};

// LoggableBody recognises a body with secrets by the texts "password" and "accessToken", so
// renaming these members means changing its list as well.
struct CreateIdResponse : WendoResponse {
    std::optional<std::string> userId;
    std::optional<std::string> password;
    std::optional<std::string> accessToken;
    TIVRA_JSON_FIELDS(CreateIdResponse, result, reason, userId, password, accessToken)
};

struct LoginResponse : WendoResponse {
    std::optional<std::string> accessToken;
    TIVRA_JSON_FIELDS(LoginResponse, result, reason, accessToken)
};

// Adds no fields, yet stays a type of its own so that the operation has its own typed Result.
struct DeleteIdResponse : WendoResponse {
    TIVRA_JSON_FIELDS(DeleteIdResponse, result, reason)
};

// Carries a password too, so LoggableBody withholds such a body from the error log.
struct GetSocialIdResponse : WendoResponse {
    std::optional<std::string> userId;
    std::optional<std::string> password;
    TIVRA_JSON_FIELDS(GetSocialIdResponse, result, reason, userId, password)
};

struct LinkSocialIdResponse : WendoResponse {
    TIVRA_JSON_FIELDS(LinkSocialIdResponse, result, reason)
};

struct UnlinkSocialIdResponse : WendoResponse {
    TIVRA_JSON_FIELDS(UnlinkSocialIdResponse, result, reason)
};

}  // namespace Backend
