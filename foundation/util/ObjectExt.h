#pragma once
// Properties and fields of an object by name. C++ has no run-time member lookup, so a
// type registers the members it offers once (RegisterProperty, RegisterField); the lookup
// goes by the object's run-time type, exactly as registered (inherited members included
// only when registered for the derived type too).
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"

namespace Korvane {

class ObjectExt {
  public:
    // A public property; `set` may be left out for a read-only one. Registering a name twice
    // for one type stands for two properties of that name (an ambiguous lookup).
    template <typename C, typename V>
    static void RegisterProperty(std::string name, std::function<V(const C&)> get,
                                 std::function<void(C&, V)> set = nullptr) {
        Member member;
        if (get)
            member.get = [get](const void* object) { return std::any(get(*static_cast<const C*>(object))); };
        if (set) {
            member.set = [set](void* object, const std::any& value) {
                set(*static_cast<C*>(object), std::any_cast<const V&>(value));
            };
        }
        Properties()[std::type_index(typeid(C))].push_back({std::move(name), std::move(member)});
    }

    // An instance field, public or not.
    template <typename C, typename V>
    static void RegisterField(std::string name, V C::*field) {
        Member member;
        member.set = [field](void* object, const std::any& value) {
            static_cast<C*>(object)->*field = std::any_cast<const V&>(value);
        };
        Fields()[std::type_index(typeid(C))].push_back({std::move(name), std::move(member)});
    }

    template <typename T>
    static bool HasProperty(const T* src, std::string_view propName) {
        return Guard("HasProperty", false,
                     [&] { return FindProperty(RuntimeType(Present(src)), propName) != nullptr; });
    }

    // The property's value taken as V without conversion; V's default on any failure.
    template <typename V, typename T>
    static V GetPropValue(const T* src, std::string_view propName) {
        return Guard("GetPropValue", V{}, [&]() -> V {
            const Member& member = Required(FindProperty(RuntimeType(Present(src)), propName), propName);
            if (!member.get) throw TivraModule::ArgumentException("Property get method not found.", "");
            std::any value = member.get(MostDerived(src));
            if (!value.has_value()) throw TivraModule::NullReferenceException();
            return std::any_cast<V>(value);
        });
    }

    template <typename V, typename T>
    static std::int32_t SetPropValue(T* src, std::string_view propName, V val) {
        return Guard("SetPropValue", TivraModule::TivraConstants::Fail, [&] {
            const Member& member = Required(FindProperty(RuntimeType(Present(src)), propName), propName);
            if (!member.set) throw TivraModule::ArgumentException("Property set method not found.", "");
            member.set(const_cast<void*>(MostDerived(src)), std::any(std::move(val)));
            return TivraModule::TivraConstants::Success;
        });
    }

    template <typename V, typename T>
    static std::int32_t SetFieldValue(T* src, std::string_view propName, V val) {
        return Guard("SetFieldValue", TivraModule::TivraConstants::Fail, [&] {
            const Member* field = FindField(RuntimeType(Present(src)), propName);
            if (field == nullptr) throw TivraModule::NullReferenceException();
            field->set(const_cast<void*>(MostDerived(src)), std::any(std::move(val)));
            return TivraModule::TivraConstants::Success;
        });
    }

  private:
    struct Member {
        std::function<std::any(const void*)> get;
        std::function<void(void*, const std::any&)> set;
    };
    struct Named {
        std::string name;
        Member member;
    };
    using Table = std::map<std::type_index, std::vector<Named>>;

    static Table& Properties();
    static Table& Fields();
    // Null when the type has no such property; ambiguous names fail.
    static const Member* FindProperty(std::type_index type, std::string_view name);
    static const Member* FindField(std::type_index type, std::string_view name);
    static const Member& Required(const Member* member, std::string_view name);

    template <typename T>
    static const T& Present(const T* src) {
        if (src == nullptr) throw TivraModule::NullReferenceException();
        return *src;
    }
    template <typename T>
    static std::type_index RuntimeType(const T& object) {
        return std::type_index(typeid(object));  // the dynamic type for polymorphic T
    }
    // The registered accessors expect the object of its run-time type.
    template <typename T>
    static const void* MostDerived(const T* src) {
        if constexpr (std::is_polymorphic_v<T>) {
            return dynamic_cast<const void*>(src);
        } else {
            return src;
        }
    }

    template <typename R, typename F>
    static R Guard(std::string_view name, R fallback, F&& body) {
        return TivraModule::GuardRun(TivraModule::GuardStyle::ProfiledPlatform, name, std::move(fallback),
                                     std::forward<F>(body));
    }
};

}  // namespace Korvane
