#pragma once
// The back-end environments, their texts as keys of the configuration asset, and the keys
// of the service sections.
#include <cstdint>
#include <optional>
#include <string>

namespace Backend {

enum class Environment : std::int32_t { Staging = 0, Production = 1, Development = 2 };

class EnvironmentsString {
  public:
    // "staging", "production", "dev"; the empty text for any other value.
    static std::string From(Environment environment);
    // Exact, case-sensitive; anything else (empty and absent too) is Staging.
    static Environment ToEnv(const std::optional<std::string>& text);
};

struct ConfigKey {
    static constexpr const char* Varnok = "varnok";
    static constexpr const char* Mirrane = "mirrane";
    static constexpr const char* Yulen = "yulen";
    static constexpr const char* Plakko = "plakko";
    static constexpr const char* Orrin = "orrin";
    static constexpr const char* Kasprel = "kasprel";
    static constexpr const char* Dornix = "dornix";
    static constexpr const char* Rishel = "rishel";
    static constexpr const char* Stavro = "stavro";
    static constexpr const char* Cobrix = "cobrix";
    static constexpr const char* Quibel = "quibel";
    static constexpr const char* RemoteConfig = "remoteconfig";
};

}  // namespace Backend
