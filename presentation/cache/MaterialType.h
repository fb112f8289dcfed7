#pragma once
// A material of the material cache named by an enumeration-like value: its name is the
// material's name.
#include <cstdint>
#include <string>

#include "foundation/collections/EnumAlt.h"

namespace TivraModule {

class MaterialType : public Utility::EnumAlt<MaterialType> {
  public:
    MaterialType(std::int32_t value, std::string materialName) : EnumAlt(value, std::move(materialName)) {}
    const std::string& MaterialName() const { return ToString(); }
};

}  // namespace TivraModule
