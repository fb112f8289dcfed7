#pragma once
// The alarm registry's bridge to the Android layer's "com.korvane.LocalNotification".
#include "platform/notification/AlarmBackend.h"

namespace TivraPlatform {

class AlarmAndroid final : public IAlarmBackend {
  public:
    static constexpr const char* ClassName = "com.korvane.LocalNotification";
    static constexpr const char* DateFormat = "MM/dd/yyyy HH:mm:ss";

    std::int32_t Init() override;
    // Fail when the Android layer did not schedule it.
    std::int32_t Register(std::int32_t index, const std::string& title, const std::string& message,
                          const TivraModule::DateTime& date, bool isSoundEnabled, bool bigText,
                          const std::optional<std::string>& pictureName,
                          const std::optional<std::string>& background) override;
    // Only the entries are cancelled (the index is checked, not sent); Fail when one refused.
    std::int32_t Unregister(const std::vector<AlarmEntry>& entries, std::int32_t index) override;
    std::int32_t AllUnregister(const std::vector<AlarmEntry>& entries,
                               std::vector<AlarmEntry>& notCancelled) override;

  private:
    // Unguarded: a bridge failure reaches the caller. Answers the number of refusals.
    static std::int32_t UnregisterEntries(const std::vector<AlarmEntry>& entries,
                                          std::vector<AlarmEntry>& notCancelled);
};

// Logs instead of scheduling (and keeps what it was asked, for the desktop's debug view).
class AlarmDummy final : public IAlarmBackend {
  public:
    std::int32_t Init() override;
    std::int32_t Register(std::int32_t index, const std::string& title, const std::string& message,
                          const TivraModule::DateTime& date, bool isSoundEnabled, bool bigText,
                          const std::optional<std::string>& pictureName,
                          const std::optional<std::string>& background) override;
    std::int32_t Unregister(const std::vector<AlarmEntry>& entries, std::int32_t index) override;
    std::int32_t AllUnregister(const std::vector<AlarmEntry>& entries,
                               std::vector<AlarmEntry>& notCancelled) override;

    int registered = 0;
    int unregistered = 0;
};

}  // namespace TivraPlatform
