#pragma once
// Assets by name under one root folder: "Levels/level1" finds Levels/level1.json (or
// .txt, .csv, .bytes, or the exact name). Loaded assets are cached while someone holds
// them. Paths never leave the root: "..", absolute paths and links out are refused.
// Other modules add asset types (images, sounds) with RegisterLoader.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/AsyncOperation.h"
#include "engine/core/Object.h"
#include "engine/core/TypeName.h"

namespace engine {

// A load that completes on a later frame (in its input phase), asset or not.
class ResourceRequest : public AsyncOperation {
  public:
    const std::shared_ptr<Object>& asset() const { return asset_; }
    template <typename T>
    std::shared_ptr<T> Get() const {
        return std::dynamic_pointer_cast<T>(asset_);
    }
    const std::string& path() const { return path_; }

  private:
    friend class Resources;
    std::shared_ptr<Object> asset_;
    std::type_index type_ = typeid(void);
    std::string path_;
    int requestFrame_ = 0;
};

class Resources {
  public:
    // Makes an asset from a found file; `name` is the file name without its extension.
    using Loader =
        std::function<std::shared_ptr<Object>(const std::filesystem::path& file, const std::string& name)>;

    static void SetRoot(std::filesystem::path root);
    static std::filesystem::path root();
    // A second folder for assets made at build time; the packaged root wins on equal names.
    static void SetBuiltRoot(std::filesystem::path root);

    // Extensions are tried in order (with their dot), then the exact name.
    static void RegisterLoader(std::type_index type, std::string typeName,
                               std::vector<std::string> extensions, Loader loader);
    template <typename T>
    static void RegisterLoader(
        std::vector<std::string> extensions,
        std::function<std::shared_ptr<T>(const std::filesystem::path&, const std::string&)> make) {
        RegisterLoader(
            typeid(T), TypeName<T>(), std::move(extensions),
            [make](const std::filesystem::path& file, const std::string& name) -> std::shared_ptr<Object> {
                return make(file, name);
            });
    }

    // nullptr and a warning when nothing is found.
    template <typename T>
    static std::shared_ptr<T> Load(std::string_view path) {
        return std::dynamic_pointer_cast<T>(LoadUntyped(typeid(T), path));
    }
    template <typename T>
    static std::shared_ptr<ResourceRequest> LoadAsync(std::string_view path) {
        return LoadAsyncUntyped(typeid(T), path);
    }
    // Every asset of the type under the folder ("" is the root), sorted by path.
    template <typename T>
    static std::vector<std::shared_ptr<T>> LoadAll(std::string_view folder) {
        std::vector<std::shared_ptr<T>> out;
        for (auto& a : LoadAllUntyped(typeid(T), folder)) {
            if (auto t = std::dynamic_pointer_cast<T>(a)) out.push_back(std::move(t));
        }
        return out;
    }

    // What an earlier Load of the same path brought in, while the cache still holds it;
    // nullptr otherwise. Never reads the disk, never warns.
    template <typename T>
    static std::shared_ptr<T> FindLoaded(std::string_view path) {
        return std::dynamic_pointer_cast<T>(FindLoadedUntyped(typeid(T), path));
    }
    static std::shared_ptr<Object> FindLoadedUntyped(std::type_index type, std::string_view path);

    // The file a path names for the type, if any (no warning).
    static std::optional<std::filesystem::path> FindFile(std::type_index type, std::string_view path);
    // Drops cached assets nobody else holds; returns how many went.
    static int UnloadUnusedAssets();
    static std::size_t cachedCount();

    static std::shared_ptr<Object> LoadUntyped(std::type_index type, std::string_view path);
    static std::shared_ptr<ResourceRequest> LoadAsyncUntyped(std::type_index type, std::string_view path);
    static std::vector<std::shared_ptr<Object>> LoadAllUntyped(std::type_index type, std::string_view folder);

    // Drops the cache, the pending loads and both roots (tests).
    static void ResetForTests();

  private:
    static void ProcessFrame();
    static void EnsureInstalled();
};

}  // namespace engine
