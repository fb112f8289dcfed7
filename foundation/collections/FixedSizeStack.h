#pragma once
// A last-in, first-out stack over a fixed array: a push onto a full stack drops the oldest
// (bottom) element, so it always keeps the most recent pushes.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "foundation/collections/ElementTraits.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"

namespace TivraModule::Utility {

template <typename T>
class FixedSizeStack {
  public:
    static constexpr const char* EmptyMessage = "Stack is empty.";

    // From the top down; reads the array at every step, so changes during a walk show.
    class iterator {
      public:
        using iterator_concept = std::input_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;

        iterator() = default;
        iterator(const FixedSizeStack* stack, std::int32_t index) : stack_(stack), index_(index) {}
        const T& operator*() const { return stack_->items_[static_cast<std::size_t>(index_)]; }
        iterator& operator++() {
            --index_;
            return *this;
        }
        void operator++(int) { --index_; }
        friend bool operator==(const iterator& it, std::default_sentinel_t) { return it.index_ < 0; }

      private:
        const FixedSizeStack* stack_ = nullptr;
        std::int32_t index_ = -1;
    };

    // A negative size is refused here, to the caller.
    explicit FixedSizeStack(std::int32_t size) : maxSize_(size) {
        if (size < 0) throw ArgumentOutOfRangeException("size");
        items_.resize(static_cast<std::size_t>(size));
    }

    std::int32_t Push(T item) {
        return TIVRA_GUARD(Utility, TivraConstants::Fail) {
            if (top_ == maxSize_ - 1) {
                // Full (or of capacity 0, where there is nothing to shift into).
                if (maxSize_ == 0) throw ArgumentOutOfRangeException("length");
                for (std::int32_t i = 1; i <= top_; ++i) items_[i - 1] = std::move(items_[i]);
                items_[top_] = std::move(item);
            } else {
                ++top_;
                items_[top_] = std::move(item);
            }
            return TivraConstants::Success;
        };
    }

    T Pop() {
        return TIVRA_GUARD_ZERO(Utility)->T {
            if (top_ == -1) throw InvalidOperationException(EmptyMessage);
            T item = std::move(items_[top_]);
            items_[top_] = T{};  // holds nothing of a popped element
            --top_;
            return item;
        };
    }

    T Peek() const {
        return TIVRA_GUARD_ZERO(Utility)->T {
            if (top_ == -1) throw InvalidOperationException(EmptyMessage);
            return items_[top_];
        };
    }

    std::int32_t Clear() {
        return TIVRA_GUARD(Utility, TivraConstants::Fail) {
            for (std::int32_t i = 0; i <= top_; ++i) items_[i] = T{};
            top_ = -1;
            return TivraConstants::Success;
        };
    }

    // Bottom to top; an absent element met before a match cannot be asked and fails.
    bool Contains(const T& item) const {
        return TIVRA_GUARD_ZERO(Utility) {
            for (std::int32_t i = 0; i <= top_; ++i) {
                if (IsNull(items_[i])) throw NullReferenceException();
                if (ElementEquals<T>(items_[i], item)) return true;
            }
            return false;
        };
    }

    std::int32_t Count() const { return top_ + 1; }

    iterator begin() const { return iterator(this, top_); }
    std::default_sentinel_t end() const { return std::default_sentinel; }

  private:
    std::vector<T> items_;
    std::int32_t top_ = -1;
    std::int32_t maxSize_;
};

}  // namespace TivraModule::Utility
