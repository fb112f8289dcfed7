#pragma once
// The ad configuration's interstitial variant as the game switches it on. Until the ads
// subsystem lands it only records the switch and the variant's name.
#include <optional>
#include <string>

namespace Ads {

class RuntimeAdConfig {
  public:
    static void EnableInterstitialVariantForCountry(const std::string& variant) { Variant() = variant; }
    // The recorded name, or nothing while the variant is off.
    static const std::optional<std::string>& InterstitialVariant() { return Variant(); }
    static void ResetForTests() { Variant().reset(); }

  private:
    static std::optional<std::string>& Variant() {
        static std::optional<std::string> variant;
        return variant;
    }
};

}  // namespace Ads
