/*
 * Tests in one pass, without building a tree, whether text has the outer shape of a JSON object or
 * array. Validate picks the scan by the first and last characters and turns its exception into
 * false; ValidateObject and ValidateArray let it reach direct callers.
 */
#include "platform/util/JsonValidator.h"

namespace TivraPlatform {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Counts one kind of bracket only, so {"a":[} passes and is left to the parser.
void Scan(std::string_view json, char open, char close) {
    long depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < json.size(); ++i) {
        char c = json[i];
        if (c == '"' && (i == 0 || json[i - 1] != '\\')) {
            inString = !inString;
            continue;
        }
        if (inString) continue;
        if (c == open) {
            ++depth;
        } else if (c == close) {
            // Fails at once, because "}{" would be back at depth 0 by the end.
            if (--depth < 0) throw JsonValidateException();
        }
    }
    if (depth != 0 || inString) throw JsonValidateException();
}

}  // namespace

bool JsonValidator::Validate(std::string_view json) {
    if (json.empty()) return false;
    std::string_view trimmed = Trim(json);
    if (trimmed.empty()) return false;
    try {
        if (trimmed.front() == '{' && trimmed.back() == '}') {
            ValidateObject(trimmed);
            return true;
        }
        if (trimmed.front() == '[' && trimmed.back() == ']') {
            ValidateArray(trimmed);
            return true;
        }
    } catch (const JsonValidateException&) {
        return false;
    }
    // Reached by bare values such as 12 and by mismatched ends such as "{]".
    return false;
}

void JsonValidator::ValidateObject(std::string_view json) {
    Scan(json, '{', '}');
}

void JsonValidator::ValidateArray(std::string_view json) {
    Scan(json, '[', ']');
}

}  // namespace TivraPlatform
