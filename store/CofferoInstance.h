#pragma once
// The store's module context (catalogue, wallet, store connection). Stand-in: making it
// marks the store connection as not yet initialised; its Initialize, run by the platform's
// start-up, marks it initialised.
#include <cstdint>

#include "platform/core/IModuleContext.h"

namespace Store {

class CofferoInstance final : public TivraPlatform::IModuleContext {
  public:
    CofferoInstance();
    std::int32_t Initialize() override;
};

}  // namespace Store
