/*
 * Keeps a table of registered methods per type and resolves identifiers against it. Registration
 * appends rows, lookup returns a pointer into them, and the static call runs the found row's
 * function with the caller's arguments. Instance calls share the same lookup from the header
 * template.
 */
#include "foundation/util/PrivateInvoker.h"

#include <map>

#include "engine/core/TypeName.h"

namespace TivraModule::Utility {
namespace {

class MissingMethodException : public TivraException {
  public:
    using TivraException::TivraException;
};

std::map<std::type_index, std::vector<PrivateInvoker::MethodInfo>>& Methods() {
    static std::map<std::type_index, std::vector<PrivateInvoker::MethodInfo>> table;
    return table;
}

}  // namespace

void PrivateInvoker::Add(const std::type_info& type, MethodInfo info) {
    // Appending keeps registration order, which decides between equal identifiers. Growth may move
    // the rows, so a pointer from an earlier lookup must not be held across another registration
    // for that type.
    Methods()[std::type_index(type)].push_back(std::move(info));
}

TivraException PrivateInvoker::MissingMethod(const char* lead, std::string_view identifier,
                                             const std::type_info& type) {
    return MissingMethodException(std::string(lead) + std::string(identifier) + "' not found in " +
                                  engine::TypeNameOf(type) + ".");
}

const PrivateInvoker::MethodInfo* PrivateInvoker::GetMethodByIdentifier(const std::type_info& type,
                                                                        std::string_view identifier,
                                                                        bool isStatic) {
    return GuardRun(GuardStyle::Utility, "GetMethodByIdentifier", [&]() -> const MethodInfo* {
        auto it = Methods().find(std::type_index(type));
        if (it == Methods().end()) return nullptr;
        for (const MethodInfo& method : it->second) {
            if (method.isStatic != isStatic || method.access != MethodAccess::NonPublic || !method.attribute)
                continue;
            // An identifier on the mark hides the method's own name: a method Foo marked "bar" is
            // found as "bar", not as "Foo".
            const auto& mark = method.attribute->Identifier();
            if (mark ? *mark == identifier : method.name == identifier) return &method;
        }
        return nullptr;
    });
}

std::any PrivateInvoker::InvokeStatic(const std::type_info& type, std::string_view identifier,
                                      const Arguments& arguments) {
    return GuardRun(GuardStyle::Utility, "InvokeStatic", [&]() -> std::any {
        // Passing true skips instance rows, whose `call` is empty.
        const MethodInfo* method = GetMethodByIdentifier(type, identifier, true);
        if (method == nullptr) throw MissingMethod("Static method with identifier '", identifier, type);
        return method->call(arguments);
    });
}

}  // namespace TivraModule::Utility
