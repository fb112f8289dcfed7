#pragma once
// Calls non-public methods marked for unit tests, by identifier. C++ cannot list a type's
// methods, so a class registers the methods it wants reachable (marked or not, public or
// not, in declaration order); the lookup rules then apply to that table: only non-public,
// marked methods are found, the first in order wins, a mark without an identifier matches
// the method's own name.
#include <any>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/util/EditorAttributes.h"

namespace TivraModule::Utility {

enum class MethodAccess { Public, NonPublic };

class PrivateInvoker {
  public:
    using Arguments = std::vector<std::any>;
    // An instance method gets the target object of the registered type.
    using InstanceMethod = std::function<std::any(void* target, const Arguments& arguments)>;
    using StaticMethod = std::function<std::any(const Arguments& arguments)>;

    struct MethodInfo {
        std::string name;
        MethodAccess access = MethodAccess::NonPublic;
        std::optional<UnitTestableAttribute> attribute;  // none: not marked
        bool isStatic = false;
        InstanceMethod instance;
        StaticMethod call;
    };

    template <typename C>
    static void RegisterMethod(std::string name, MethodAccess access,
                               std::optional<UnitTestableAttribute> attribute,
                               std::function<std::any(C& target, const Arguments& arguments)> method) {
        MethodInfo info{std::move(name), access, std::move(attribute), false, nullptr, nullptr};
        info.instance = [method](void* target, const Arguments& arguments) {
            return method(*static_cast<C*>(target), arguments);
        };
        Add(typeid(C), std::move(info));
    }

    template <typename C>
    static void RegisterStaticMethod(std::string name, MethodAccess access,
                                     std::optional<UnitTestableAttribute> attribute, StaticMethod method) {
        MethodInfo info{std::move(name), access, std::move(attribute), true, nullptr, std::move(method)};
        Add(typeid(C), std::move(info));
    }

    // The method's result (none for a method without one); none and a warning when no
    // method matches or the method fails.
    template <typename T>
    static std::any Invoke(T& target, std::string_view identifier, const Arguments& arguments) {
        return GuardRun(GuardStyle::Utility, "Invoke", [&]() -> std::any {
            const std::type_info& type = typeid(target);  // the run-time type for polymorphic T
            const MethodInfo* method = GetMethodByIdentifier(type, identifier, false);
            if (method == nullptr) throw MissingMethod("Method with identifier '", identifier, type);
            void* object = nullptr;
            if constexpr (std::is_polymorphic_v<T>) {
                object = dynamic_cast<void*>(&target);
            } else {
                object = &target;
            }
            return method->instance(object, arguments);
        });
    }

    static std::any InvokeStatic(const std::type_info& type, std::string_view identifier,
                                 const Arguments& arguments);

    template <typename T>
    static std::any InvokeStatic(std::string_view identifier, const Arguments& arguments) {
        return InvokeStatic(typeid(T), identifier, arguments);
    }

    // The first registered non-public, marked method of the kind sought whose identifier
    // (or, unmarked by one, whose name) equals `identifier`; none otherwise.
    static const MethodInfo* GetMethodByIdentifier(const std::type_info& type, std::string_view identifier,
                                                   bool isStatic);

  private:
    static void Add(const std::type_info& type, MethodInfo info);
    static TivraException MissingMethod(const char* lead, std::string_view identifier,
                                        const std::type_info& type);
};

}  // namespace TivraModule::Utility
