#pragma once
// Where a text or a layout's children sit inside their box: one of nine positions, read from
// templates by name.
#include <optional>
#include <string_view>

namespace engine {

enum class TextAnchor {
    UpperLeft = 0,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

// The anchor of that exact name ("MiddleCenter"); nothing for any other text.
inline std::optional<TextAnchor> ParseTextAnchor(std::string_view name) {
    static constexpr std::string_view kNames[] = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                                  "MiddleLeft", "MiddleCenter", "MiddleRight",
                                                  "LowerLeft",  "LowerCenter",  "LowerRight"};
    for (int i = 0; i < 9; ++i) {
        if (name == kNames[i]) return static_cast<TextAnchor>(i);
    }
    return std::nullopt;
}

}  // namespace engine
