/*
 * Teaches Resources how to turn files into the render module's assets, one loader per asset type
 * and set of extensions. EnsureRegistered has to run before such an asset is first loaded. Loaders
 * may call back into Resources: a sprite asks for its texture and a material for the textures it
 * names, so one load can set off others. Files that cannot be used mostly show up as a null asset,
 * while odd values inside a readable material fall back to defaults.
 */
#include "engine/render/RenderAssets.h"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Console.h"
#include "engine/core/FileRead.h"
#include "engine/core/Resources.h"
#include "engine/render/FontAsset.h"
#include "engine/render/Material.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteAtlas.h"
#include "engine/render/Texture2D.h"

namespace engine {
namespace fs = std::filesystem;
namespace {

// A file that cannot be read gives an empty list, so the caller cannot tell it from an empty file.
std::vector<std::uint8_t> ReadBytes(const fs::path& file) {
    auto bytes = ReadFileBytes(file);
    return bytes ? std::move(*bytes) : std::vector<std::uint8_t>{};
}

// The resource path of a found file: relative to the root, without its extension.
std::string ResourcePath(const fs::path& file) {
    // Both paths are made canonical first, so symbolic links or dots in either do not spoil the
    // relative one. With root /data, the file /data/Sprites/x.png gives Sprites/x. The error code
    // overloads report failure without throwing.
    std::error_code ec;
    fs::path root = fs::weakly_canonical(Resources::root(), ec);
    fs::path canonical = fs::weakly_canonical(file, ec);
    fs::path relative = canonical.lexically_relative(root);
    relative.replace_extension();
    return relative.generic_string();
}

// Returns exactly four numbers whatever the JSON holds: missing entries and non-numbers become 0,
// extras are cut, and a value that is no array gives four zeros. LoadMaterial relies on this to
// index 0 to 3 without checking.
std::vector<float> Floats(const nlohmann::json& value) {
    std::vector<float> out;
    if (value.is_array()) {
        for (const auto& v : value) out.push_back(v.is_number() ? v.get<float>() : 0.0f);
    }
    out.resize(4, 0.0f);
    return out;
}

std::shared_ptr<Material> LoadMaterial(const fs::path& file, const std::string& name) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, bad JSON comes back as a discarded value. A file that does not open
    // leaves the text empty, which is not valid JSON either, so both cases return null.
    auto json = nlohmann::json::parse(text.str(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) return nullptr;
    auto material = std::make_shared<Material>(json.value("shader", std::string("UI/Default")));
    material->SetName(name);
    if (auto it = json.find("colors"); it != json.end() && it->is_object()) {
        for (const auto& [k, v] : it->items()) {
            auto f = Floats(v);
            // Alpha needs its own test because Floats pads with 0: [1, 0.5, 0] must come out with
            // alpha 1, not fully transparent.
            material->SetColor(k, Color{f[0], f[1], f[2], v.is_array() && v.size() > 3 ? f[3] : 1.0f});
        }
    }
    if (auto it = json.find("floats"); it != json.end() && it->is_object()) {
        for (const auto& [k, v] : it->items()) material->SetFloat(k, v.is_number() ? v.get<float>() : 0.0f);
    }
    if (auto it = json.find("vectors"); it != json.end() && it->is_object()) {
        for (const auto& [k, v] : it->items()) {
            auto f = Floats(v);
            material->SetVector(k, {f[0], f[1], f[2], f[3]});
        }
    }
    if (auto it = json.find("textures"); it != json.end() && it->is_object()) {
        for (const auto& [k, v] : it->items()) {
            // The value is a resource path, not a file path. An entry that is not a string is
            // skipped.
            if (v.is_string()) material->SetTexture(k, Resources::Load<Texture2D>(v.get<std::string>()));
        }
    }
    return material;
}

}  // namespace

void RenderAssets::EnsureRegistered() {
    // The initialiser of a function-local static runs once, even when several threads arrive
    // together, so later calls register nothing again.
    static bool done = [] {
        const std::vector<std::string> images{".png", ".jpg", ".jpeg"};
        Resources::RegisterLoader<Texture2D>(images, [](const fs::path& file, const std::string& name) {
            auto texture = std::make_shared<Texture2D>(1, 1);
            // An image that LoadImage rejects is reported as null, not as the 1 x 1 texture made
            // above.
            if (!texture->LoadImage(ReadBytes(file))) return std::shared_ptr<Texture2D>();
            texture->SetName(name);
            return texture;
        });
        Resources::RegisterLoader<Sprite>(images, [](const fs::path& file, const std::string& name) {
            // Goes back through Resources instead of decoding the file here, so the sprite refers
            // to the texture asset that the loader above produces.
            auto texture = Resources::Load<Texture2D>(ResourcePath(file));
            auto sprite = Sprite::Create(texture);
            if (sprite) sprite->SetName(name);
            return sprite;
        });
        Resources::RegisterLoader<SpriteAtlas>({".spriteatlas"},
                                               [](const fs::path& file, const std::string& name) {
                                                   std::ifstream in(file, std::ios::binary);
                                                   std::stringstream text;
                                                   text << in.rdbuf();
                                                   return SpriteAtlas::FromJson(name, text.str());
                                               });
        // A ".fontasset" is a font under its own name drawn from another font's file:
        // {"font": "<font name>"}.
        Resources::RegisterLoader<FontAsset>(
            {".ttf", ".otf", ".fontasset"}, [](const fs::path& file, const std::string& name) {
                // Real font files are loaded directly; only a .fontasset continues to the JSON
                // below.
                if (file.extension() != ".fontasset") return FontAsset::FromFile(file.string(), name);
                std::ifstream in(file, std::ios::binary);
                std::stringstream text;
                text << in.rdbuf();
                auto json = nlohmann::json::parse(text.str(), nullptr, false);
                // The type is tested before the key is looked up, as broken JSON is no object. A
                // failed test leaves the name empty.
                const std::string source =
                    json.is_object() && json.contains("font") && json["font"].is_string() ? json["font"].get<std::string>() : "";
                auto found = FontAsset::FileFor(source);
                if (!found) {
                    Console::LogError("FontAsset '" + name + "': no font file for '" + source + "'");
                    return std::shared_ptr<FontAsset>();
                }
                return FontAsset::FromFile(found->string(), name);
            });
        Resources::RegisterLoader<Material>({".mat"}, &LoadMaterial);
        return true;
    }();
    (void)done;
}

}  // namespace engine
