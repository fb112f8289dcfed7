#pragma once
// The real answer behind UIUX: installs whose first version is "1.4.47" or later (by the
// digits with the dots removed, scaled to four places) get one free continue, recorded as
// used under "UIUX_FREE_CONTINUE".
#include <cstdint>
#include <optional>
#include <string>

#include "flow/facades/UIUX.h"

namespace Flow {

class FreeContinueRule : public IUIUXPort {
  public:
    static constexpr const char* Key = "UIUX_FREE_CONTINUE";
    static constexpr const char* ThresholdVersion = "1.4.47";

    bool IsFreeContinueUser() override;
    // False stores 1 (unsaved); true gives nothing back.
    void SetFreeContinueUser(bool value) override;

    // The version's digits as one number with the dots removed; none when anything but
    // digits and dots is there, nothing is left, or the number does not fit 32 bits.
    static std::optional<std::int32_t> VersionDigits(const std::string& version);
};

}  // namespace Flow
