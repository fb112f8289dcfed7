#pragma once
// Secrets of the account services: random ids, passwords and tokens, token digests,
// the sealing of stored passwords (AES-256-GCM under the key file) and constant-time
// comparison. Nothing here logs what it handles.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace TivraBackend::Secrets {

constexpr std::size_t KeyBytes = 32;

// Lower-case hex of that many random bytes.
std::string RandomHex(std::size_t bytes);
// Letters and digits, evenly drawn.
std::string RandomPassword(std::size_t length);
// Lower-case hex SHA-256 of the text.
std::string Sha256Hex(std::string_view text);
bool ConstantTimeEqual(std::string_view a, std::string_view b);

// The key file's 32 bytes; made (mode 0600) when absent. None and the reason when the file
// cannot be made or does not hold exactly 32 bytes.
std::optional<std::string> LoadOrCreateKey(const std::filesystem::path& file, std::string& error);

// Base64 of nonce, ciphertext and tag; the plain text is only ever held in memory.
std::string Seal(std::string_view plain, std::string_view key);
// None when the text is not one of ours or does not open under the key.
std::optional<std::string> Open(std::string_view sealed, std::string_view key);

}  // namespace TivraBackend::Secrets
