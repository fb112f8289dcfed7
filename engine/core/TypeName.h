#pragma once
// The one source of type names in texts: the unqualified class name, as the
// system's log lines print it ("Platform", not "TivraPlatform::Platform").
#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

namespace engine {

inline std::string Demangle(const char* mangled) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                               std::free);
    return (status == 0 && out) ? std::string(out.get()) : std::string(mangled);
}

// Strips namespaces and template arguments' namespaces stay as they are.
inline std::string ShortTypeName(const std::string& full) {
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < full.size(); ++i) {
        char c = full[i];
        if (c == '<')
            ++depth;
        else if (c == '>')
            --depth;
        else if (depth == 0 && c == ':' && i + 1 < full.size() && full[i + 1] == ':') {
            start = i + 2;
            ++i;
        }
    }
    return full.substr(start);
}

inline std::string TypeNameOf(const std::type_info& info) {
    return ShortTypeName(Demangle(info.name()));
}

template <typename T>
std::string TypeName() {
    return TypeNameOf(typeid(T));
}

}  // namespace engine
