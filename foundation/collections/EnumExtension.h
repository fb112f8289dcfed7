#pragma once
// Cyclic stepping through an enumeration's declared values. C++ cannot list an
// enumeration's values, so each enumeration that is stepped declares them once:
//   template <> struct TivraModule::Utility::EnumDeclaredValues<MyEnum> {
//       static constexpr MyEnum values[] = {MyEnum::A, MyEnum::B};
//   };
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "foundation/diagnostics/Checks.h"
#include "foundation/diagnostics/OperationGuard.h"

namespace TivraModule::Utility {

template <typename E>
struct EnumDeclaredValues;

template <typename E>
concept DeclaredEnum = std::is_enum_v<E> && requires {
    EnumDeclaredValues<E>::values;
};

class EnumExtension {
  public:
    // The next declared value, the first after the last; an undeclared value gives the first.
    template <DeclaredEnum E>
    static E NextOrFirst(E src) {
        return TIVRA_GUARD_ZERO(Utility)->E {
            auto values = Ordered<E>();
            auto index = IndexOf(values, src);
            auto count = static_cast<std::int64_t>(values.size());
            if (index + 1 == count) return Checks::At(values, 0);
            return Checks::At(values, index + 1);
        };
    }

    // The previous declared value, the last before the first; an undeclared value fails.
    template <DeclaredEnum E>
    static E PrevOrLast(E src) {
        return TIVRA_GUARD_ZERO(Utility)->E {
            auto values = Ordered<E>();
            auto index = IndexOf(values, src);
            if (index == 0) return Checks::At(values, static_cast<std::int64_t>(values.size()) - 1);
            return Checks::At(values, index - 1);
        };
    }

  private:
    // As the platform lists them: by the values taken as unsigned numbers, so negative ones
    // come after every non-negative one.
    template <typename E>
    static std::vector<E> Ordered() {
        using U = std::make_unsigned_t<std::underlying_type_t<E>>;
        std::vector<E> values(std::begin(EnumDeclaredValues<E>::values),
                              std::end(EnumDeclaredValues<E>::values));
        std::stable_sort(values.begin(), values.end(),
                         [](E a, E b) { return static_cast<U>(a) < static_cast<U>(b); });
        return values;
    }

    template <typename E>
    static std::int64_t IndexOf(const std::vector<E>& values, E src) {
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (values[i] == src) return static_cast<std::int64_t>(i);
        }
        return -1;
    }
};

}  // namespace TivraModule::Utility
