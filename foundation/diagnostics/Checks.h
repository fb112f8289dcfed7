#pragma once
// Explicit checks for what would otherwise be undefined behaviour: each throws a failure
// object, to be caught by the enclosing operation guard.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "foundation/diagnostics/TivraException.h"

namespace TivraModule::Checks {

template <typename P>
void NotNull(const P& pointer, const char* what = nullptr) {
    if (!pointer) {
        if (what != nullptr) throw NullReferenceException(std::string(what) + " is null");
        throw NullReferenceException();
    }
}

template <typename P>
void ArgumentNotNull(const P& pointer, const std::string& paramName) {
    if (!pointer) throw ArgumentNullException(paramName);
}

// Index into a sized container; a negative or too large index throws.
template <typename C, typename I>
decltype(auto) At(C& container, I index) {
    if (index < 0 || static_cast<std::size_t>(index) >= container.size()) throw IndexOutOfRangeException();
    return container[static_cast<std::size_t>(index)];
}

template <typename T>
T Add(T a, T b) {
    T out{};
    if (__builtin_add_overflow(a, b, &out)) throw OverflowException();
    return out;
}

template <typename T>
T Subtract(T a, T b) {
    T out{};
    if (__builtin_sub_overflow(a, b, &out)) throw OverflowException();
    return out;
}

template <typename T>
T Multiply(T a, T b) {
    T out{};
    if (__builtin_mul_overflow(a, b, &out)) throw OverflowException();
    return out;
}

// Integer division: zero divisors throw; the one overflowing quotient (min / -1) throws too.
template <typename T>
T Divide(T a, T b) {
    if (b == 0) throw DivideByZeroException();
    if constexpr (std::numeric_limits<T>::is_signed) {
        if (a == std::numeric_limits<T>::min() && b == T(-1)) throw OverflowException();
    }
    return a / b;
}

template <typename T>
T Remainder(T a, T b) {
    if (b == 0) throw DivideByZeroException();
    if constexpr (std::numeric_limits<T>::is_signed) {
        if (b == T(-1)) return 0;
    }
    return a % b;
}

}  // namespace TivraModule::Checks
