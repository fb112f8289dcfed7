/*
 * Finds asset files under two roots, turns them into objects with a loader chosen by type, and
 * caches the results. A load first tries the name as asked in `resolved`, then searches the disk
 * with FindFile and reads through LoadFile, which fills the cache. Async requests wait in
 * `pending` until the frame hook passes them to the same load path. All of this shares one state
 * without a lock.
 */
#include "engine/core/Resources.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

#include "engine/core/Console.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/TestResets.h"
#include "engine/core/TextAsset.h"
#include "engine/core/Time.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

struct LoaderEntry {
    // Prefixes the cache keys, so it has to differ between types.
    std::string typeName;
    std::vector<std::string> extensions;
    Resources::Loader loader;
};

std::shared_ptr<Object> LoadText(const fs::path& file, const std::string& name) {
    // Cleared so that the message cannot report an error left by an earlier call; if it stays 0,
    // the fixed text is used.
    errno = 0;
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error(errno != 0 ? std::strerror(errno) : "it cannot be opened");
    std::ostringstream data;
    data << in.rdbuf();
    if (in.bad()) throw std::runtime_error(errno != 0 ? std::strerror(errno) : "reading it broke off");
    return std::make_shared<TextAsset>(name, data.str());
}

struct ResourceState {
    fs::path root;
    fs::path builtRoot;  // assets made at build time, searched after the packaged ones
    std::unordered_map<std::type_index, LoaderEntry> loaders;
    // Keyed by "type|canonical path", so two spellings of a path, or a link and its target, share
    // one object.
    std::map<std::string, std::shared_ptr<Object>> cache;
    // "type|path" as asked to the cache key of the file it found: a loaded asset asked for
    // again skips the file search and the path's canonical form (system calls each).
    std::unordered_map<std::string, std::string> resolved;
    std::vector<std::shared_ptr<ResourceRequest>> pending;
    // ResetForTests leaves this set, since the frame hook stays registered and must not be added
    // twice.
    bool installed = false;

    ResourceState() {
        // The order decides which file wins: with level1.json and level1.txt side by side,
        // "level1" finds the .json.
        loaders[typeid(TextAsset)] = {"TextAsset", {".json", ".txt", ".csv", ".bytes"}, &LoadText};
    }
};

ResourceState& R() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("engine::Resources", &Resources::ResetForTests);
    static auto* state = new ResourceState();
    return *state;
}

// Relative, without "..", drive letters or NULs. Links out of the root are caught later.
bool SafeRelative(std::string_view p, bool allowEmpty) {
    if (p.empty()) return allowEmpty;
    if (p.front() == '/' || p.front() == '\\') return false;
    if (p.find(':') != std::string_view::npos || p.find('\0') != std::string_view::npos) return false;
    std::size_t start = 0;
    while (start <= p.size()) {
        std::size_t end = p.find_first_of("/\\", start);
        // Whole parts are compared, so "a/../b" is refused while "a..b" passes. Both slash kinds
        // split on every platform.
        std::string_view part =
            p.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part == "..") return false;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return true;
}

// Resolves links on both sides and compares element by element, so /data/assets2/x is not inside
// /data/assets, as a plain string prefix would have it. A path that cannot be resolved counts as
// outside.
bool Inside(const fs::path& file, const fs::path& base) {
    std::error_code ec;
    fs::path root = fs::weakly_canonical(base, ec);
    if (ec) return false;
    fs::path target = fs::weakly_canonical(file, ec);
    if (ec) return false;
    auto [rootEnd, targetEnd] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
    // A trailing separator leaves an empty last element on the root.
    return rootEnd == root.end() || (std::next(rootEnd) == root.end() && rootEnd->empty());
}

bool IsFile(const fs::path& p, const fs::path& base) {
    std::error_code ec;
    // The file test follows links, so a link to a file elsewhere passes it; Inside is what rejects
    // that link.
    return fs::is_regular_file(p, ec) && Inside(p, base);
}

// Returns the cached object for the file or runs the loader. Failures are logged and not cached,
// so the next request reads the file again.
std::shared_ptr<Object> LoadFile(const LoaderEntry& entry, const fs::path& file,
                                 std::string* keyOut = nullptr) {
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(file, ec);
    std::string key = entry.typeName + "|" + (ec ? file.string() : canonical.string());
    // Set even when loading then fails; the caller must check the asset before it uses the key.
    if (keyOut != nullptr) *keyOut = key;
    auto& cache = R().cache;
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    std::shared_ptr<Object> asset;
    try {
        asset = entry.loader(file, file.stem().string());
    } catch (const std::exception& e) {
        Console::LogDataFailure(fmt::format("Resources: reading '{}' failed: {}", file.string(), e.what()));
        return nullptr;
    }
    if (!asset) {
        // The loader's own line says why.
        Console::LogDataFailure(
            fmt::format("Resources: '{}' could not be read as {}", file.string(), entry.typeName));
        return nullptr;
    }
    // Whichever loader made it, a text knows its file, so failures reading it can name the file.
    if (auto* text = dynamic_cast<TextAsset*>(asset.get()); text != nullptr && text->file().empty())
        text->SetFile(file);
    cache[key] = asset;
    return asset;
}

// The pointer leads into the map: it survives the adding of other types, but registering the same
// type again changes the entry behind it.
const LoaderEntry* Entry(std::type_index type) {
    auto it = R().loaders.find(type);
    return it != R().loaders.end() ? &it->second : nullptr;
}

}  // namespace

void Resources::EnsureInstalled() {
    auto& r = R();
    if (r.installed) return;
    r.installed = true;
    FrameLoop::AddSystemHook(
        FramePhase::Input, [] { ProcessFrame(); }, -1000);
}

void Resources::SetRoot(fs::path root) {
    EnsureInstalled();
    R().root = std::move(root);
    // Both maps go together: a name asked for before may mean another file under the new root.
    // Assets that callers hold stay alive.
    R().cache.clear();
    R().resolved.clear();
}

fs::path Resources::root() {
    return R().root;
}

void Resources::SetBuiltRoot(fs::path root) {
    EnsureInstalled();
    R().builtRoot = std::move(root);
    R().cache.clear();
    R().resolved.clear();
}

void Resources::RegisterLoader(std::type_index type, std::string typeName,
                               std::vector<std::string> extensions, Loader loader) {
    R().loaders[type] = {std::move(typeName), std::move(extensions), std::move(loader)};
    // New extensions may lead a name to another file, so names are searched afresh. The cache
    // stays, so a file already loaded under the same type name is still served without the new
    // loader.
    R().resolved.clear();
}

// Tries every extension and then the exact name in the packaged root before it looks at the built
// one, so a packaged "a" beats a built "a.json". Without a packaged root nothing is found, even if
// the built root is set.
std::optional<fs::path> Resources::FindFile(std::type_index type, std::string_view path) {
    const LoaderEntry* entry = Entry(type);
    if (entry == nullptr || R().root.empty() || !SafeRelative(path, false)) return std::nullopt;
    for (const fs::path* root : {&R().root, &R().builtRoot}) {
        if (root->empty()) continue;
        fs::path base = *root / fs::path(std::string(path));
        for (auto& ext : entry->extensions) {
            fs::path candidate = base;
            // Appends rather than replaces, so "a.b" becomes "a.b.json".
            candidate += ext;
            if (IsFile(candidate, *root)) return candidate;
        }
        if (IsFile(base, *root)) return base;
    }
    return std::nullopt;
}

namespace {

// The asset a Load of `asked` ("type|path") brought in, while the cache still holds it.
std::shared_ptr<Object> CachedFor(const std::string& asked) {
    // An entry can outlive its asset, because UnloadUnusedAssets erases from the cache alone; the
    // result is then null and a load searches the disk again.
    auto it = R().resolved.find(asked);
    if (it == R().resolved.end()) return nullptr;
    auto cached = R().cache.find(it->second);
    return cached != R().cache.end() ? cached->second : nullptr;
}

}  // namespace

// The path needs no check here, as only names that LoadUntyped accepted can match. An asset
// brought in by LoadAll alone is not found, since that does not record names.
std::shared_ptr<Object> Resources::FindLoadedUntyped(std::type_index type, std::string_view path) {
    const LoaderEntry* entry = Entry(type);
    if (entry == nullptr || R().root.empty()) return nullptr;
    return CachedFor(entry->typeName + "|" + std::string(path));
}

std::shared_ptr<Object> Resources::LoadUntyped(std::type_index type, std::string_view path) {
    EnsureInstalled();
    const LoaderEntry* entry = Entry(type);
    if (entry == nullptr) {
        Console::LogError(fmt::format("Resources.Load('{}'): no loader for {}", path,
                                      ShortTypeName(Demangle(type.name()))));
        return nullptr;
    }
    if (R().root.empty()) {
        Console::LogWarning(fmt::format("Resources.Load('{}'): no assets root is set", path));
        return nullptr;
    }
    if (!SafeRelative(path, false)) {
        Console::LogWarning(
            fmt::format("Resources.Load('{}'): refused, paths stay inside the assets root", path));
        return nullptr;
    }
    std::string asked = entry->typeName + "|" + std::string(path);
    // A hit never looks at the disk, so a file changed since is not read again while its asset is
    // cached.
    if (auto cached = CachedFor(asked)) return cached;
    auto file = FindFile(type, path);
    if (!file) {
        Console::LogWarning(fmt::format("Resources.Load: no {} at '{}'", entry->typeName, path));
        return nullptr;
    }
    std::string key;
    auto asset = LoadFile(*entry, *file, &key);
    // Recorded only on success, so a failed name goes through the full search next time.
    if (asset) R().resolved[asked] = key;
    return asset;
}

// Checks nothing itself: an unknown type or a refused path is reported when ProcessFrame runs the
// load.
std::shared_ptr<ResourceRequest> Resources::LoadAsyncUntyped(std::type_index type, std::string_view path) {
    EnsureInstalled();
    auto request = std::make_shared<ResourceRequest>();
    request->type_ = type;
    request->path_ = std::string(path);
    request->requestFrame_ = Time::frameCount();
    R().pending.push_back(request);
    return request;
}

// Searches the packaged root only, subfolders included. Files that fail to load are logged and
// left out of the result.
std::vector<std::shared_ptr<Object>> Resources::LoadAllUntyped(std::type_index type,
                                                               std::string_view folder) {
    EnsureInstalled();
    std::vector<std::shared_ptr<Object>> out;
    const LoaderEntry* entry = Entry(type);
    if (entry == nullptr || R().root.empty()) return out;
    if (!SafeRelative(folder, true)) {
        Console::LogWarning(
            fmt::format("Resources.LoadAll('{}'): refused, paths stay inside the assets root", folder));
        return out;
    }
    fs::path dir = folder.empty() ? R().root : R().root / fs::path(std::string(folder));
    std::error_code ec;
    if (!fs::is_directory(dir, ec) || !Inside(dir, R().root)) return out;
    std::vector<fs::path> files;
    // An error while stepping ends the walk, and the files gathered so far are still loaded.
    for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::string ext = it->path().extension().string();
        // An exact match: ".JSON" is not ".json", and a file without a listed extension is skipped
        // although Load could find it by its exact name.
        if (std::find(entry->extensions.begin(), entry->extensions.end(), ext) == entry->extensions.end())
            continue;
        if (Inside(it->path(), R().root)) files.push_back(it->path());
    }
    // Directory order is unspecified; sorting makes the result repeatable.
    std::sort(files.begin(), files.end());
    for (auto& f : files) {
        if (auto asset = LoadFile(*entry, f)) out.push_back(std::move(asset));
    }
    return out;
}

int Resources::UnloadUnusedAssets() {
    int dropped = 0;
    auto& cache = R().cache;
    for (auto it = cache.begin(); it != cache.end();) {
        // A count of 1 is the cache's own reference. In a single pass, an asset kept alive by one
        // that is dropped later in the map stays until the next call.
        if (it->second.use_count() <= 1) {
            it = cache.erase(it);
            ++dropped;
        } else {
            ++it;
        }
    }
    return dropped;
}

std::size_t Resources::cachedCount() {
    return R().cache.size();
}

void Resources::ProcessFrame() {
    auto& r = R();
    if (r.pending.empty()) return;
    const int frame = Time::frameCount();
    // Moved out first, because a completion may call LoadAsync, which would otherwise grow the
    // list during the loop.
    auto pending = std::move(r.pending);
    r.pending.clear();
    for (auto& request : pending) {
        // A request made in frame 10 waits until frame 11 or later, so a caller can attach to it
        // before it completes.
        if (request->requestFrame_ >= frame) {
            r.pending.push_back(request);
            continue;
        }
        // May be null; the request completes all the same.
        request->asset_ = LoadUntyped(request->type_, request->path_);
        // Caught per request, so one failing completion does not hold up the rest.
        try {
            request->Complete();
        } catch (const std::exception& e) {
            Console::LogException(
                fmt::format("Resources.LoadAsync('{}') completion failed: {}", request->path_, e.what()));
        }
    }
}

// Registered loaders and the installed flag are kept.
void Resources::ResetForTests() {
    R().root.clear();
    R().builtRoot.clear();
    R().cache.clear();
    R().resolved.clear();
    R().pending.clear();
}

}  // namespace engine
