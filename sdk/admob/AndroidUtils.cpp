/*
 * Keeps one process-wide table of ad-size converters under three-part string keys, and tells a
 * caller whose lookup fails how far the key matched. Registering, finding and clearing take the
 * same mutex, so they can be called from different threads.
 */
#include "sdk/admob/AndroidUtils.h"

#include <map>
#include <mutex>
#include <tuple>

namespace AdMob::Android {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::tuple<std::string, std::string, std::string>, AdSizeConverter> utilities;
};
Registry& R() {
    // Allocated on first use and never deleted, so the mutex and the map stay usable while other
    // statics are destroyed at exit.
    static auto* registry = new Registry();
    return *registry;
}

}  // namespace

void RegisterUtility(const std::string& assembly, const std::string& type, const std::string& method,
                     AdSizeConverter converter) {
    std::lock_guard lock(R().mutex);
    R().utilities[{assembly, type, method}] = std::move(converter);
}

Lookup FindUtility(const std::string& assembly, const std::string& type, const std::string& method,
                   AdSizeConverter& converter) {
    std::lock_guard lock(R().mutex);
    bool assemblyFound = false, typeFound = false;
    for (const auto& [key, utility] : R().utilities) {
        if (std::get<0>(key) != assembly) continue;
        assemblyFound = true;
        if (std::get<1>(key) != type) continue;
        typeFound = true;
        // An entry registered with an empty function counts as a missing method. `converter` is
        // written only when the result is Found.
        if (std::get<2>(key) != method || !utility) continue;
        converter = utility;
        return Lookup::Found;
    }
    if (!assemblyFound) return Lookup::AssemblyNotFound;
    return typeFound ? Lookup::MethodNotFound : Lookup::TypeNotFound;
}

void ResetUtilitiesForTests() {
    std::lock_guard lock(R().mutex);
    R().utilities.clear();
}

}  // namespace AdMob::Android
