#pragma once
// Extension operations on sequences (any range that can be walked again): joining into
// text, random picks, containment, endless and conditional repetition, the element with
// the greatest or smallest key, and an action per element.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/core/Random.h"
#include "foundation/collections/CollectionExtension.h"
#include "foundation/collections/ElementTraits.h"
#include "foundation/collections/Generator.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"

namespace TivraModule::Utility {

class EnumerableExtension {
  public:
    static constexpr const char* EmptyListMessage = "리스트가 null이거나 인자가 없습니다.";

    // Elements' texts with the separator between neighbours. The trailing separator is cut
    // off afterwards, so an empty sequence answers absent unless the separator is empty.
    template <std::ranges::input_range R>
    static std::optional<std::string> Join(const R& arr, std::string_view separator) {
        return TIVRA_GUARD_ZERO(Utility)->std::optional<std::string> {
            std::string buffer;
            for (auto&& element : arr) {
                buffer += ElementText<std::ranges::range_value_t<R>>(element);
                buffer += separator;
            }
            if (buffer.size() < separator.size()) throw ArgumentOutOfRangeException("startIndex");
            buffer.resize(buffer.size() - separator.size());
            return buffer;
        };
    }

    template <std::ranges::input_range R>
    static std::optional<std::string> Join(const R& arr, char separator) {
        return Join(arr, std::string_view(&separator, 1));
    }

    // One element at a position drawn from the engine's random source.
    template <std::ranges::input_range R>
    static std::ranges::range_value_t<R> PickRandom(const R& arr) {
        return TIVRA_GUARD_ZERO(Utility)->std::ranges::range_value_t<R> {
            if (CollectionExtension::IsEmpty(arr)) throw TivraException(EmptyListMessage);
            std::int64_t count = Count(arr);
            if (count > INT32_MAX) throw OverflowException();
            auto index = engine::Random::Range(0, static_cast<int>(count));
            auto it = std::ranges::begin(arr);
            std::ranges::advance(it, index);
            return *it;
        };
    }

    template <std::ranges::input_range R>
    static std::ranges::range_value_t<R> PickRandomOrDefault(const R& arr) {
        if (CollectionExtension::IsEmpty(arr)) return std::ranges::range_value_t<R>{};
        return PickRandom(arr);
    }

    // Up to `count` distinct positions in random order, shuffled afresh on every walk. An
    // empty sequence fails here, at the call.
    template <std::ranges::input_range R>
    static LazySequence<std::ranges::range_value_t<R>> PickRandom(R&& arr, std::int32_t count) {
        using T = std::ranges::range_value_t<R>;
        if (CollectionExtension::IsEmpty(arr)) throw TivraException(EmptyListMessage);
        LazySequence<T> shuffled = CollectionExtension::Shuffle(std::forward<R>(arr));
        return LazySequence<T>([shuffled, count] { return TakeWalk<T>(shuffled, count); });
    }

    // Every element of `other` is in `target` (an empty `other` is). Sets use their own test.
    template <std::ranges::input_range R1, std::ranges::input_range R2>
    static bool ContainsRange(const R1& target, const R2& other) {
        return TIVRA_GUARD_ZERO(Utility) {
            for (auto&& element : other) {
                if (!Contains(target, element)) return false;
            }
            return true;
        };
    }

    template <std::ranges::input_range R1, std::ranges::input_range R2>
    static bool IsSubsetOf(const R1& target, const R2& other) {
        return ContainsRange(other, target);
    }

    // Passes over the target without end; a pass that yields nothing ends the result
    // instead of keeping the consumer waiting.
    template <std::ranges::input_range R>
    static LazySequence<std::ranges::range_value_t<R>> RepeatInfinitely(R&& target) {
        using T = std::ranges::range_value_t<R>;
        auto source = HoldSource(std::forward<R>(target));
        return LazySequence<T>(
            [source] { return RepeatWalk<T>(source, std::function<bool()>(), Condition::None); });
    }

    // Each fetched element is delivered while the condition holds; the first false ends it.
    template <std::ranges::input_range R>
    static LazySequence<std::ranges::range_value_t<R>> RepeatWhile(R&& target,
                                                                   std::function<bool()> continueValidator) {
        using T = std::ranges::range_value_t<R>;
        auto source = HoldSource(std::forward<R>(target));
        return LazySequence<T>([source, continueValidator] {
            return RepeatWalk<T>(source, continueValidator, Condition::While);
        });
    }

    // Each fetched element is delivered until the condition holds; the first true ends it.
    template <std::ranges::input_range R>
    static LazySequence<std::ranges::range_value_t<R>> RepeatUntil(R&& target,
                                                                   std::function<bool()> continueValidator) {
        using T = std::ranges::range_value_t<R>;
        auto source = HoldSource(std::forward<R>(target));
        return LazySequence<T>([source, continueValidator] {
            return RepeatWalk<T>(source, continueValidator, Condition::Until);
        });
    }

    // Greatest key; ties go to the earliest element. An empty source fails.
    template <std::ranges::input_range R, typename F>
    static std::ranges::range_value_t<R> MaxBy(const R& source, F&& keySelector) {
        return TIVRA_GUARD_ZERO(Utility) {
            return Extreme(source, keySelector, 1);
        };
    }

    // Smallest key; ties go to the earliest element. An empty source fails.
    template <std::ranges::input_range R, typename F>
    static std::ranges::range_value_t<R> MinBy(const R& source, F&& keySelector) {
        return TIVRA_GUARD_ZERO(Utility) {
            return Extreme(source, keySelector, -1);
        };
    }

    // The action on every element in order; a missing action still walks to the end. A
    // failure ends the walk at that element and answers Fail.
    template <std::ranges::input_range R, typename F>
    static std::int32_t ForEach(R&& source, F&& action) {
        return TIVRA_GUARD(Utility, TivraConstants::Fail) {
            bool present = true;
            if constexpr (IsNullableCallable<std::remove_cvref_t<F>>::value)
                present = static_cast<bool>(action);
            for (auto&& element : source) {
                if (present) std::invoke(action, element);
            }
            return TivraConstants::Success;
        };
    }

  private:
    enum class Condition { None, While, Until };

    // Only these callables can be missing; a lambda is always there.
    template <typename F>
    struct IsNullableCallable : std::is_pointer<F> {};
    template <typename S>
    struct IsNullableCallable<std::function<S>> : std::true_type {};

    template <typename R>
    static std::int64_t Count(const R& arr) {
        if constexpr (std::ranges::sized_range<const R>) {
            return static_cast<std::int64_t>(std::ranges::size(arr));
        } else {
            std::int64_t n = 0;
            for (auto it = std::ranges::begin(arr); it != std::ranges::end(arr); ++it) ++n;
            return n;
        }
    }

    template <typename R, typename E>
    static bool Contains(const R& target, const E& element) {
        if constexpr (requires {
                          { target.contains(element) } -> std::convertible_to<bool>;
                      }) {
            return target.contains(element);
        } else {
            using T = std::ranges::range_value_t<R>;
            for (auto&& candidate : target) {
                if (ElementEquals<T>(candidate, element)) return true;
            }
            return false;
        }
    }

    template <typename R, typename F>
    static std::ranges::range_value_t<R> Extreme(const R& source, F& keySelector, int sign) {
        using T = std::ranges::range_value_t<R>;
        auto it = std::ranges::begin(source);
        auto end = std::ranges::end(source);
        if (it == end) throw InvalidOperationException("Sequence contains no elements");
        T best = *it;
        auto bestKey = std::invoke(keySelector, best);
        for (++it; it != end; ++it) {
            T candidate = *it;
            auto key = std::invoke(keySelector, candidate);
            // Strictly better only, so the earliest of equal keys stays.
            if (DefaultCompare<decltype(key)>(key, bestKey) * sign > 0) {
                best = std::move(candidate);
                bestKey = std::move(key);
            }
        }
        return best;
    }

    template <typename T>
    static Generator<T> TakeWalk(LazySequence<T> source, std::int32_t count) {
        if (count <= 0) co_return;
        std::int32_t taken = 0;
        Generator<T> walk = source.Walk();
        while (taken < count && walk.Next()) {
            ++taken;
            co_yield walk.Current();
        }
    }

    template <typename T, typename C>
    static Generator<T> RepeatWalk(std::shared_ptr<const C> source, std::function<bool()> condition,
                                   Condition kind) {
        while (true) {
            bool delivered = false;
            for (auto&& element : *source) {
                if (kind != Condition::None) {
                    if (!condition) throw NullReferenceException();
                    bool answer = condition();
                    if ((kind == Condition::While) != answer) co_return;
                }
                delivered = true;
                co_yield element;
            }
            if (!delivered) co_return;
        }
    }
};

}  // namespace TivraModule::Utility
