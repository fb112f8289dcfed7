#pragma once
// Reads "level" and "version" of the launch link and, for a version other than the current
// one, fetches that level's data from the level-data service (address "level_data_url" of
// the platform-services asset). Errors are shown to the player as native alerts.
#include <cstdint>
#include <string>

#include "engine/tasks/Task.h"

namespace TivraPlatform {

class DeepLinkLevelHelper {
  public:
    static constexpr const char* CURRENT_VERSION_STRING = "current";
    static constexpr const char* LEVEL_KEY_STRING = "level";
    static constexpr const char* VERSION_KEY_STRING = "version";
    static constexpr const char* ServiceAddressKey = "level_data_url";

    static bool HasLevelParam();
    static std::int32_t SetLevel();
    static std::int32_t Level();
    static std::int32_t SetVersion();
    static const std::string& Version();
    static bool IsCurrentVersion();
    static engine::Task<std::string> GetLevelDataFromServer();
    static engine::Task<std::int32_t> Initialize();
    static std::int32_t ShowAlert(const std::string& title, const std::string& message);

    static const std::string& LevelData();
    static void SetLevelData(std::string data);

    // The "level" value as a 32-bit integer: optional sign, digits, blanks around.
    static bool TryParseLevel(const std::string& text, std::int32_t& out);

    static void ResetForTests();

  private:
    static engine::Task<std::string> FetchBody();
};

}  // namespace TivraPlatform
