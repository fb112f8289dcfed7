/*
 * Answers questions about the running program and its machine: names and version from a settings
 * file, the data folder, the launch link, a device id, memory and network state. Initialize reads
 * the settings and command line into one shared state, and the getters copy values out under its
 * mutex. The data folder and device id are worked out on first request, cached, and dropped when
 * Initialize runs again, since both depend on the identifier. Slow work such as file access and
 * starting programs happens with the mutex released, and the result is stored only if the
 * identifier is still the same. Opening a link passes a scheme check before a custom launcher or
 * xdg-open gets it.
 */
#include "engine/core/ApplicationInfo.h"

#include <fmt/format.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <thread>

#include "engine/core/Console.h"
#include "engine/core/SystemInfo.h"
#include "engine/core/TestResets.h"

// POSIX leaves this declaration to the program; the opener is started with this environment.
extern char** environ;

namespace engine {

const char* RuntimePlatformName(RuntimePlatform platform) {
    // Without a default case the compiler can warn when a new enumerator has no name here. A value
    // outside the enumeration falls through to "Unknown".
    switch (platform) {
        case RuntimePlatform::LinuxPlayer:
            return "LinuxPlayer";
        case RuntimePlatform::WindowsPlayer:
            return "WindowsPlayer";
        case RuntimePlatform::OSXPlayer:
            return "OSXPlayer";
        case RuntimePlatform::Android:
            return "Android";
        case RuntimePlatform::IPhonePlayer:
            return "IPhonePlayer";
        case RuntimePlatform::LinuxEditor:
            return "LinuxEditor";
    }
    return "Unknown";
}
namespace {

// The mutex guards the other fields. It is not recursive, so code that holds it must not call a
// public method that locks it again.
struct AppState {
    std::mutex mutex;
    std::string identifier = ApplicationInfo::kDefaultIdentifier;
    std::string version = ApplicationInfo::kDefaultVersion;
    std::string productName = ApplicationInfo::kDefaultProductName;
    std::string companyName = ApplicationInfo::kDefaultCompanyName;
    std::vector<std::string> commandLine;
    // The link the program was started with, or the one last given to SetAbsoluteURL.
    std::string absoluteURL;
    std::vector<std::string> extraSchemes;  // lower case
    // Empty means xdg-open is used.
    std::function<bool(const std::string&)> launcher;
    std::optional<NetworkReachability> reachabilityOverride;
    std::optional<std::filesystem::path> dataPath;  // set once created
    // Empty until first worked out.
    std::string deviceId;
};

AppState& State() {
    // Registers the reset once, on first use of the state.
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("engine::ApplicationInfo", &ApplicationInfo::ResetForTests);
    static AppState* state = new AppState();  // never destroyed: asked for during exit
    return *state;
}

char ToLower(char c) {
    // Changes ASCII letters only, whatever the locale, so scheme comparison gives the same answer
    // on every machine.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Lower(std::string text) {
    for (char& c : text) c = ToLower(c);
    return text;
}

bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsControl(char c) {
    // Plain char may be signed. Without the cast a UTF-8 byte such as 0xC3 would be negative, fall
    // below 0x20 and count as a control character.
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// Log lines must stay one line whatever the caller passed.
std::string Printable(const std::string& text) {
    // The limit counts input bytes, not output: an escaped byte takes four characters, so a
    // newline is written as \x0a. A text of 201 bytes loses its last byte and gains "...".
    constexpr std::size_t kMax = 200;
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < kMax; ++i) {
        char c = text[i];
        if (IsControl(c)) {
            out += fmt::format("\\x{:02x}", static_cast<unsigned char>(c));
        } else {
            out += c;
        }
    }
    if (text.size() > kMax) out += "...";
    return out;
}

// The identifier becomes a folder name: no separators, no "." or "..", no hidden folder.
bool IsValidIdentifier(const std::string& id) {
    // Refusing a leading dot covers ".", ".." and hidden names in one test. The empty check must
    // come first, because front() on an empty string is undefined.
    if (id.empty() || id.size() > 255 || id.front() == '.') return false;
    for (char c : id) {
        // A slash fails here, so "a/b" cannot add a folder level below the data folder.
        if (!IsAlpha(c) && !IsDigit(c) && c != '.' && c != '-' && c != '_') return false;
    }
    return true;
}

std::string DefaultScheme(const std::string& identifier) {
    // Only the part after the last dot is used: "com.example.Game" gives "game-deeplink". An
    // identifier without a dot is used whole.
    auto dot = identifier.rfind('.');
    std::string last = dot == std::string::npos ? identifier : identifier.substr(dot + 1);
    return Lower(last) + "-deeplink";
}

// Why the URL may not be opened, or nothing when it may.
std::optional<std::string> RefusalReason(const std::string& url, const std::string& identifier,
                                         const std::vector<std::string>& extraSchemes) {
    // The checks run from cheap to specific, and the later ones rely on the earlier: front() needs
    // a non-empty URL, and the scan for the colon needs a first letter already checked.
    if (url.empty()) return "empty URL";
    // xdg-open would read a leading '-' as an option.
    if (url.front() == '-') return "URL starts with '-'";
    for (char c : url) {
        if (IsControl(c)) return "URL contains a control character";
    }
    if (!IsAlpha(url.front())) return "URL has no scheme";
    // Starts at 1 because the first character has just been checked as a letter, so ":x" never
    // gets this far.
    std::size_t colon = 1;
    while (colon < url.size() && url[colon] != ':') {
        char c = url[colon];
        if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.') return "URL has no scheme";
        ++colon;
    }
    if (colon >= url.size()) return "URL has no scheme";
    // "mailto:" has its colon at 6 and a size of 7, so it is refused here.
    if (colon + 1 >= url.size()) return "URL has nothing after its scheme";
    std::string scheme = Lower(url.substr(0, colon));
    if (scheme == "http" || scheme == "https" || scheme == "mailto") return std::nullopt;
    // The application's own deep links are allowed without being registered.
    if (scheme == DefaultScheme(identifier)) return std::nullopt;
    for (const std::string& extra : extraSchemes) {
        // Compared directly, because AddAllowedUrlScheme stores its entries in lower case.
        if (scheme == extra) return std::nullopt;
    }
    return fmt::format("scheme '{}' is not allowed", scheme);
}

// xdg-open with the URL as its only argument; the child is reaped on a detached thread.
bool SpawnOpener(const std::string& url) {
    std::string program = "xdg-open";
    // argv takes pointers to writable characters, so both arguments are copied into buffers with
    // their own terminators. The buffers must live until posix_spawnp returns. No shell is
    // involved, so the URL arrives as one argument whatever characters it holds.
    std::vector<char> arg0(program.begin(), program.end());
    arg0.push_back('\0');
    std::vector<char> arg1(url.begin(), url.end());
    arg1.push_back('\0');
    char* argv[] = {arg0.data(), arg1.data(), nullptr};

    // The child should not inherit signals the engine blocks on its own threads.
    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0) {
        Console::LogError("ApplicationInfo.OpenURL: could not prepare the opener");
        return false;
    }
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    // The mask set above has no effect without this flag.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);

    pid_t pid = 0;
    // Searches PATH for the program. The error comes back as the return value, not through errno,
    // which is why rc goes to strerror.
    int rc = posix_spawnp(&pid, program.c_str(), nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        Console::LogError(
            fmt::format("ApplicationInfo.OpenURL: could not start {}: {}", program, std::strerror(rc)));
        return false;
    }
    // Captures the process id by value, because the detached thread can outlive this call.
    auto reap = [pid]() {
        int status = 0;
        pid_t done = -1;
        do {
            done = waitpid(pid, &status, 0);
        } while (done < 0 && errno == EINTR);
        // Only a normal exit with a non-zero status is reported; an opener ended by a signal
        // passes without a warning.
        if (done == pid && WIFEXITED(status) && WEXITSTATUS(status) != 0) {
            Console::LogWarning(
                fmt::format("ApplicationInfo.OpenURL: xdg-open exited with {}", WEXITSTATUS(status)));
        }
    };
    try {
        std::thread(reap).detach();
    } catch (const std::exception& e) {
        // No thread to wait on: wait here rather than leave a zombie.
        Console::LogWarning(fmt::format("ApplicationInfo.OpenURL: waiting inline ({})", e.what()));
        reap();
    }
    // True means the opener was started. Whether it managed to open the link is known only later,
    // in the reaping thread.
    return true;
}

// The flag tells a file that cannot be opened from an empty one: both give an empty string, but
// the empty file leaves ok true.
std::string ReadFileText(const std::filesystem::path& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    if (!ok) return {};
    std::ostringstream text;
    text << in.rdbuf();
    ok = !in.bad();
    return text.str();
}

std::string Trim(std::string text) {
    // Files such as /etc/machine-id end in a newline, which would otherwise make a 32-character id
    // 33 long.
    auto isSpace = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
    while (!text.empty() && isSpace(text.back())) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && isSpace(text[start])) ++start;
    return text.substr(start);
}

// Accepts lower case only, the form that Hex writes, so an id generated here passes the check when
// it is read back.
bool IsHex32(const std::string& text) {
    if (text.size() != 32) return false;
    for (char c : text) {
        if (!IsDigit(c) && !(c >= 'a' && c <= 'f')) return false;
    }
    return true;
}

// HMAC-SHA256 through OpenSSL; an empty digest when it fails.
std::array<std::uint8_t, 32> HmacSha256(const std::string& key, const std::string& message) {
    std::array<std::uint8_t, 32> out{};
    std::size_t size = 0;
    if (EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, key.data(), key.size(),
                  reinterpret_cast<const unsigned char*>(message.data()), message.size(), out.data(),
                  out.size(), &size) == nullptr ||
        size != out.size()) {
        out.fill(0);
    }
    return out;
}

std::string Hex(const std::uint8_t* data, std::size_t size) {
    std::string out;
    // Two digits for each byte, keeping the leading zero: 0x0a becomes "0a", so 16 bytes always
    // give 32 characters.
    for (std::size_t i = 0; i < size; ++i) out += fmt::format("{:02x}", data[i]);
    return out;
}

std::string GeneratedDeviceId() {
    std::random_device device;
    std::array<std::uint8_t, 16> bytes{};
    // Each draw supplies four bytes, so the array size must stay a multiple of four.
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        std::uint32_t value = device();
        // Low byte first: 0x11223344 is stored as 44, 33, 22, 11.
        for (std::size_t j = 0; j < 4; ++j) bytes[i + j] = static_cast<std::uint8_t>(value >> (8 * j));
    }
    return Hex(bytes.data(), bytes.size());
}

// Written to a temporary name and renamed, so a crash never leaves half an id.
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::path temp = path;
    // The suffix is added to the file name, so the temporary file sits in the same folder, where a
    // rename replaces the target in one step. The process id keeps two running copies of the
    // program from writing to the same temporary file.
    temp += fmt::format(".tmp-{}", static_cast<long>(getpid()));
    {
        // The enclosing block closes the stream before the rename.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << text;
        // Flushed explicitly so that a write error, such as a full disk, shows in the stream state
        // before the rename.
        out.flush();
        if (!out) return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

std::filesystem::path DataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative path is ignored, since it would move the data folder with the working directory.
    // The same test applies to HOME below.
    if (xdg != nullptr && xdg[0] == '/') return std::filesystem::path(xdg);
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::filesystem::path(home) / ".local" / "share";
    std::error_code ec;
    // Last resort when neither variable is usable; the warning tells the user where the data went.
    auto temp = std::filesystem::temp_directory_path(ec);
    if (ec) temp = "/tmp";
    Console::LogWarning(
        fmt::format("ApplicationInfo: no usable HOME; persistent data goes to {}", temp.string()));
    return temp;
}

}  // namespace

void ApplicationInfo::Initialize(const std::filesystem::path& assetsRoot,
                                 std::vector<std::string> commandLine) {
    // Values are gathered in locals that start as the defaults, so a failure at any point below
    // leaves something usable, and the mutex is not held while the file is read.
    std::string identifierValue = kDefaultIdentifier;
    std::string versionValue = kDefaultVersion;
    std::string productValue = kDefaultProductName;
    std::string companyValue = kDefaultCompanyName;

    const std::filesystem::path settingsPath = assetsRoot / "EngineSettings.json";
    bool readOk = false;
    std::string text = ReadFileText(settingsPath, readOk);
    if (!readOk) {
        Console::LogError(
            fmt::format("ApplicationInfo: cannot read {}; using defaults", settingsPath.string()));
    } else {
        // The false argument turns off parse exceptions; malformed text comes back as a discarded
        // value, tested next.
        nlohmann::json settings = nlohmann::json::parse(text, nullptr, false);
        if (settings.is_discarded() || !settings.is_object()) {
            Console::LogError(fmt::format("ApplicationInfo: {} is not a JSON object; using defaults",
                                          settingsPath.string()));
        } else {
            // Replaces the target only with a non-empty string. Otherwise the target still holds
            // its default, which is also what the log line prints.
            auto field = [&](const char* name, std::string& target) {
                auto it = settings.find(name);
                if (it == settings.end()) {
                    Console::LogError(fmt::format("ApplicationInfo: {} has no \"{}\"; using \"{}\"",
                                                  settingsPath.string(), name, target));
                } else if (!it->is_string() || it->get_ref<const std::string&>().empty()) {
                    Console::LogError(
                        fmt::format("ApplicationInfo: \"{}\" in {} is not a non-empty string; "
                                    "using \"{}\"",
                                    name, settingsPath.string(), target));
                } else {
                    target = it->get<std::string>();
                }
            };
            field("identifier", identifierValue);
            field("version", versionValue);
            field("productName", productValue);
            field("companyName", companyValue);
            // Optional: the graphics memory SDL cannot read.
            if (auto it = settings.find("graphicsMemorySize"); it != settings.end()) {
                // Checks the range before narrowing to int: 8192 is accepted, while -1, 2147483648
                // and 8192.0 are refused and the current size stays.
                if (it->is_number_integer() && it->get<long long>() >= 0 &&
                    it->get<long long>() <= std::numeric_limits<int>::max())
                    SystemInfo::SetGraphicsMemorySize(static_cast<int>(it->get<long long>()));
                else
                    Console::LogError(fmt::format(
                        "ApplicationInfo: \"graphicsMemorySize\" in {} is not a size in MB; using {}",
                        settingsPath.string(), SystemInfo::graphicsMemorySize()));
            }
            // A string can be present and still be unfit as a folder name, so this check comes
            // after the fields are read.
            if (!IsValidIdentifier(identifierValue)) {
                Console::LogError(
                    fmt::format("ApplicationInfo: identifier \"{}\" is not usable as a folder "
                                "name; using \"{}\"",
                                Printable(identifierValue), kDefaultIdentifier));
                identifierValue = kDefaultIdentifier;
            }
        }
    }

    // The last --url wins, as with most command-line options.
    std::string url;
    // Starts at 1 to skip the program name. With "--url a:b --url=c:d" the result is "c:d".
    for (std::size_t i = 1; i < commandLine.size(); ++i) {
        const std::string& arg = commandLine[i];
        if (arg == "--url") {
            if (i + 1 < commandLine.size()) {
                url = commandLine[i + 1];
                // Steps over the link, so that it is not examined as an option itself.
                ++i;
            } else {
                // A trailing --url leaves a link found earlier in place.
                Console::LogWarning("ApplicationInfo: --url without a link");
            }
        } else if (arg.rfind("--url=", 0) == 0) {
            // Drops the six characters of "--url=".
            url = arg.substr(6);
        }
    }

    std::lock_guard lock(State().mutex);
    AppState& state = State();
    state.identifier = std::move(identifierValue);
    state.version = std::move(versionValue);
    state.productName = std::move(productValue);
    state.companyName = std::move(companyValue);
    // Moved only now, because the loop above still had to read it.
    state.commandLine = std::move(commandLine);
    state.absoluteURL = std::move(url);
    // Both caches depend on the identifier and would otherwise keep answers for the previous one.
    // Registered schemes, the launcher and the reachability override are left as they were.
    state.dataPath.reset();
    state.deviceId.clear();
}

namespace {
// Kept apart from the mutex-guarded state, so platform() takes no lock. Relaxed order is enough
// because no other data is published through it.
std::atomic<RuntimePlatform> runningPlatform{RuntimePlatform::LinuxPlayer};
}  // namespace

RuntimePlatform ApplicationInfo::platform() {
    return runningPlatform.load(std::memory_order_relaxed);
}

void ApplicationInfo::SetPlatformForTests(RuntimePlatform platform) {
    runningPlatform.store(platform, std::memory_order_relaxed);
}

// The fields are reset one by one because the state holds a mutex and cannot be assigned as a
// whole. A new field must be added here too, or its value leaks from one test to the next.
void ApplicationInfo::ResetForTests() {
    runningPlatform.store(RuntimePlatform::LinuxPlayer, std::memory_order_relaxed);
    SetOperatingSystemForTests(std::nullopt);
    std::lock_guard lock(State().mutex);
    AppState& state = State();
    state.identifier = kDefaultIdentifier;
    state.version = kDefaultVersion;
    state.productName = kDefaultProductName;
    state.companyName = kDefaultCompanyName;
    state.commandLine.clear();
    state.absoluteURL.clear();
    state.extraSchemes.clear();
    state.launcher = nullptr;
    state.reachabilityOverride.reset();
    state.dataPath.reset();
    state.deviceId.clear();
}

std::string ApplicationInfo::identifier() {
    std::lock_guard lock(State().mutex);
    return State().identifier;
}

std::string ApplicationInfo::version() {
    std::lock_guard lock(State().mutex);
    return State().version;
}

std::string ApplicationInfo::productName() {
    std::lock_guard lock(State().mutex);
    return State().productName;
}

std::string ApplicationInfo::companyName() {
    std::lock_guard lock(State().mutex);
    return State().companyName;
}

// Creates the folder on first use and caches the path only once that succeeded. Later changes to
// HOME or XDG_DATA_HOME therefore go unnoticed until Initialize or a reset clears the cache.
std::filesystem::path ApplicationInfo::persistentDataPath() {
    std::string id;
    {
        // Held only to read the cache and the identifier; creating folders and logging happen
        // without it.
        std::lock_guard lock(State().mutex);
        if (State().dataPath) return *State().dataPath;
        id = State().identifier;
    }
    std::filesystem::path path = DataHome() / id;
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (ec) {
        // Still answer the path; the next ask tries to create it again.
        Console::LogError(fmt::format("ApplicationInfo: cannot create {}: {}", path.string(), ec.message()));
        return path;
    }
    std::lock_guard lock(State().mutex);
    // Initialize may have changed the identifier in the meantime. The path is then still returned
    // to this caller, but not cached for the new identifier.
    if (State().identifier == id) State().dataPath = path;
    return path;
}

std::vector<std::string> ApplicationInfo::commandLineArgs() {
    std::lock_guard lock(State().mutex);
    return State().commandLine;
}

std::vector<std::string> ApplicationInfo::launchArguments() {
    std::lock_guard lock(State().mutex);
    const auto& all = State().commandLine;
    // An empty list has no program name to skip, and begin() + 1 would run past its end.
    if (all.empty()) return {};
    return std::vector<std::string>(all.begin() + 1, all.end());
}

std::string ApplicationInfo::absoluteURL() {
    std::lock_guard lock(State().mutex);
    return State().absoluteURL;
}

void ApplicationInfo::SetAbsoluteURL(std::string url) {
    std::lock_guard lock(State().mutex);
    State().absoluteURL = std::move(url);
}

// Applies the same test as OpenURL but opens and logs nothing, so it suits deciding whether to
// offer a link.
bool ApplicationInfo::IsUrlAllowed(const std::string& url) {
    std::lock_guard lock(State().mutex);
    return !RefusalReason(url, State().identifier, State().extraSchemes).has_value();
}

bool ApplicationInfo::OpenURL(const std::string& url) {
    std::optional<std::string> refusal;
    std::function<bool(const std::string&)> launcher;
    {
        std::lock_guard lock(State().mutex);
        refusal = RefusalReason(url, State().identifier, State().extraSchemes);
        // Copied so that it can run without the mutex; a launcher that calls back into
        // ApplicationInfo would otherwise deadlock.
        launcher = State().launcher;
    }
    // The refusal comes before the launcher is chosen, so a custom launcher receives only URLs
    // that passed the check.
    if (refusal) {
        Console::LogWarning(
            fmt::format("ApplicationInfo.OpenURL refused \"{}\": {}", Printable(url), *refusal));
        return false;
    }
    if (!launcher) return SpawnOpener(url);
    try {
        return launcher(url);
    } catch (const std::exception& e) {
        // An exception from the launcher becomes a false result, as with any other failure to
        // open.
        Console::LogError(fmt::format("ApplicationInfo.OpenURL: launcher failed: {}", e.what()));
        return false;
    }
}

void ApplicationInfo::AddAllowedUrlScheme(std::string scheme) {
    std::string lower = Lower(std::move(scheme));
    // Takes the bare scheme name: "MyGame" is stored as "mygame", while "mygame:" is refused for
    // its colon. The rules match those RefusalReason uses to scan a URL, so a stored scheme is one
    // a URL can really carry.
    bool valid = !lower.empty() && IsAlpha(lower.front());
    for (char c : lower) {
        if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.') valid = false;
    }
    if (!valid) {
        Console::LogWarning(fmt::format("ApplicationInfo: \"{}\" is not a URL scheme", Printable(lower)));
        return;
    }
    std::lock_guard lock(State().mutex);
    for (const std::string& existing : State().extraSchemes) {
        // Adding a scheme twice has no effect.
        if (existing == lower) return;
    }
    State().extraSchemes.push_back(std::move(lower));
}

void ApplicationInfo::SetUrlLauncher(std::function<bool(const std::string&)> launcher) {
    std::lock_guard lock(State().mutex);
    // An empty function brings back xdg-open.
    State().launcher = std::move(launcher);
}

std::string ApplicationInfo::deviceModel() {
    bool ok = false;
    std::string model = Trim(ReadFileText("/sys/devices/virtual/dmi/id/product_name", ok));
    // An unreadable file and a blank product name both give "PC".
    return ok && !model.empty() ? model : "PC";
}

std::string ApplicationInfo::deviceName() {
    // One byte longer than the limit and zero-filled. Passing the size less one keeps the last
    // byte zero, so the name is terminated even if it was cut short.
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof(name) - 1) != 0 || name[0] == '\0') return "localhost";
    return name;
}

int ApplicationInfo::systemMemorySize() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGE_SIZE);
    // sysconf answers -1 when it does not know; the caller then gets 0.
    if (pages <= 0 || pageSize <= 0) return 0;
    auto pageCount = static_cast<std::uint64_t>(pages);
    auto bytesPerPage = static_cast<std::uint64_t>(pageSize);
    // Tests by division, because the product itself could wrap around.
    if (pageCount > UINT64_MAX / bytesPerPage) return INT_MAX;
    // With 4194304 pages of 4096 bytes this gives 16384 MB.
    std::uint64_t megabytes = pageCount * bytesPerPage / (1024u * 1024u);
    return megabytes > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(megabytes);
}

// Prefers an id derived from the machine and falls back to a random one kept in the data folder.
// The answer is cached for the current identifier.
std::string ApplicationInfo::deviceUniqueIdentifier() {
    std::string id;
    {
        std::lock_guard lock(State().mutex);
        if (!State().deviceId.empty()) return State().deviceId;
        // Copied and the lock released, because persistentDataPath below takes the same mutex.
        id = State().identifier;
    }
    std::string result;
    bool ok = false;
    std::string machineId = Trim(ReadFileText("/etc/machine-id", ok));
    if (ok && IsHex32(machineId)) {
        // Keyed by the machine so the raw id never leaves the device, and per application.
        auto digest = HmacSha256(machineId, id);
        // The first 16 of the 32 digest bytes give 32 hex characters, the same shape as a stored
        // id.
        result = Hex(digest.data(), 16);
    } else {
        std::filesystem::path file = persistentDataPath() / "device-id";
        bool stored = false;
        std::string existing = Trim(ReadFileText(file, stored));
        // A file with other content counts as missing and is replaced by a new id.
        if (stored && IsHex32(existing)) {
            result = existing;
        } else {
            result = GeneratedDeviceId();
            // If the write fails, the id lasts only as long as the cache, and a later run
            // generates another.
            if (!WriteFileAtomically(file, result + "\n")) {
                Console::LogWarning(
                    fmt::format("ApplicationInfo: cannot store the device id in {}", file.string()));
            }
        }
    }
    std::lock_guard lock(State().mutex);
    // An id worked out for a previous identifier must not be cached for the new one.
    if (State().identifier == id) State().deviceId = result;
    return result;
}

namespace {
// A mutex of its own, so ResetForTests can clear the override without touching the main state's
// lock.
std::mutex operatingSystemMutex;
std::optional<std::string> operatingSystemOverride;
}  // namespace

void ApplicationInfo::SetOperatingSystemForTests(std::optional<std::string> text) {
    std::lock_guard lock(operatingSystemMutex);
    // Passing nothing brings back the system's own answer.
    operatingSystemOverride = std::move(text);
}

std::string ApplicationInfo::operatingSystem() {
    {
        std::lock_guard lock(operatingSystemMutex);
        if (operatingSystemOverride) return *operatingSystemOverride;
    }
    struct utsname info {};
    if (uname(&info) != 0) return "Linux";
    return fmt::format("{} {} {} {}", info.sysname, info.release, info.version, info.machine);
}

// Looks only at the local interfaces and sends nothing. The result says that the machine has a
// network address, not that a server answers.
NetworkReachability ApplicationInfo::internetReachability() {
    {
        std::lock_guard lock(State().mutex);
        // An override wins over the real interfaces until it is set to nothing again.
        if (State().reachabilityOverride) return *State().reachabilityOverride;
    }
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
    NetworkReachability result = NetworkReachability::NotReachable;
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // An interface can be listed without an address, and reading its family would then go
        // through a null pointer.
        if (entry->ifa_addr == nullptr) continue;
        // Loopback is up on practically every machine and leads nowhere else, so it must not
        // count.
        if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
        int family = entry->ifa_addr->sa_family;
        // The list also holds entries of other families, such as link-layer ones; only an IPv4 or
        // IPv6 address counts.
        if (family == AF_INET || family == AF_INET6) {
            result = NetworkReachability::ReachableViaLocalAreaNetwork;
            // One match settles the answer. Leaving by break rather than return still reaches the
            // call that frees the list.
            break;
        }
    }
    freeifaddrs(list);
    return result;
}

void ApplicationInfo::SetReachabilityOverride(std::optional<NetworkReachability> reachability) {
    std::lock_guard lock(State().mutex);
    State().reachabilityOverride = reachability;
}

}  // namespace engine
