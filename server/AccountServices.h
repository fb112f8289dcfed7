#pragma once
// The account services of the local back-end: anonymous accounts and sessions with social
// links ("/varnok"), one cloud copy per account owned by its current device ("/mirrane"),
// cross-app profile records ("/quibel/user"), the gift inbox ("/yulen") and remote
// configuration values per platform ("/remoteconfig").
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "server/Backend.h"

namespace TivraBackend {

class AccountServices {
  public:
    static constexpr const char* SessionExpiredText = "Invalid authentication credentials";
    // What one account may keep: its cloud copy, profile records and social ids.
    static constexpr std::int64_t MaxStoredBytes = 2 * 1024 * 1024;

    explicit AccountServices(Backend& backend) : backend_(backend) {}

    // Test API (also served under "/_control/sessions/..."): every session ends now; one
    // token ends now (false when no session has it); the status the expiry answer goes
    // out with (200, or 401 to play a server that sends it as an error).
    void EndAllSessions();
    bool ExpireSession(const std::string& accessToken);
    void SetExpiryStatus(int status);
    int ExpiryStatus() const { return expiryStatus_.load(); }

    // The key that seals stored passwords (set at start).
    const std::string& SealingKey() const { return sealingKey_; }
    void SetSealingKey(std::string key) { sealingKey_ = std::move(key); }

  private:
    Backend& backend_;
    std::string sealingKey_;
    std::atomic<int> expiryStatus_{200};
};

// Adds the five services' tables, seed readers, state dumps, control routes and routes.
std::shared_ptr<AccountServices> RegisterAccountServices(Backend& backend);

}  // namespace TivraBackend
