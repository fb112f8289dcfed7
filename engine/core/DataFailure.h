#pragma once
// Texts for the console's data-failure lines (Console::LogDataFailure).
#include <exception>
#include <string>

namespace engine {

// A parse failure's text without the JSON library's "[json.exception.parse_error.101] " tag.
inline std::string ParseFailureReason(const std::exception& failure) {
    std::string text = failure.what();
    if (text.rfind("[json.exception.", 0) == 0) {
        auto close = text.find("] ");
        if (close != std::string::npos) text.erase(0, close + 2);
    }
    return text;
}

}  // namespace engine
