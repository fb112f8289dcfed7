#pragma once
// What the generic helpers need to know about an element: whether it is absent (a null
// pointer, an empty optional), the default equality, the default text form and the
// default three-way order.
#include <compare>
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/core/Object.h"
#include "engine/core/TypeName.h"
#include "foundation/diagnostics/LogValue.h"
#include "foundation/diagnostics/TivraException.h"

namespace TivraModule::Utility {

namespace element_detail {
template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <typename T>
struct IsSharedPtr : std::false_type {};
template <typename T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
template <typename T>
struct IsUniquePtr : std::false_type {};
template <typename T, typename D>
struct IsUniquePtr<std::unique_ptr<T, D>> : std::true_type {};
template <typename T>
struct IsRef : std::false_type {};
template <typename T>
struct IsRef<engine::Ref<T>> : std::true_type {};
template <typename T>
struct IsPair : std::false_type {};
template <typename A, typename B>
struct IsPair<std::pair<A, B>> : std::true_type {};
}  // namespace element_detail

// Element kinds that can be absent, like the reference kinds of the original.
template <typename T>
concept NullableElement =
    std::is_pointer_v<T> || element_detail::IsOptional<T>::value || element_detail::IsSharedPtr<T>::value ||
    element_detail::IsUniquePtr<T>::value || element_detail::IsRef<T>::value || std::is_null_pointer_v<T>;

template <typename T>
bool IsNull(const T& value) {
    if constexpr (std::is_null_pointer_v<T>) {
        return true;
    } else if constexpr (element_detail::IsOptional<T>::value) {
        return !value.has_value();
    } else if constexpr (NullableElement<T>) {
        return !value;
    } else {
        (void)value;
        return false;
    }
}

// Same object or both absent; one absent: not equal; otherwise the element's own equality.
template <typename T>
bool ElementEquals(const T& a, const T& b) {
    if constexpr (NullableElement<T> && !std::is_null_pointer_v<T>) {
        bool aNull = IsNull(a);
        bool bNull = IsNull(b);
        if (aNull || bNull) return aNull && bNull;
        if constexpr (element_detail::IsOptional<T>::value) {
            return ElementEquals(*a, *b);
        } else if constexpr (element_detail::IsRef<T>::value) {
            return a.Get() == b.Get();
        } else {
            if (&*a == &*b) return true;
            using Pointee = std::remove_cvref_t<decltype(*a)>;
            if constexpr (std::equality_comparable<Pointee>) {
                return *a == *b;
            } else {
                return false;  // distinct objects without an equality of their own
            }
        }
    } else if constexpr (std::is_null_pointer_v<T>) {
        return true;
    } else {
        return a == b;
    }
}

// The element's default text form; an absent element fails.
template <typename T>
std::string ElementText(const T& value) {
    if constexpr (std::is_same_v<T, std::string>) {
        return value;
    } else if constexpr (std::is_same_v<T, std::string_view>) {
        return std::string(value);
    } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
        if (value == nullptr) throw NullReferenceException();
        return std::string(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        return value ? "True" : "False";
    } else if constexpr (std::is_same_v<T, char>) {
        return std::string(1, value);
    } else if constexpr (std::is_integral_v<T>) {
        return std::to_string(value);
    } else if constexpr (std::is_same_v<T, float>) {
        return FloatText(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        return DoubleText(static_cast<double>(value));
    } else if constexpr (std::is_enum_v<T>) {
        return std::to_string(static_cast<std::underlying_type_t<T>>(value));
    } else if constexpr (NullableElement<T>) {
        if (IsNull(value)) throw NullReferenceException();
        if constexpr (std::is_null_pointer_v<T>) {
            return std::string();
        } else {
            return ElementText(*value);
        }
    } else if constexpr (element_detail::IsPair<T>::value) {
        return "[" + ElementText(value.first) + ", " + ElementText(value.second) + "]";
    } else if constexpr (requires { value.ToString(); }) {
        auto text = value.ToString();
        if constexpr (element_detail::IsOptional<decltype(text)>::value) {
            if (!text) throw NullReferenceException();
            return *text;
        } else {
            return std::string(text);
        }
    } else {
        return engine::TypeName<T>();
    }
}

// Three-way order as -1, 0 or 1: the element's own CompareTo, else its <=> or <.
// Not-a-number orders below every number and equal to itself. An absent element cannot be
// asked (it fails); every present one orders above an absent one.
template <typename T>
int DefaultCompare(const T& a, const T& b) {
    if constexpr (NullableElement<T> && !std::is_null_pointer_v<T>) {
        if (IsNull(a)) throw NullReferenceException();
        if (IsNull(b)) return 1;
        using Pointee = std::remove_cvref_t<decltype(*a)>;
        return DefaultCompare<Pointee>(*a, *b);
    } else if constexpr (requires {
                             { a.CompareTo(b) } -> std::convertible_to<int>;
                         }) {
        int answer = a.CompareTo(b);
        return answer < 0 ? -1 : (answer > 0 ? 1 : 0);
    } else if constexpr (std::is_floating_point_v<T>) {
        bool aNan = a != a;
        bool bNan = b != b;
        if (aNan || bNan) return aNan == bNan ? 0 : (aNan ? -1 : 1);
        return a < b ? -1 : (a > b ? 1 : 0);
    } else if constexpr (std::three_way_comparable<T>) {
        auto order = a <=> b;
        return order < 0 ? -1 : (order > 0 ? 1 : 0);
    } else if constexpr (requires {
                             { a < b } -> std::convertible_to<bool>;
                         }) {
        return a < b ? -1 : (b < a ? 1 : 0);
    } else {
        static_assert(sizeof(T) == 0, "the element kind has no order");
        return 0;
    }
}

}  // namespace TivraModule::Utility
