#pragma once
// A cheap structural test run before JSON text from outside is parsed: the trimmed text is
// one braced object or one bracketed array whose outer kind of bracket balances outside
// double-quoted strings (a quote after a backslash never closes a string). Not a parser.
// Unguarded: nothing here can fail but the scans, and Validate answers false for those.
#include <optional>
#include <string>
#include <string_view>

#include "foundation/diagnostics/TivraException.h"

namespace TivraPlatform {

class JsonValidateException : public TivraModule::TivraException {
  public:
    JsonValidateException() : TivraException("") {}
    explicit JsonValidateException(std::string message) : TivraException(std::move(message)) {}
    JsonValidateException(std::string message, const std::exception& inner)
        : TivraException(std::move(message) + " ---> " + inner.what()) {}
};

class JsonValidator {
  public:
    static bool Validate(std::string_view json);
    static bool Validate(const std::string& json) { return Validate(std::string_view(json)); }
    static bool Validate(const char* json) { return json != nullptr && Validate(std::string_view(json)); }
    // Absent text is never valid.
    static bool Validate(const std::optional<std::string>& json) {
        return json && Validate(std::string_view(*json));
    }
    // Return normally when the text passes; throw JsonValidateException otherwise.
    static void ValidateObject(std::string_view json);
    static void ValidateArray(std::string_view json);
};

}  // namespace TivraPlatform
