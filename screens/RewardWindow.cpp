/*
 * Keeps the attendance start in PlayerPrefs as text: StartIfAbsent writes it once, and
 * DaysSinceStart reads it back through the same Pattern and floors the gap to now.
 */
#include "screens/RewardWindow.h"

#include "engine/prefs/PlayerPrefs.h"

namespace Screens {

using TivraModule::DateTime;
using TivraModule::TimeSpan;

std::string RewardWindow::Format(const DateTime& time) {
    return time.ToString(Pattern);
}

DateTime RewardWindow::Parse(const std::string& text) {
    return DateTime::ParseExact(text, Pattern);
}

std::int64_t RewardWindow::WholeDays(const DateTime& from, const DateTime& to) {
    const std::int64_t ticks = (to - from).Ticks();
    std::int64_t days = ticks / TimeSpan::TicksPerDay;
    // Division truncates toward zero, so minus 36 hours gives -1 and is lowered to -2; exactly
    // minus 24 hours stays -1.
    if (ticks < 0 && ticks % TimeSpan::TicksPerDay != 0) --days;  // whole periods round down
    return days;
}

std::optional<std::int64_t> RewardWindow::DaysSinceStart() {
    const std::string start = engine::PlayerPrefs::GetString(StartKey, None);
    // Tested before Parse, which would throw on the unset mark.
    if (start == None) return std::nullopt;
    return WholeDays(Parse(start), DateTime::Now());
}

std::string RewardWindow::DayKey(std::int64_t day) {
    return DayKeyPrefix + std::to_string(day);
}

bool RewardWindow::StartIfAbsent() {
    if (engine::PlayerPrefs::GetString(StartKey, None) != None) return false;
    engine::PlayerPrefs::SetString(StartKey, Format(DateTime::Now()));
    engine::PlayerPrefs::Save();
    return true;
}

}  // namespace Screens
