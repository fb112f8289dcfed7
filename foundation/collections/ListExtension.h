/*
 * Finds an element by linear search and returns the one beside it. Each public method only picks a
 * direction, 1 for next or -1 for previous, and an end policy, then calls Neighbour inside the
 * guard, so the search and end rules live in one place. No state is kept: every call searches the
 * list again from the start.
 */
#pragma once
// The neighbour of an element in an indexed list, after or before its first occurrence,
// with three policies at the list's ends: fail, the default value, or wrap around.
#include <cstddef>
#include <cstdint>
#include <ranges>

#include "foundation/collections/ElementTraits.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraException.h"

namespace TivraModule::Utility {

class ListExtension {
  public:
    static constexpr const char* NotContainedMessage = "포함된 아이템이 아닙니다.";
    static constexpr const char* LastItemMessage = "마지막 아이템입니다.";
    static constexpr const char* FirstItemMessage = "첫 번째 아이템입니다.";

    template <std::ranges::random_access_range L>
    static std::ranges::range_value_t<L> NextOf(const L& list, const std::ranges::range_value_t<L>& item) {
        return TIVRA_GUARD_ZERO(Utility) {
            return Neighbour(list, item, 1, End::Fail);
        };
    }
    template <std::ranges::random_access_range L>
    static std::ranges::range_value_t<L> NextOrDefault(const L& list,
                                                       const std::ranges::range_value_t<L>& item) {
        return TIVRA_GUARD_ZERO(Utility) {
            return Neighbour(list, item, 1, End::Default);
        };
    }
    template <std::ranges::random_access_range L>
    static std::ranges::range_value_t<L> NextOrFirst(const L& list,
                                                     const std::ranges::range_value_t<L>& item) {
        return TIVRA_GUARD_ZERO(Utility) {
            return Neighbour(list, item, 1, End::Wrap);
        };
    }
    template <std::ranges::random_access_range L>
    static std::ranges::range_value_t<L> PrevOf(const L& list, const std::ranges::range_value_t<L>& item) {
        return TIVRA_GUARD_ZERO(Utility) {
            return Neighbour(list, item, -1, End::Fail);
        };
    }
    template <std::ranges::random_access_range L>
    static std::ranges::range_value_t<L> PrevOrDefault(const L& list,
                                                       const std::ranges::range_value_t<L>& item) {
        return TIVRA_GUARD_ZERO(Utility) {
            return Neighbour(list, item, -1, End::Default);
        };
    }
    template <std::ranges::random_access_range L>
    static std::ranges::range_value_t<L> PrevOrLast(const L& list,
                                                    const std::ranges::range_value_t<L>& item) {
        return TIVRA_GUARD_ZERO(Utility) {
            return Neighbour(list, item, -1, End::Wrap);
        };
    }

  private:
    // Consulted only when the item was found at the end it is stepping off; an item that is not in
    // the list fails under all three.
    enum class End { Fail, Default, Wrap };

    template <typename L>
    static std::ranges::range_value_t<L> Neighbour(const L& list, const std::ranges::range_value_t<L>& item,
                                                   int direction, End policy) {
        using T = std::ranges::range_value_t<L>;
        // Signed, so that n - 1 is -1 for an empty list instead of wrapping to a huge unsigned
        // value.
        auto n = static_cast<std::ptrdiff_t>(std::ranges::size(list));
        auto begin = std::ranges::begin(list);
        std::ptrdiff_t position = -1;
        // Stops at the first match, so in {A, B, A, C} the next of A is B, and C is never reached
        // from the second A.
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            if (ElementEquals<T>(begin[i], item)) {
                position = i;
                break;
            }
        }
        // Must come before the end test: in an empty list -1 equals n - 1, and Wrap would then
        // read begin[0] out of range.
        if (position < 0) throw ArgumentException(NotContainedMessage, "");
        // In a one-element list position 0 is both ends, so Wrap returns the item itself in either
        // direction.
        bool atEnd = direction > 0 ? position == n - 1 : position == 0;
        if (atEnd) {
            switch (policy) {
                case End::Fail:
                    throw ArgumentException(direction > 0 ? LastItemMessage : FirstItemMessage, "");
                case End::Default:
                    // A caller cannot tell this from a neighbour that happens to equal T{}.
                    return T{};
                case End::Wrap:
                    return direction > 0 ? begin[0] : begin[n - 1];
            }
        }
        // In range because the end was handled above: with n = 3, position 1 and direction -1 give
        // index 0.
        return begin[position + direction];
    }
};

}  // namespace TivraModule::Utility
