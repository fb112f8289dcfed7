#pragma once
// The ads package's Android utilities, found by assembly, type and method name as the
// Android build looks them up at run time. Nothing is registered on this machine; a test
// or an Android bridge registers the ad-size converter.
#include <functional>
#include <optional>
#include <string>

#include "engine/bridge/JavaValue.h"
#include "sdk/admob/MobileAds.h"

namespace AdMob::Android {

// The Android SDK's ad-size object for a size.
using AdSizeConverter = std::function<engine::JavaHandle(const AdSize&)>;

enum class Lookup { Found, AssemblyNotFound, TypeNotFound, MethodNotFound };

void RegisterUtility(const std::string& assembly, const std::string& type, const std::string& method,
                     AdSizeConverter converter);
Lookup FindUtility(const std::string& assembly, const std::string& type, const std::string& method,
                   AdSizeConverter& converter);
void ResetUtilitiesForTests();

}  // namespace AdMob::Android
