/*
 * Adds a device-local jump to the server clock's time, keeping the jump in a lazily filled cache
 * over the preference store.
 */
#include "platform/time/ClientTime.h"

#include <optional>

#include "engine/core/TestResets.h"
#include "engine/prefs/PlayerPrefs.h"
#include "platform/time/ServerTime.h"

namespace TivraModule::TimeUtility {

namespace {

std::optional<std::int32_t>& Cached() {
    // Runs once, on first use, so the reset is registered before the cache can hold a value.
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraModule::TimeUtility::ClientTime", &ClientTime::ResetForTests);
    static std::optional<std::int32_t> cached;
    return cached;
}

}  // namespace

DateTime ClientTime::GetClientTime(bool ignoreServerJumpSec) {
    ServerTime& clock = ServerTime::Instance();
    DateTime time = clock.GetServerTime(ignoreServerJumpSec);
    // With JumpSec 3600, 10:00 becomes 11:00, even when ignoreServerJumpSec is true.
    if (clock.IsCheater()) time = time.AddSeconds(JumpSec());
    return time;
}

std::int32_t ClientTime::JumpSec() {
    // Empty means not read yet, so a cached 0 is not read again.
    if (!Cached()) Cached() = engine::PlayerPrefs::GetInt(JumpSecKey, 0);
    return *Cached();
}

void ClientTime::SetJumpSec(std::int32_t seconds) {
    Cached() = seconds;
    engine::PlayerPrefs::SetInt(JumpSecKey, seconds);
}

void ClientTime::ResetForTests() {
    // The stored jump stays; the next JumpSec call reads it again.
    Cached().reset();
}

}  // namespace TivraModule::TimeUtility
