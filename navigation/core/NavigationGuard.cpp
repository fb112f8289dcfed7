#include "navigation/core/NavigationGuard.h"

namespace Navlor {

void ReportFailure(const std::exception& failure) {
    try {
        TivraModule::GuardReporterOf(GuardStyle::Utility).failure(failure);
    } catch (...) {
        // a logger that fails must not take the sequence with it
    }
}

float GuardStart() {
    return TivraModule::guard_detail::Now();
}

void GuardEnd(std::string_view operation, float start) {
    TivraModule::guard_detail::CheckSlow(TivraModule::GuardReporterOf(GuardStyle::Utility), operation, start);
}

}  // namespace Navlor
