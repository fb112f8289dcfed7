/*
 * Decides the activation date of a feature once, on the first check under an id, and from then on
 * compares the stored date with today. Because the date is stored, later calls with another days
 * value do not move it.
 */
#include "foundation/tools/IncrementalUpdate.h"

#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/PlatformPorts.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/time/DateTime.h"
#include "foundation/tools/DeviceBucket.h"

namespace KVCommon {

using TivraModule::DateTime;
using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TimeSpan;

namespace {
// The platform writes the install time in this form, as universal time.
constexpr const char* kInstalledPattern = "yyyy-MM-dd HH:mm:ss";
}  // namespace

std::int32_t IncrementalUpdate::GetSeedIdx(std::int32_t index) {
    return GuardRun(GuardStyle::Utility, "GetSeedIdx", TivraModule::TivraConstants::Fail,
                    [&] { return DeviceBucket(TivraModule::PlatformServices::VID(), index); });
}

bool IncrementalUpdate::IsActive(const std::string& id, std::int32_t days) {
    return GuardRun(GuardStyle::Utility, "IsActive", [&] {
        if (!engine::PlayerPrefs::HasKey(id)) {
            const std::optional<std::string> installed = TivraModule::PlatformServices::InstallTime();
            const bool isNew = !installed || DateTime::ParseExact(*installed, kInstalledPattern).Date() ==
                                                 DateTime::UtcNow().Date();
            DateTime activation = DateTime::Now();
            // With a vendor id whose byte sum is 1003 and days of 7, the bucket is 1003 % 7 = 2,
            // so activation falls two days from now.
            if (!isNew) activation = activation.AddDays(GetSeedIdx(days));
            engine::PlayerPrefs::SetString(id, activation.ToString(DatePattern));
        }
        const DateTime stored = DateTime::ParseExact(engine::PlayerPrefs::GetString(id, ""), DatePattern);
        // Both sides are cut to midnight, so the difference is in whole days, and less than one
        // day means today or earlier.
        return (stored.Date() - DateTime::UtcNow().Date()) < TimeSpan(TimeSpan::TicksPerDay);
    });
}

}  // namespace KVCommon
