#pragma once
// Reordering and filtering helpers over sequences and indexed lists: a stable shuffle by
// random keys, an emptiness test, a one-value filter, a reversed walk and all orderings.
// The lazy results compute nothing until a walk begins, and start over on every walk.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <ranges>
#include <stack>
#include <utility>
#include <vector>

#include "foundation/collections/ElementTraits.h"
#include "foundation/collections/Generator.h"
#include "foundation/collections/RandomGenerator.h"
#include "foundation/diagnostics/Checks.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"

namespace TivraModule::Utility {

class CollectionExtension {
  public:
    // The shared generator: the engine's random source, made on first use and kept.
    static std::shared_ptr<IRandomGenerator> RandomCache();

    // Elements in ascending order of one random key each (drawn in walk order at the first
    // advance of every walk); equal keys keep their walk order.
    template <std::ranges::input_range R>
    static LazySequence<std::ranges::range_value_t<R>> Shuffle(
        R&& collection, std::shared_ptr<IRandomGenerator> random = nullptr) {
        using T = std::ranges::range_value_t<R>;
        if (!random) random = RandomCache();
        auto source = HoldSource(std::forward<R>(collection));
        return LazySequence<T>([source, random] { return ShuffleWalk<T>(source, random); });
    }

    template <std::ranges::input_range R>
    static bool IsEmpty(const R& collection) {
        if constexpr (std::ranges::sized_range<const R>) {
            return std::ranges::size(collection) == 0;
        } else {
            return std::ranges::begin(collection) == std::ranges::end(collection);
        }
    }

    // Every element except those equal to `item` (absent equals absent).
    template <std::ranges::input_range R>
    static LazySequence<std::ranges::range_value_t<R>> Except(R&& collection,
                                                              std::ranges::range_value_t<R> item) {
        using T = std::ranges::range_value_t<R>;
        auto source = HoldSource(std::forward<R>(collection));
        auto held = std::make_shared<const T>(std::move(item));
        return LazySequence<T>([source, held] { return ExceptWalk<T>(source, held); });
    }

    // Last to first; the source is read once per walk, at its first advance.
    template <std::ranges::input_range R>
    static LazySequence<std::ranges::range_value_t<R>> Reversed(R&& source) {
        using T = std::ranges::range_value_t<R>;
        auto held = HoldSource(std::forward<R>(source));
        return LazySequence<T>([held] { return ReversedWalk<T>(held); });
    }

    // All orderings of a copy taken now, in recursion order (for 1 2 3: 123 132 213 231 321
    // 312). Walks rearrange the one working copy in place, so run them one at a time.
    template <std::ranges::input_range R>
    static LazySequence<std::vector<std::ranges::range_value_t<R>>> GetPermutations(R&& source) {
        using T = std::ranges::range_value_t<R>;
        auto working = std::make_shared<std::vector<T>>();
        for (auto&& element : source) working->push_back(element);
        return GetPermutations(working, 0);
    }

    template <typename T>
    static LazySequence<std::vector<T>> GetPermutations(std::shared_ptr<std::vector<T>> collection,
                                                        std::int32_t start) {
        return LazySequence<std::vector<T>>(
            [collection, start] { return PermutationWalk<T>(collection, start); });
    }

    // Exchanges two elements; an index outside the list changes nothing and answers Fail.
    template <typename L>
    static std::int32_t Swap(L& collection, std::int32_t index1, std::int32_t index2) {
        return TIVRA_GUARD(Utility, TivraConstants::Fail) {
            auto second = Checks::At(collection, index2);
            auto first = Checks::At(collection, index1);
            Checks::At(collection, index1) = second;
            Checks::At(collection, index2) = first;
            return TivraConstants::Success;
        };
    }

  private:
    template <typename T, typename C>
    static Generator<T> ShuffleWalk(std::shared_ptr<const C> source,
                                    std::shared_ptr<IRandomGenerator> random) {
        std::vector<std::pair<std::int32_t, T>> keyed;
        for (auto&& element : *source) keyed.emplace_back(random->Next(), element);
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& entry : keyed) co_yield entry.second;
    }

    template <typename T, typename C>
    static Generator<T> ExceptWalk(std::shared_ptr<const C> source, std::shared_ptr<const T> item) {
        for (auto&& element : *source) {
            if (!ElementEquals<T>(element, *item)) co_yield element;
        }
    }

    template <typename T, typename C>
    static Generator<T> ReversedWalk(std::shared_ptr<const C> source) {
        std::stack<T, std::vector<T>> pending;
        for (auto&& element : *source) pending.push(element);
        while (!pending.empty()) {
            T top = std::move(pending.top());
            pending.pop();
            co_yield std::move(top);
        }
    }

    template <typename T>
    static Generator<std::vector<T>> PermutationWalk(std::shared_ptr<std::vector<T>> collection,
                                                     std::int32_t start) {
        if (static_cast<std::int64_t>(collection->size()) == static_cast<std::int64_t>(start) + 1) {
            std::vector<T> arrangement(*collection);
            co_yield arrangement;
            co_return;
        }
        for (std::int32_t i = start; static_cast<std::size_t>(i) < collection->size(); ++i) {
            Swap(*collection, start, i);
            {
                Generator<std::vector<T>> inner = PermutationWalk<T>(collection, start + 1);
                while (inner.Next()) co_yield std::move(inner.Current());
            }
            Swap(*collection, start, i);
        }
    }
};

}  // namespace TivraModule::Utility
