/*
 * Forwards flag and id queries to Profile's static methods and keeps no state; only the install
 * time is read straight from the preference store.
 */
#include "platform/profile/ProfilePlatformServices.h"

#include "engine/prefs/PlayerPrefs.h"
#include "platform/profile/Profile.h"

namespace TivraPlatform {

bool ProfilePlatformServices::IsLogLocal() {
    return Profile::IsLogLocal();
}

bool ProfilePlatformServices::IsEnableCheat() {
    return Profile::IsEnableCheat();
}

std::string ProfilePlatformServices::VID() {
    return Profile::VID();
}

std::optional<std::string> ProfilePlatformServices::InstallTime() {
    // A missing key gives nullopt, which keeps it distinct from a stored empty string.
    if (!engine::PlayerPrefs::HasKey(TivraModule::PlatformServices::InstalledKey)) return std::nullopt;
    return engine::PlayerPrefs::GetString(TivraModule::PlatformServices::InstalledKey);
}

}  // namespace TivraPlatform
