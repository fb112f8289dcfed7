#pragma once
// Names of server-time countdowns: a class-based enumeration whose values the game defines.
// The integer is the timer's storage key; two values are equal when their integers are.
#include <cstdint>
#include <string>

#include "foundation/collections/EnumAlt.h"

namespace TivraModule::TimeUtility {

class TimerType : public Utility::EnumAlt<TimerType> {
  public:
    TimerType(std::int32_t value, std::string name) : EnumAlt(value, std::move(name)) {}

    std::int32_t Key() const { return val; }
};

}  // namespace TivraModule::TimeUtility
