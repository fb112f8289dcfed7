#pragma once
// Turns a response body into UTF-8 text by the charset its Content-Type names.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The charset parameter of a Content-Type value, lower-cased and unquoted; empty when none.
std::string CharsetOf(std::string_view contentType);
// UTF-8 when the charset is absent, UTF-8 or unknown; a leading byte-order mark is dropped
// and bytes that do not decode become U+FFFD.
std::string DecodeBodyText(const std::vector<std::uint8_t>& body, std::string_view contentType);

}  // namespace engine
