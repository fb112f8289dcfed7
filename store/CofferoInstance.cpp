#include "store/CofferoInstance.h"

#include "foundation/diagnostics/TivraConstants.h"
#include "store/Coffero.h"

namespace Store {

CofferoInstance::CofferoInstance() {
    Coffero::SetInitialized(false);
}

std::int32_t CofferoInstance::Initialize() {
    Coffero::SetInitialized(true);
    return TivraModule::TivraConstants::Success;
}

}  // namespace Store
