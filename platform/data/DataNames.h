#pragma once
// A data type's full name as the data assets are named: namespaces joined by "."
// ("Data.Root" for Data::Root).
#include <string>
#include <typeinfo>

#include "engine/core/TypeName.h"

namespace TivraPlatform {

std::string FullNameOf(const std::type_info& type);

template <typename T>
std::string FullTypeName() {
    return FullNameOf(typeid(T));
}

}  // namespace TivraPlatform
