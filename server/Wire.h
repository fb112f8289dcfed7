#pragma once
// The back-end's own handling of what travels on the wire: query splitting and
// percent-escapes, strict Base64, the request cipher (AES-128-CBC with key = IV) and
// inflating bodies. Shares nothing with the client modules on purpose, so a fault on
// one side cannot hide behind the same code on the other.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace TivraBackend::Wire {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Escapes in either hex case; "+" is a blank only when asked. None for a broken escape.
std::optional<std::string> PercentDecode(std::string_view text, bool plusIsBlank);
// Letters, digits and "-_.~" stay; every other byte becomes an upper-case escape.
std::string PercentEncode(std::string_view text);
// "a=1&b=x=y" split at "&" and each at its first "=", names and values decoded, in
// order; empty pieces (a final "&") are skipped. None when an escape is broken.
std::optional<Pairs> SplitQuery(std::string_view query);
// The value of the first pair with the name, if any.
std::optional<std::string> Find(const Pairs& pairs, std::string_view name);

std::string Base64Encode(std::string_view bytes);
// RFC 4648 with "=" padding, no line breaks, no stray characters, zero unused bits.
std::optional<std::string> Base64Decode(std::string_view text);

bool IsUtf8(std::string_view text);

// Base64 ciphertext of the text under the 16-byte key (used as the IV too).
std::optional<std::string> Encipher(std::string_view plain, std::string_view key);
// The UTF-8 plain text, or none: not Base64, not whole blocks, any padding byte wrong,
// not UTF-8.
std::optional<std::string> Decipher(std::string_view base64, std::string_view key);

// A gzip or zlib body inflated; none when it does not inflate.
std::optional<std::string> Inflate(std::string_view body);

}  // namespace TivraBackend::Wire
