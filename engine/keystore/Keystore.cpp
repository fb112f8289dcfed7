/*
 * Seals and opens strings with one AES-256-GCM key that is kept in a file and cached in memory.
 * Encrypt and Decrypt take the state's mutex and ask KeyLocked for the key, which comes from
 * memory, from the file or, for Encrypt only, from a newly made file. The file helpers report a
 * ReadOutcome, which decides whether a key may be created. Functions with Locked in their name
 * expect the caller to hold the mutex.
 */
#include "engine/keystore/Keystore.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/Console.h"
#include "engine/core/TestResets.h"

namespace engine {
namespace {

using Key = std::array<unsigned char, Keystore::KeyBytes>;

// The mutex guards both other fields. An empty folder means the data folder, and an empty key
// means that it has not been loaded yet.
struct State {
    std::mutex mutex;
    std::filesystem::path folder;
    std::optional<Key> key;
};

State& S() {
    // Being a local static, this registers the test reset once, on the first use of the keystore.
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("engine::Keystore", &Keystore::ResetForTests);
    static State state;
    return state;
}

// The bytes are wiped first because reset() alone would leave them in memory. OPENSSL_cleanse is
// used since a compiler may drop a plain memset on memory that is not read again.
void Forget(std::optional<Key>& key) {
    if (key) OPENSSL_cleanse(key->data(), key->size());
    key.reset();
}

// Closes the descriptor on each way out of the scope; a failed open leaves a negative value, which
// is skipped.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Does not lock by itself: the callers already hold the mutex, and std::mutex cannot be taken
// twice by one thread.
std::filesystem::path KeyFileLocked() {
    std::filesystem::path folder = S().folder.empty() ? ApplicationInfo::persistentDataPath() : S().folder;
    return folder / Keystore::KeyFileName;
}

// Missing allows a new key to be made, Damaged first has the file moved aside, and Failed leaves
// the file alone and yields no key.
enum class ReadOutcome { Read, Missing, Damaged, Failed };

ReadOutcome ReadKey(const std::filesystem::path& file, Key& key) {
    // O_NOFOLLOW makes a symbolic link in the file's place fail to open. That ends as Failed, not
    // Missing, so no new key is made.
    Fd in{::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
    if (in.fd < 0) {
        if (errno == ENOENT) return ReadOutcome::Missing;
        Console::LogError(fmt::format("Keystore: cannot open {}: {}", file.string(), std::strerror(errno)));
        return ReadOutcome::Failed;
    }
    struct stat info {};
    // Checking the open descriptor rather than the path means that the file examined is the one
    // read below, even if the path changes meanwhile.
    if (::fstat(in.fd, &info) != 0 || !S_ISREG(info.st_mode)) return ReadOutcome::Damaged;
    if (static_cast<std::size_t>(info.st_size) != key.size()) return ReadOutcome::Damaged;
    // Someone widened it: the key is for this user only.
    if ((info.st_mode & 077) != 0 && ::fchmod(in.fd, 0600) != 0)
        Console::LogWarning(fmt::format("Keystore: cannot make {} private", file.string()));
    std::size_t got = 0;
    // read may deliver fewer bytes than asked or be interrupted by a signal, so it goes on until
    // the key is full. An early end or another error counts as damaged.
    while (got < key.size()) {
        ssize_t n = ::read(in.fd, key.data() + got, key.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return ReadOutcome::Damaged;
        got += static_cast<std::size_t>(n);
    }
    return ReadOutcome::Read;
}

// Continues after short writes: if 20 of 32 bytes are taken, the next call starts at offset 20
// with 12 left. False leaves the file incomplete, and the caller removes it.
bool WriteAll(int fd, const unsigned char* data, std::size_t size) {
    std::size_t put = 0;
    while (put < size) {
        ssize_t n = ::write(fd, data + put, size - put);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        put += static_cast<std::size_t>(n);
    }
    return true;
}

// A new key written under a temporary name and linked into place: a reader never sees a
// half-written key, and a key another process made first wins (link refuses to replace).
ReadOutcome CreateKey(const std::filesystem::path& file, Key& key) {
    std::error_code ec;
    // The error is not checked here; if the folder is still absent, opening the temporary file
    // below fails and is reported.
    std::filesystem::create_directories(file.parent_path(), ec);
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) {
        Console::LogError("Keystore: no random bytes for a key");
        return ReadOutcome::Failed;
    }
    // The process id separates processes and the counter separates calls within one; O_EXCL
    // refuses a name that is already taken.
    static std::atomic<int> counter{0};
    std::filesystem::path temp = file;
    temp += fmt::format(".tmp-{}-{}", static_cast<long>(::getpid()), ++counter);
    {
        Fd out{::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600)};
        // The bytes are synced before the link is made, so the final name does not appear ahead of
        // its contents if the system crashes.
        if (out.fd < 0 || !WriteAll(out.fd, key.data(), key.size()) || ::fsync(out.fd) != 0) {
            Console::LogError(
                fmt::format("Keystore: cannot write {}: {}", temp.string(), std::strerror(errno)));
            std::filesystem::remove(temp, ec);
            return ReadOutcome::Failed;
        }
    }
    int linked = ::link(temp.c_str(), file.c_str());
    // Saved at once, because removing the temporary file can overwrite errno.
    int linkError = errno;
    std::filesystem::remove(temp, ec);
    if (linked != 0) {
        // Reading the existing file replaces the bytes generated here, so both processes go on
        // with the same key.
        if (linkError == EEXIST) return ReadKey(file, key);
        Console::LogError(
            fmt::format("Keystore: cannot create {}: {}", file.string(), std::strerror(linkError)));
        return ReadOutcome::Failed;
    }
    // Syncing the folder makes the new name itself durable. The key is already usable, so a
    // failure here does not change the result.
    Fd folder{::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (folder.fd >= 0) ::fsync(folder.fd);
    return ReadOutcome::Read;
}

// The key, read (or, when `create`, made) on first use and then held.
const Key* KeyLocked(bool create) {
    State& s = S();
    // The pointer is valid only while the mutex is held, since SetFolder and ResetForTests wipe
    // the key it points to.
    if (s.key) return &*s.key;
    const std::filesystem::path file = KeyFileLocked();
    Key key{};
    ReadOutcome outcome = ReadKey(file, key);
    if (outcome == ReadOutcome::Damaged) {
        // Unusable for anything: set aside, so a new key lets the game save again.
        Console::LogError(fmt::format("Keystore: {} is damaged; set aside", file.string()));
        std::filesystem::path aside = file;
        aside += ".damaged";
        std::error_code ec;
        std::filesystem::rename(file, aside, ec);
        // If the rename failed, link in CreateKey finds the old file, ReadKey reports it as
        // damaged again, and the caller gets no key.
        outcome = ReadOutcome::Missing;
    }
    if (outcome == ReadOutcome::Missing && create) outcome = CreateKey(file, key);
    if (outcome != ReadOutcome::Read) {
        OPENSSL_cleanse(key.data(), key.size());
        return nullptr;
    }
    s.key = key;
    // The local copy is wiped as well, so the held one in State is the one that remains.
    OPENSSL_cleanse(key.data(), key.size());
    return &*s.key;
}

struct CipherContext {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

std::string Base64(const std::vector<unsigned char>& bytes) {
    // Each started group of 3 bytes takes 4 characters: 33 bytes give 44. EVP_EncodeBlock also
    // writes a closing NUL, which lands on the string's own terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                            static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

bool IsBase64Char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// EVP_DecodeBlock tolerates surrounding whitespace and counts padding as zero bytes, so the
// alphabet is checked and the padding cut off here. 28 bytes arrive as 40 characters ending in
// "=="; they decode to 30 bytes, and 2 are removed.
std::optional<std::vector<unsigned char>> FromBase64(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0 || text.size() > INT_MAX) return std::nullopt;
    std::size_t padding = 0;
    if (text.back() == '=') ++padding;
    if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
    for (std::size_t i = 0; i < text.size() - padding; ++i)
        if (!IsBase64Char(text[i])) return std::nullopt;
    std::vector<unsigned char> out(text.size() / 4 * 3);
    int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
    if (n < 0 || static_cast<std::size_t>(n) < padding) return std::nullopt;
    out.resize(static_cast<std::size_t>(n) - padding);
    return out;
}

}  // namespace

std::optional<std::string> Keystore::Encrypt(std::string_view plain) {
    // OpenSSL takes lengths as int; the margin of 64 covers the 28 bytes of nonce and tag.
    if (plain.size() > static_cast<std::size_t>(INT_MAX) - 64) {
        Console::LogError("Keystore: the value is too large to seal");
        return std::nullopt;
    }
    // Five plain bytes make 33: nonce at 0 to 11, ciphertext at 12 to 16, tag at 17 to 32.
    std::vector<unsigned char> sealed(NonceBytes + plain.size() + TagBytes);
    std::lock_guard lock(S().mutex);
    const Key* key = KeyLocked(true);
    if (key == nullptr) {
        Console::LogError("Keystore: no key; nothing is sealed");
        return std::nullopt;
    }
    // Each call needs its own nonce: using one twice under the same key breaks both the secrecy
    // and the authentication of GCM.
    if (RAND_bytes(sealed.data(), static_cast<int>(NonceBytes)) != 1) {
        Console::LogError("Keystore: no random bytes for a nonce");
        return std::nullopt;
    }
    CipherContext c;
    int n = 0;
    int total = 0;
    unsigned char* body = sealed.data() + NonceBytes;
    // The order matters: the cipher is chosen first, then the nonce length, and only then are key
    // and nonce supplied. The chain stops at the first failure.
    bool ok =
        c.ctx != nullptr && EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(NonceBytes), nullptr) == 1 &&
        EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, key->data(), sealed.data()) == 1 &&
        EVP_EncryptUpdate(c.ctx, body, &n, reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) == 1;
    total = n;
    ok = ok && EVP_EncryptFinal_ex(c.ctx, body + total, &n) == 1;
    total += n;
    // GCM adds no padding, so the ciphertext is as long as the plain text. The tag exists only
    // after the final step and is written right behind it.
    ok = ok && static_cast<std::size_t>(total) == plain.size() &&
         EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(TagBytes), body + total) == 1;
    if (!ok) {
        Console::LogError("Keystore: sealing failed");
        return std::nullopt;
    }
    return std::string(Prefix) + Base64(sealed);
}

std::optional<std::string> Keystore::Decrypt(std::string_view sealedText) {
    if (!LooksSealed(sealedText)) return std::nullopt;
    auto bytes = FromBase64(sealedText.substr(std::strlen(Prefix)));
    // Anything under 28 bytes cannot hold nonce and tag, and would make the unsigned subtraction
    // for length wrap around. Exactly 28 is a sealed empty string.
    if (!bytes || bytes->size() < NonceBytes + TagBytes) return std::nullopt;
    std::lock_guard lock(S().mutex);
    const Key* key = KeyLocked(false);
    if (key == nullptr) return std::nullopt;
    const std::size_t length = bytes->size() - NonceBytes - TagBytes;
    const unsigned char* body = bytes->data() + NonceBytes;
    std::vector<unsigned char> tag(body + length, body + length + TagBytes);
    std::string plain(length, '\0');
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    CipherContext c;
    int n = 0;
    bool ok =
        c.ctx != nullptr && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(NonceBytes), nullptr) == 1 &&
        EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, key->data(), bytes->data()) == 1 &&
        EVP_DecryptUpdate(c.ctx, out, &n, body, static_cast<int>(length)) == 1 &&
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(TagBytes), tag.data()) == 1;
    int total = n;
    // The tag is checked here: altered or foreign values end as none.
    ok = ok && EVP_DecryptFinal_ex(c.ctx, out + total, &n) == 1;
    if (!ok) {
        // The update step has already written plain text that failed the tag check, so it is wiped
        // before returning.
        OPENSSL_cleanse(plain.data(), plain.size());
        return std::nullopt;
    }
    return plain;
}

bool Keystore::LooksSealed(std::string_view text) {
    // substr stops at the end of a shorter text, so "v1" simply compares unequal.
    return text.substr(0, std::strlen(Prefix)) == Prefix;
}

std::filesystem::path Keystore::KeyFile() {
    std::lock_guard lock(S().mutex);
    return KeyFileLocked();
}

void Keystore::SetFolder(std::filesystem::path folder) {
    std::lock_guard lock(S().mutex);
    S().folder = std::move(folder);
    // The held key belongs to the previous folder; kept, it would go on sealing values that the
    // new folder's key cannot open.
    Forget(S().key);
}

void Keystore::ResetForTests() {
    std::lock_guard lock(S().mutex);
    Forget(S().key);
}

}  // namespace engine
