#pragma once
// What the account services share: their answers, reading bodies and forms, the bearer
// check and the time texts. Internal to server/.
#include <chrono>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "server/AccountServices.h"
#include "server/Backend.h"

namespace TivraBackend::Accounts {

using Services = std::shared_ptr<AccountServices>;

inline constexpr const char* InvalidInputText = "Invalid input";

// {"result":"success","reason":""} with the members added.
Answer Success(nlohmann::json members = nlohmann::json::object());
Answer Refusal(std::string result, std::string reason, int status = 200);
// The unreadable-body answer: 400 unless a route asks for 200.
Answer InvalidInput(int status = 400);
Answer SessionExpired(const AccountServices& services);

// The body as a JSON object; none when it is not one (or broke off).
std::optional<nlohmann::json> JsonBody(const Call& call);
// A text member: a missing or null member reads as empty; false when it is another type.
bool ReadText(const nlohmann::json& body, const char* name, std::string& out);
// The body as an URL-encoded form split by hand ("+" a blank); none when it does not read.
std::optional<Wire::Pairs> FormBody(const Call& call);

struct Caller {
    std::string userId;
};
// The account of the "Authorization: Bearer" token when it is live; with needUserId the
// "userId" header must name that account too.
std::optional<Caller> Authenticate(const Call& call, bool needUserId);

// Whether the request's proof header proves the social id (of that type; any type when
// the type is empty). A refused proof is logged with the route, never with the id.
bool ProvesSocialId(const Call& call, const std::string& socialType, const std::string& socialId);

// Inside a writing route's transaction, after the write: refuses it (RouteRefusal, so the
// transaction rolls back) when the account's stored bytes pass the cap.
void CheckStoredBytes(const Call& call, const std::string& userId);

std::int64_t NowMs(const Call& call);
std::int64_t NowMs(Backend& backend);
// "yyyy-MM-ddTHH:mm:ss.fffffffZ" in UTC.
std::string IsoDate(std::chrono::system_clock::time_point at);
// An opaque stamp that differs on every call.
std::string NewStamp(Backend& backend);

const nlohmann::json& Member(const nlohmann::json& seed, const char* name);
std::string SeedText(const nlohmann::json& record, const char* name);

void RegisterAccountRoutes(Backend& backend, const Services& services);
void RegisterCloudSave(Backend& backend, const Services& services);
void RegisterCrossApp(Backend& backend, const Services& services);
void RegisterGiftInbox(Backend& backend, const Services& services);
void RegisterRemoteConfig(Backend& backend, const Services& services);

// Gives a new account its welcome gifts (inside the caller's transaction).
void GrantWelcomeGifts(Backend& backend, const std::string& userId);

}  // namespace TivraBackend::Accounts
