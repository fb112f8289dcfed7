#pragma once
// The account interface other modules may call: link a social identity to this account,
// find and log in to the account an identity or credentials lead to, adopt such an
// account on the device, and read the current login. Caught failures are logged at warning
// level. Main thread.
#include <optional>
#include <string>

#include "engine/tasks/CancellationToken.h"
#include "engine/tasks/Task.h"

namespace Backend {

class VarnokBaseExtern {
  public:
    struct LoginInfo {
        std::string userId;
        std::string password;
        std::string accessToken;
        // "userId:" and the user id; never the secrets.
        std::string ToString() const { return "userId:" + userId; }
    };

    // The three awaitables refuse an empty text, a cancelled token and an account that is
    // not ready without a request; a cancellation ends the wait at once. A social type is
    // sent as given; the proof of the registered bridge of that type travels with its id.
    // True when the link's record came back with "success".
    static engine::Task<bool> LinkSocialInfoToServerAsync(std::string socialType, std::string socialId,
                                                          engine::CancellationToken token = {});
    // The login of the account the identity is linked to; none when it is not found.
    static engine::Task<std::optional<LoginInfo>> GetLinkedSocialInfoAsync(
        std::string socialType, std::string socialId, engine::CancellationToken token = {});
    // A login to that account; the current account is not touched.
    static engine::Task<std::optional<LoginInfo>> LoginWithRequestedInfoAsync(
        std::string userId, std::string password, engine::CancellationToken token = {});
    // The device adopts the account (saved at once) and OnCompleteSocialLogin(Success, the
    // saved type) is raised; false, changing nothing, when a field is empty.
    static bool ReplaceCurrentUserInfoWithRequestedInfo(const std::optional<LoginInfo>& info);
    // Three empty texts without a saved login.
    static LoginInfo GetCurrentLoginInfo();
};

}  // namespace Backend
