/*
 * Picks one item by walking running totals of the weights until they pass a random number. Both
 * public overloads only supply a way to read a weight; the shared walk sums the weights, draws
 * once and finds the item. Empty input and a sum below 1 are settled before the draw, each with a
 * failed assertion.
 */
#pragma once
// A weighted random pick: each item of weight w is picked with probability w / sum; an item
// of weight 0 never is. Items are pointers (or shared pointers) to IProbabilityItem, or
// (weight, value) pairs.
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <ranges>
#include <type_traits>
#include <utility>

#include "foundation/collections/CollectionExtension.h"
#include "foundation/collections/RandomGenerator.h"
#include "foundation/diagnostics/Checks.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraException.h"

namespace TivraModule::Utility {

class IProbabilityItem {
  public:
    virtual ~IProbabilityItem() = default;
    virtual std::int32_t Probability() const = 0;
};

class ProbabilityCalculator {
  public:
    static constexpr const char* NoItemsMessage = "아이템이 없습니다. 체크하고 수정해주세요.";
    static constexpr const char* ZeroSumMessage =
        "확률 합계가 0이어서 첫 번째 아이템을 반환합니다. 체크하고 수정해주세요!";

    // The picked item, or none. Without a generator the engine's source is drawn.
    template <std::ranges::forward_range R>
    requires requires(std::ranges::range_value_t<R> item) {
        { item->Probability() } -> std::convertible_to<std::int32_t>;
    }
    static std::ranges::range_value_t<R> Calculate(const R& items, IRandomGenerator* random = nullptr) {
        return TIVRA_GUARD_ZERO(Utility) {
            return Pick(items, random, [](const auto& item) -> std::int32_t {
                // The summing pass reads every weight, so one null item fails the whole call, even
                // where another item would have been picked.
                if (!item) throw NullReferenceException();
                return item->Probability();
            });
        };
    }

    // The picked pair's value, or the value type's default.
    template <std::ranges::forward_range R>
    requires requires(std::ranges::range_value_t<R> pair) {
        { pair.first } -> std::convertible_to<std::int32_t>;
        pair.second;
    }
    static auto Calculate(const R& pairs, IRandomGenerator* random = nullptr)
        -> std::remove_cvref_t<decltype(std::declval<std::ranges::range_value_t<R>>().second)> {
        using V = std::remove_cvref_t<decltype(std::declval<std::ranges::range_value_t<R>>().second)>;
        return TIVRA_GUARD_ZERO(Utility)->V {
            auto picked = Pick(pairs, random, [](const auto& pair) -> std::int32_t { return pair.first; });
            // A picked pair whose value equals V{} looks the same to the caller as no pick at all.
            return picked ? V(picked->second) : V{};
        };
    }

  private:
    template <typename R, typename W>
    static auto Pick(const R& items, IRandomGenerator* random, W weight) {
        using T = std::ranges::range_value_t<R>;
        if constexpr (requires(T item) { item->Probability(); }) {
            // Items are pointer-like: none is the null item.
            return Walk<T>(
                items, random, weight, [](const T& item) { return item; }, T{});
        } else {
            // Pairs have no null state of their own, so an optional carries "nothing picked".
            return Walk<std::optional<T>>(
                items, random, weight, [](const T& item) { return std::optional<T>(item); },
                std::optional<T>());
        }
    }

    template <typename Out, typename R, typename W, typename Wrap>
    static Out Walk(const R& items, IRandomGenerator* random, W weight, Wrap wrap, Out none) {
        auto begin = std::ranges::begin(items);
        auto end = std::ranges::end(items);
        if (begin == end) {
            Debugger::Assert(false, NoItemsMessage);
            return none;
        }
        std::int32_t sum = 0;
        // Weights are read here and again in the second pass, so they must not change in between:
        // the draw is based on this sum.
        for (auto it = begin; it != end; ++it) sum = Checks::Add(sum, weight(*it));
        // Catches negative sums as well as zero. The first item is returned without touching the
        // generator, so a seeded sequence does not advance.
        if (sum < 1) {
            Debugger::Assert(false, ZeroSumMessage);
            return wrap(*begin);
        }
        EngineRandomGenerator fallback;
        IRandomGenerator& generator = random != nullptr ? *random : fallback;
        std::int32_t r = generator.Next(0, sum);
        std::int32_t total = 0;
        for (auto it = begin; it != end; ++it) {
            total = Checks::Add(total, weight(*it));
            // With weights 2, 0, 3 the totals run 2, 2, 5. A draw of 1 stops at the first item; a
            // draw of 2 fails 2 < 2 twice and stops at the third. The weight-0 item leaves the
            // total unchanged, so it can't be the one that passes r.
            if (r < total) return wrap(*it);
        }
        // Reached only if no running total exceeded r, for example when weights shrank between the
        // two passes.
        return none;
    }
};

}  // namespace TivraModule::Utility
