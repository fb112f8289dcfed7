#pragma once
// How something is drawn: a shader by name and named float, vector, colour and texture
// properties. The software renderer honours "_Color" (a tint), "_TintColor" (a tint of
// particle shaders) and "_ClipRect" with "_UseClipRect" 1 (a world-space rectangle the
// drawing is cut to); other properties are kept for the code that reads them.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/Texture2D.h"
#include "engine/render/Vector4.h"

namespace engine {

class Material : public Object {
  public:
    // A shader's default properties come with it (see RegisterShader).
    explicit Material(std::string shaderName = "UI/Default");
    // A copy of the shader and every property, under the same name.
    static std::shared_ptr<Material> Copy(const Material& source);

    // Known shaders: "UI/Default", "Sprites/Default", "Particles/Additive",
    // "Particles/Standard Unlit", "Unlit/Texture", "GUI/Text Shader". Registering a name
    // again replaces its defaults for materials made later.
    struct ShaderDefaults {
        std::map<std::string, float, std::less<>> floats;
        std::map<std::string, Vector4, std::less<>> vectors;
        std::map<std::string, Color, std::less<>> colors;
        std::vector<std::string> textures;
    };
    static void RegisterShader(std::string name, ShaderDefaults defaults);

    const std::string& shaderName() const { return shader_; }
    // Keeps the properties set so far and adds the new shader's missing defaults.
    void SetShader(std::string shaderName);

    bool HasProperty(std::string_view name) const;
    float GetFloat(std::string_view name) const;  // 0 when absent
    void SetFloat(std::string_view name, float value);
    int GetInt(std::string_view name) const { return static_cast<int>(GetFloat(name)); }
    void SetInt(std::string_view name, int value) { SetFloat(name, static_cast<float>(value)); }
    Vector4 GetVector(std::string_view name) const;
    void SetVector(std::string_view name, Vector4 value);
    Color GetColor(std::string_view name) const;  // clear when absent
    void SetColor(std::string_view name, Color value);
    std::shared_ptr<Texture2D> GetTexture(std::string_view name) const;
    void SetTexture(std::string_view name, std::shared_ptr<Texture2D> texture);

    // "_Color" and "_MainTex".
    Color color() const { return GetColor("_Color"); }
    void SetColor(Color value) { SetColor("_Color", value); }
    std::shared_ptr<Texture2D> mainTexture() const { return GetTexture("_MainTex"); }
    void SetMainTexture(std::shared_ptr<Texture2D> texture) { SetTexture("_MainTex", std::move(texture)); }

    int renderQueue() const { return renderQueue_; }
    void SetRenderQueue(int queue) { renderQueue_ = queue; }

    // The tint the renderer applies: "_Color" times "_TintColor" where present.
    Color Tint() const;
    // The world rectangle (xMin, yMin, xMax, yMax) when "_UseClipRect" is 1.
    bool ClipRect(Vector4& rect) const;

  private:
    void AddDefaults(const std::string& shader);

    std::string shader_;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, Vector4, std::less<>> vectors_;
    std::map<std::string, Color, std::less<>> colors_;
    std::map<std::string, std::shared_ptr<Texture2D>, std::less<>> textures_;
    int renderQueue_ = 3000;
};

}  // namespace engine
