#pragma once
// The run-time switch for the locale and test-variant interstitial zone files. The start-up
// director switches it on with an empty variant, so the locale's zone file is tried before
// the plain one.
#include <optional>
#include <string>

#include "engine/core/TestResets.h"

namespace Ads {

class RuntimeAdConfig {
  public:
    static void EnableInterstitialVariantForCountry(const std::string& testVariant) {
        Enabled() = true;
        Variant() = testVariant;
    }
    static bool IsInterstitialVariantEnabled() { return Enabled(); }
    static const std::string& InterstitialTestVariant() { return Variant(); }
    // The variant's name, or nothing while the switch is off.
    static std::optional<std::string> InterstitialVariant() {
        return Enabled() ? std::optional<std::string>(Variant()) : std::nullopt;
    }
    static void ResetForTests() {
        Enabled() = false;
        Variant().clear();
    }

  private:
    static bool& Enabled() {
        [[maybe_unused]] static const bool reset =
            engine::TestResets::Add("Ads::RuntimeAdConfig", &RuntimeAdConfig::ResetForTests);
        static bool enabled = false;
        return enabled;
    }
    static std::string& Variant() {
        [[maybe_unused]] static const bool reset =
            engine::TestResets::Add("Ads::RuntimeAdConfig", &RuntimeAdConfig::ResetForTests);
        static std::string variant;
        return variant;
    }
};

}  // namespace Ads
