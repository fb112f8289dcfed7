/*
 * Turns environments into the texts that key the configuration blocks, and back. Reading is
 * lenient: "Production" with a capital matches nothing and becomes Staging, so a misspelt name
 * does not select the production block.
 */
#include "backend/config/Environment.h"

namespace Backend {

std::string EnvironmentsString::From(Environment environment) {
    switch (environment) {
        case Environment::Staging:
            return "staging";
        case Environment::Production:
            return "production";
        case Environment::Development:
            return "dev";
    }
    return "";
}

Environment EnvironmentsString::ToEnv(const std::optional<std::string>& text) {
    if (!text) return Environment::Staging;
    if (*text == "production") return Environment::Production;
    if (*text == "dev") return Environment::Development;
    return Environment::Staging;
}

}  // namespace Backend
