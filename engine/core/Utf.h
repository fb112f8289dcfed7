#pragma once
// UTF-8 inside; UTF-16 where the system counts or cuts text in UTF-16 code units.
// Invalid UTF-8 decodes as U+FFFD, one per bad byte.
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

std::u16string ToUtf16(std::string_view utf8);
std::string ToUtf8(std::u16string_view utf16);
// Number of UTF-16 code units the text takes.
std::size_t Utf16Length(std::string_view utf8);
// The first `units` UTF-16 code units of the text (a surrogate pair is never split).
std::string Utf16Prefix(std::string_view utf8, std::size_t units);

}  // namespace engine
