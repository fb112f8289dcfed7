#pragma once
// Countdowns to a destination on the device's local clock, kept by name in memory and saved
// as text in the preference store under the timer's own key. Nothing ticks: callers poll.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/time/DateTime.h"

namespace TivraModule::Utility {

class Timer {
  public:
    // The saved form; the separators are always "/" and ":", whatever the device's region.
    static constexpr const char* DestTimePattern = "yyyy/MM/dd HH:mm:ss";

    explicit Timer(DateTime destination);
    std::int32_t Init(DateTime destination);

    DateTime DestTime() const { return destTime_; }
    std::string DestTimeString() const;
    bool IsDone() const;
    // Negative once done.
    TimeSpan Span() const;
    // "hh:mm:ss" of the span's components, signs kept ("00:00:-05").
    std::string Display() const;
    // The hours, minutes and seconds components formatted with a composite format
    // ("{0:D2}h {1:D2}m"); no text when the format is invalid.
    std::optional<std::string> DisplayByFormat(std::string_view formatString) const;

  private:
    DateTime destTime_;
};

class TimerManager {
  public:
    // Updates the cached timer (or adds one), then saves it.
    static std::int32_t SetTimer(const std::string& key, DateTime destTime);
    // Stores the timer's text under the key and saves the store.
    static std::int32_t SaveTimer(const std::string& key, const std::shared_ptr<Timer>& timer);
    // The cached timer, else a fresh one loaded from the store (not cached); none when absent.
    static std::shared_ptr<Timer> GetTimer(const std::string& key);
    // A new timer from the stored text; none when absent or unreadable.
    static std::shared_ptr<Timer> LoadTimer(const std::string& key);

    static std::size_t CachedCount();
    static void ResetForTests();

  private:
    static std::map<std::string, std::shared_ptr<Timer>>& CachedTimers();
};

}  // namespace TivraModule::Utility
