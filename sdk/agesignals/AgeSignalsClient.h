#pragma once
// A stand-in of the store's age-signal service as its callers see it: one check, answered
// once and later on the stand-in's own thread with exactly one of verified, supervised (age
// range, status text, id, date), unknown (reason text) or error (message, or none), or never
// answered. The Amazon form records its path and authority. Configured from the packaged
// "AgeSignalsStandIn" asset (a verified adult, after a short delay) and scripted by tests.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace AgeSignals {

struct Callbacks {
    std::function<void()> onVerified;
    std::function<void(int ageLower, int ageUpper, std::string status, std::string id, std::string date)>
        onSupervised;
    std::function<void(std::string reason)> onUnknown;
    std::function<void(std::optional<std::string> errorMessage)> onError;
};

struct StandInSettings {
    // "verified", "supervised", "unknown", "error" or "none" (never answers).
    std::string answer = "verified";
    int delayMs = 50;
    int ageLower = 13;
    int ageUpper = 15;
    std::string status = "SUPERVISED";
    std::string id = "standin-supervision";
    std::string date = "2026-01-01";
    std::string reason = "NOT_ELIGIBLE";
    std::optional<std::string> errorMessage = std::string("age signals unavailable");
    // Tests: the answer waits for ReleaseAnswer.
    bool held = false;
};

class AgeSignalsClient {
  public:
    void CheckAgeSignals(Callbacks callbacks);
    void CheckAgeSignalsAmazon(Callbacks callbacks, const std::string& path, const std::string& authority);
};

class StandIn {
  public:
    static constexpr const char* SettingsAsset = "AgeSignalsStandIn";
    struct Check {
        bool amazon = false;
        std::string path, authority;
    };
    static StandInSettings Settings();
    static void Configure(const std::function<void(StandInSettings&)>& change);
    static std::vector<Check> Checks();
    // A held answer goes out now (on the stand-in's thread).
    static void ReleaseAnswer();
    static bool WaitForCallbacks(int maxMilliseconds = 5000);
    static void ResetForTests();
};

}  // namespace AgeSignals
