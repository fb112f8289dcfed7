#include "platform/native/NativeInterfaceBase.h"

#include "engine/core/ApplicationInfo.h"
#include "engine/core/Console.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"

namespace TivraPlatform {
namespace {

using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TivraConstants;

constexpr float kUnknownMegabytes = 999999999.0f;

}  // namespace

bool NativeInterfaceBase::IsMusicPlaying() {
    return GuardRun(GuardStyle::ProfiledPlatform, "IsMusicPlaying", [] { return false; });
}

std::string NativeInterfaceBase::GetCurrentLocaleID() {
    return GuardRun(GuardStyle::ProfiledPlatform, "GetCurrentLocaleID", [] { return std::string("KR"); });
}

std::string NativeInterfaceBase::GetBundleVersion() {
    return GuardRun(GuardStyle::ProfiledPlatform, "GetBundleVersion",
                    [] { return engine::ApplicationInfo::version(); });
}

std::string NativeInterfaceBase::GetBundleIdentifier() {
    return GuardRun(GuardStyle::ProfiledPlatform, "GetBundleIdentifier",
                    [] { return engine::ApplicationInfo::identifier(); });
}

std::string NativeInterfaceBase::VendorIdentifier() {
    return GuardRun(GuardStyle::ProfiledPlatform, "VendorIdentifier", [] { return std::string("empty"); });
}

std::string NativeInterfaceBase::AdvertiserIdentifier() {
    return GuardRun(GuardStyle::ProfiledPlatform, "AdvertiserIdentifier",
                    [] { return std::string("empty"); });
}

std::int32_t NativeInterfaceBase::SystemAlert(const std::string& title, const std::string&,
                                              const std::string&, const std::string&, AlertCallback) {
    return GuardRun(GuardStyle::ProfiledPlatform, "SystemAlert", TivraConstants::Fail, [&] {
        engine::Console::Log("SystemAlert " + title + " Fail : Not Impl.");
        return TivraConstants::Success;
    });
}

float NativeInterfaceBase::GetUsedMemoryByMegabytes() {
    return GuardRun(GuardStyle::ProfiledPlatform, "GetUsedMemoryByMegabytes", TivraConstants::FailFloat,
                    [] { return kUnknownMegabytes; });
}

}  // namespace TivraPlatform
