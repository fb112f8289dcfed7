#pragma once
// Range and extreme-value helpers for values that compare with their own kind, a rounding
// that sends halves to the even neighbour, and a relative float equality. The value is
// always compared against the bound; the bounds are never compared with each other.
#include <cstdint>
#include <vector>

#include "foundation/collections/ElementTraits.h"
#include "foundation/diagnostics/OperationGuard.h"

namespace TivraModule::Utility {

class ComparableExtension {
  public:
    // Lower bound tested first: with min above max, values below min give min, others max.
    template <typename T>
    static T Clamp(const T& val, const T& min, const T& max) {
        return TIVRA_GUARD_ZERO(Utility)->T {
            if (DefaultCompare<T>(val, min) < 0) return min;
            if (DefaultCompare<T>(val, max) > 0) return max;
            return val;
        };
    }

    template <typename T>
    static T ClampMin(const T& val, const T& min) {
        return TIVRA_GUARD_ZERO(Utility)->T {
            return DefaultCompare<T>(val, min) < 0 ? min : val;
        };
    }

    template <typename T>
    static T ClampMax(const T& val, const T& max) {
        return TIVRA_GUARD_ZERO(Utility)->T {
            return DefaultCompare<T>(val, max) > 0 ? max : val;
        };
    }

    // Both ends included.
    template <typename T>
    static bool IsIn(const T& val, const T& min, const T& max) {
        return TIVRA_GUARD_ZERO(Utility) {
            return DefaultCompare<T>(val, min) >= 0 && DefaultCompare<T>(val, max) <= 0;
        };
    }

    // The smallest of the others and then val; of equal ones the first listed.
    template <typename T, typename... Others>
    static T Min(const T& val, const Others&... others) {
        return TIVRA_GUARD_ZERO(Utility)->T {
            return Extreme(val, {static_cast<T>(others)...}, -1);
        };
    }

    template <typename T, typename... Others>
    static T Max(const T& val, const Others&... others) {
        return TIVRA_GUARD_ZERO(Utility)->T {
            return Extreme(val, {static_cast<T>(others)...}, 1);
        };
    }

    // Halves go to the even neighbour (2.5 -> 2, 3.5 -> 4). Not-a-number gives 0; values past
    // the 32-bit range give its nearest end.
    static std::int32_t RoundToInt(float f);

    // |f - other| below max(1e-6 * the larger magnitude, 8 * the smallest denormal float).
    static bool Approximately(float f, float otherFlot);

  private:
    template <typename T>
    static T Extreme(const T& val, std::vector<T> list, int sign) {
        list.push_back(val);
        std::size_t best = 0;
        for (std::size_t i = 1; i < list.size(); ++i) {
            if (DefaultCompare<T>(list[i], list[best]) * sign > 0) best = i;
        }
        return list[best];
    }
};

}  // namespace TivraModule::Utility
