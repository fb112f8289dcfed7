#pragma once
// A binary max-heap over a growable array: the greatest element by the comparer comes out
// first. Walking the queue walks a sorted copy, greatest first, so changes made during a
// walk do not show.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "foundation/collections/ElementTraits.h"
#include "foundation/diagnostics/Checks.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"

namespace TivraModule::Utility {

template <typename T>
class PriorityQueue {
  public:
    // Three-way: below zero, zero or above zero.
    using Comparison = std::function<int(const T&, const T&)>;

    class iterator {
      public:
        using iterator_concept = std::input_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;

        iterator() = default;
        explicit iterator(std::shared_ptr<const std::vector<T>> items) : items_(std::move(items)) {}
        const T& operator*() const { return (*items_)[index_]; }
        iterator& operator++() {
            ++index_;
            return *this;
        }
        void operator++(int) { ++index_; }
        friend bool operator==(const iterator& it, std::default_sentinel_t) {
            return !it.items_ || it.index_ >= it.items_->size();
        }

      private:
        std::shared_ptr<const std::vector<T>> items_;
        std::size_t index_ = 0;
    };

    // The default ordering of T.
    PriorityQueue() : comparision_([](const T& a, const T& b) { return DefaultCompare<T>(a, b); }) {}
    // A missing callback selects the default ordering too.
    explicit PriorityQueue(Comparison comparison) : PriorityQueue() {
        if (comparison) comparision_ = std::move(comparison);
    }

    std::int32_t Count() const { return static_cast<std::int32_t>(heap_.size()); }

    // An element equal to its parent climbs past it.
    std::int32_t Enqueue(T data) {
        return TIVRA_GUARD(Utility, TivraConstants::Fail) {
            heap_.push_back(std::move(data));
            if (heap_.size() == 1) return TivraConstants::Success;
            std::size_t i = heap_.size() - 1;
            while (i >= 1) {
                std::size_t p = (i - 1) / 2;
                if (Comparision()(heap_[i], heap_[p]) < 0) break;
                std::swap(heap_[i], heap_[p]);
                i = p;
            }
            return TivraConstants::Success;
        };
    }

    // The greatest element, removed; the default value (and a warning) when empty.
    T Dequeue() {
        return TIVRA_GUARD_ZERO(Utility)->T {
            T result = std::move(Checks::At(heap_, 0));
            if (heap_.size() == 1) {
                heap_.pop_back();
                return result;
            }
            heap_[0] = std::move(heap_.back());
            heap_.pop_back();
            std::size_t last = heap_.size() - 1;
            std::size_t i = 0;
            while (true) {
                std::size_t best = i;
                std::size_t left = 2 * i + 1;
                std::size_t right = 2 * i + 2;
                if (left <= last && Comparision()(heap_[i], heap_[left]) < 0) best = left;
                if (right <= last && Comparision()(heap_[best], heap_[right]) < 0) best = right;
                if (best == i) break;
                std::swap(heap_[i], heap_[best]);
                i = best;
            }
            return result;
        };
    }

    // Unguarded: an empty queue raises the index failure to the caller.
    const T& Peek() const {
        if (heap_.empty()) throw ArgumentOutOfRangeException("index");
        return heap_[0];
    }

    // A sorted copy, greatest first; none when the comparer fails.
    std::optional<std::vector<T>> GetSortedList() const {
        return TIVRA_GUARD_ZERO(Utility)->std::optional<std::vector<T>> {
            std::vector<T> copy(heap_);
            // Ask "a above b" directly: negating a comparer's answer overflows on INT_MIN.
            // A stable sort stays in bounds even for an inconsistent comparer.
            std::stable_sort(copy.begin(), copy.end(),
                             [this](const T& a, const T& b) { return Comparision()(a, b) > 0; });
            return copy;
        };
    }

    // Takes the sorted copy when the walk starts.
    iterator begin() const {
        auto sorted = GetSortedList();
        if (!sorted) throw NullReferenceException();
        return iterator(std::make_shared<const std::vector<T>>(std::move(*sorted)));
    }
    std::default_sentinel_t end() const { return std::default_sentinel; }

  private:
    const Comparison& Comparision() const { return comparision_; }

    std::vector<T> heap_;
    Comparison comparision_;
};

}  // namespace TivraModule::Utility
