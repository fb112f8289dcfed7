#pragma once
// The account service's client: one awaitable operation per endpoint, each through the
// REST core of the account ("VarnokHelper"), and the reachability probe. The roots and
// the time-out are taken from the "varnok" section at first use and kept for the process.
// Kept out of VarnokHelper.h: inside namespace Backend this class's name hides the
// namespace's.
#include <optional>
#include <string>

#include "backend/rest/Result.h"
#include "backend/rest/WendoBackend.h"
#include "backend/varnok/AccountRecords.h"
#include "engine/tasks/Task.h"

namespace Backend {

class Backend {
  public:
    static constexpr const char* Tag = "VarnokHelper::Backend";

    // No body; the session's token when one is held.
    static engine::Task<Result<CreateIdResponse>> CreateId();
    static engine::Task<Result<LoginResponse>> Login(std::optional<LoginParam> param);
    // No body; the given token.
    static engine::Task<Result<DeleteIdResponse>> DeleteId(std::optional<std::string> accessToken);
    // `socialProof`: the login bridge's proof that the caller holds the social id, sent in
    // its own header when not empty (without one the service knows no link of the id).
    static engine::Task<Result<GetSocialIdResponse>> GetSocialId(std::optional<std::string> accessToken,
                                                                 std::optional<GetSocialIdParam> param,
                                                                 std::string socialProof = {});
    static engine::Task<Result<LinkSocialIdResponse>> LinkSocialId(std::optional<std::string> accessToken,
                                                                   std::optional<LinkSocialIdParam> param,
                                                                   std::string socialProof = {});
    static engine::Task<Result<UnlinkSocialIdResponse>> UnlinkSocialId(
        std::optional<std::string> accessToken, std::optional<UnlinkSocialIdParam> param);
    // A HEAD of the section's loginUrl as it is now, with its time-out.
    static engine::Task<Result<bool>> CheckNetwork();

    // Taken at first use.
    static std::optional<std::string> LoginApiRootUrl();
    static std::optional<std::string> SocialApiRootUrl();
    static const WendoBackend& RestApi();

    // The next use is a first use again.
    static void ResetForTests();
};

}  // namespace Backend
