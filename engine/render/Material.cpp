/*
 * Keeps a material's properties in four maps by kind, filled from a table of defaults per shader
 * name. Constructing a material or changing its shader adds the defaults it lacks, and setters
 * then overwrite or add single values. Lookups do not fail: an absent name gives a neutral value.
 * Tint and ClipRect turn the stored properties into what a renderer applies.
 */
#include "engine/render/Material.h"

namespace engine {
namespace {

// Built by the lambda on first use and never deleted, so materials can still look up shaders
// during static destruction.
std::map<std::string, Material::ShaderDefaults, std::less<>>& Shaders() {
    static auto* shaders = [] {
        auto* map = new std::map<std::string, Material::ShaderDefaults, std::less<>>();
        Material::ShaderDefaults ui;
        ui.colors["_Color"] = Color::white();
        ui.floats["_StencilComp"] = 8;
        ui.floats["_Stencil"] = 0;
        ui.floats["_UseClipRect"] = 0;
        // While "_UseClipRect" is 0 this rectangle has no effect, because ClipRect returns before
        // reading it.
        ui.vectors["_ClipRect"] = {-32767, -32767, 32767, 32767};
        ui.textures = {"_MainTex"};
        (*map)["UI/Default"] = ui;
        Material::ShaderDefaults sprites;
        sprites.colors["_Color"] = Color::white();
        sprites.textures = {"_MainTex"};
        (*map)["Sprites/Default"] = sprites;
        (*map)["Unlit/Texture"] = sprites;
        (*map)["GUI/Text Shader"] = sprites;
        Material::ShaderDefaults particles;
        // Tint doubles this colour, so 0.5 in each channel becomes 1 and changes nothing.
        particles.colors["_TintColor"] = {0.5f, 0.5f, 0.5f, 0.5f};
        particles.floats["_UseClipRect"] = 0;
        particles.vectors["_ClipRect"] = {-32767, -32767, 32767, 32767};
        particles.textures = {"_MainTex"};
        (*map)["Particles/Additive"] = particles;
        (*map)["Particles/Standard Unlit"] = particles;
        return map;
    }();
    return *shaders;
}

}  // namespace

// The material is named after its shader until SetName is called. An unknown shader name is
// accepted and leaves the maps empty.
Material::Material(std::string shaderName) : shader_(std::move(shaderName)) {
    SetName(shader_);
    AddDefaults(shader_);
}

std::shared_ptr<Material> Material::Copy(const Material& source) {
    // The constructor fills in the shader's current defaults, but the assignments below replace
    // the maps whole, so only the source's properties remain. Textures are shared with the source,
    // not duplicated.
    auto copy = std::make_shared<Material>(source.shader_);
    copy->SetName(source.GetName());
    copy->floats_ = source.floats_;
    copy->vectors_ = source.vectors_;
    copy->colors_ = source.colors_;
    copy->textures_ = source.textures_;
    copy->renderQueue_ = source.renderQueue_;
    return copy;
}

// Materials that already exist keep the values they copied; the table is read again only when
// AddDefaults runs.
void Material::RegisterShader(std::string name, ShaderDefaults defaults) {
    Shaders()[std::move(name)] = std::move(defaults);
}

// emplace leaves an existing key alone, so a value set earlier survives a change of shader. If
// "_Color" is red, switching to "Sprites/Default" keeps it red and adds only what is missing.
void Material::AddDefaults(const std::string& shader) {
    auto it = Shaders().find(shader);
    if (it == Shaders().end()) return;
    for (const auto& [k, v] : it->second.floats) floats_.emplace(k, v);
    for (const auto& [k, v] : it->second.vectors) vectors_.emplace(k, v);
    for (const auto& [k, v] : it->second.colors) colors_.emplace(k, v);
    // The slot is stored with a null texture, so HasProperty reports it before a texture is set.
    for (const auto& k : it->second.textures) textures_.emplace(k, nullptr);
}

void Material::SetShader(std::string shaderName) {
    shader_ = std::move(shaderName);
    AddDefaults(shader_);
}

bool Material::HasProperty(std::string_view name) const {
    return floats_.contains(name) || vectors_.contains(name) || colors_.contains(name) ||
           textures_.contains(name);
}

float Material::GetFloat(std::string_view name) const {
    auto it = floats_.find(name);
    return it != floats_.end() ? it->second : 0.0f;
}

// The lookup works on the string_view; a std::string key is built only when the property is new.
void Material::SetFloat(std::string_view name, float value) {
    auto it = floats_.find(name);
    if (it != floats_.end())
        it->second = value;
    else
        floats_.emplace(std::string(name), value);
}

// A colour answers for a missing vector, with r, g, b, a as x, y, z, w, and GetColor does the
// reverse. If one name is stored as both, each getter prefers its own kind.
Vector4 Material::GetVector(std::string_view name) const {
    if (auto it = vectors_.find(name); it != vectors_.end()) return it->second;
    if (auto it = colors_.find(name); it != colors_.end())
        return {it->second.r, it->second.g, it->second.b, it->second.a};
    return {};
}

void Material::SetVector(std::string_view name, Vector4 value) {
    auto it = vectors_.find(name);
    if (it != vectors_.end())
        it->second = value;
    else
        vectors_.emplace(std::string(name), value);
}

Color Material::GetColor(std::string_view name) const {
    if (auto it = colors_.find(name); it != colors_.end()) return it->second;
    if (auto it = vectors_.find(name); it != vectors_.end())
        return {it->second.x, it->second.y, it->second.z, it->second.w};
    return Color::clear();
}

void Material::SetColor(std::string_view name, Color value) {
    auto it = colors_.find(name);
    if (it != colors_.end())
        it->second = value;
    else
        colors_.emplace(std::string(name), value);
}

// Null means either no such property or a slot without a texture; HasProperty tells them apart.
std::shared_ptr<Texture2D> Material::GetTexture(std::string_view name) const {
    auto it = textures_.find(name);
    return it != textures_.end() ? it->second : nullptr;
}

void Material::SetTexture(std::string_view name, std::shared_ptr<Texture2D> texture) {
    auto it = textures_.find(name);
    if (it != textures_.end())
        it->second = std::move(texture);
    else
        textures_.emplace(std::string(name), std::move(texture));
}

// Starts from white, so a material with neither colour leaves the drawing unchanged. The doubled
// values are not clamped here: a "_TintColor" channel of 0.25 counts as 0.5, and one of 1 counts
// as 2.
Color Material::Tint() const {
    Color tint = Color::white();
    if (auto it = colors_.find("_Color"); it != colors_.end()) tint = tint * it->second;
    // Particle shaders double their tint: 0.5 grey is "unchanged".
    if (auto it = colors_.find("_TintColor"); it != colors_.end()) {
        Color t = it->second;
        tint = tint * Color{t.r * 2, t.g * 2, t.b * 2, t.a * 2};
    }
    return tint;
}

bool Material::ClipRect(Vector4& rect) const {
    if (GetFloat("_UseClipRect") < 0.5f) return false;
    auto it = vectors_.find("_ClipRect");
    if (it == vectors_.end()) return false;
    rect = it->second;
    return true;
}

}  // namespace engine
