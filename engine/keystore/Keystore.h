#pragma once
// The device's protected key storage as the desktop has it: an encrypt and decrypt service
// whose key never leaves it. The key is 32 random bytes in a file of its own in the data
// folder (mode 0600, created atomically, never inside the preference store); values are
// sealed with AES-256-GCM under a fresh random nonce and stored as
// "v1:" + Base64(nonce | ciphertext | tag). Thread-safe.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Keystore {
  public:
    static constexpr const char* KeyFileName = "keystore.key";
    static constexpr const char* Prefix = "v1:";
    static constexpr std::size_t KeyBytes = 32;
    static constexpr std::size_t NonceBytes = 12;
    static constexpr std::size_t TagBytes = 16;

    // The sealed text; none (with an error line) when no key can be read or made.
    static std::optional<std::string> Encrypt(std::string_view plain);
    // The plain text; none when the text is not a sealed value of this key (another key,
    // altered, truncated, no "v1:"), or when there is no key. Never creates a key.
    static std::optional<std::string> Decrypt(std::string_view sealed);
    // Whether the text has the sealed form's prefix (says nothing about the key).
    static bool LooksSealed(std::string_view text);

    // Where the key file lives: the data folder unless a folder was set.
    static std::filesystem::path KeyFile();
    // Empty: back to the data folder. Drops the key held in memory.
    static void SetFolder(std::filesystem::path folder);
    // Forgets the key held in memory (the next use reads the file again), as a new run does.
    static void ResetForTests();
};

}  // namespace engine
