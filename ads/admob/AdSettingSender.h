#pragma once
// Meta Audience Network's limited-data-use option, sent once per installation before the
// first scene; a failed call leaves the key unset so the next start tries again.
#include <cstdint>

namespace Ads::AudienceNetwork {

class AdSettingSender {
  public:
    static constexpr const char* AudienceNetworkLduFlagEnabledKey = "TivraPlatform_AudienceNetworkLduFlagEnabled";
    // The start-up hook.
    static std::int32_t BeforeSceneLoad();
};

}  // namespace Ads::AudienceNetwork
