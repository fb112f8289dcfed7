#pragma once
// The device id kept under "DeviceUniqueId": the advertising id, or a GUID text ending
// "_GUID" when there is none. A stored value is reused only while it is a valid id, so the
// id changes only until a real one has been stored. Shared by every implementation.
#include <functional>
#include <string>

namespace TivraPlatform {

class DeviceId {
  public:
    static constexpr const char* PrefsKey = "DeviceUniqueId";
    static constexpr const char* ZeroId = "00000000-0000-0000-0000-000000000000";

    // False for the empty text, "empty" and the all-zero id.
    static bool IsValidAdvertisingId(const std::string& id);
    // `advertiserId` is asked only when no valid id is stored; "empty" makes a GUID id.
    static std::string StaticAdvertiserIdentifier(const std::function<std::string()>& advertiserId);
    // 32 lower-case hex digits of the text's bytes.
    static std::string Md5Hex(const std::string& text);
};

}  // namespace TivraPlatform
