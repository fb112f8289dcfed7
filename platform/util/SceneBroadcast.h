#pragma once
// Delivers a named message to every active root object and its descendants (components
// without a handler of that name are passed over). Unguarded: a handler's failure ends the
// delivery and reaches the caller.
#include <any>
#include <string_view>

namespace TivraPlatform {

class SceneBroadcast {
  public:
    // How many components received it.
    static int ToRootObjects(std::string_view name, const std::any& argument);
};

}  // namespace TivraPlatform
