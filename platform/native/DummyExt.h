#pragma once
// The implementation that answers every device operation with the base default; the
// facade's implementation until start-up chooses another.
#include "platform/native/NativeInterfaceBase.h"

namespace TivraPlatform {

class DummyExt final : public NativeInterfaceBase {
  public:
    DummyExt() = default;
};

}  // namespace TivraPlatform
