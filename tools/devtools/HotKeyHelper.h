#pragma once
// Developer hot keys: HotKeyView, the persistent overlay that holds the registry, checks the
// keyboard once a frame, runs the operation whose combination was pressed and can list every
// registered key; HotKeyHelper, the static facade the page and popup managers reach through
// their developer hooks. Until Initialize every facade call does nothing.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/input/KeyCode.h"
#include "tools/devtools/DeveloperDeclarations.h"

namespace engine {
class Button;
class CanvasGroup;
class GameObject;
class Text;
}  // namespace engine

namespace Tools {

struct HotKeyBinding {
    engine::KeyCode keyCode = engine::KeyCode::None;
    std::vector<engine::KeyCode> subKeyCodes;
    std::string comment;
    std::function<void()> method;

    // "<color=#FAD656>LeftAlt + RightBracket</color>: comment", or without modifiers
    // "<color=#FAD656>RightBracket</color>: comment".
    std::string ToString() const;
};

// One registered hot key; a global one has no caller.
struct HotKeyRegistry {
    const void* caller = nullptr;
    HotKeyBinding binding;
    bool isContinuous = false;
};

// A static operation declared as a global hot key.
struct GlobalHotKeyEntry {
    HotKeyDeclaration declaration;
    std::function<void()> method;
};

class HotKeyView : public engine::Behaviour {
  public:
    static constexpr const char* kTemplateName = "HotKeyView";
    static constexpr float kShowSeconds = 0.15f;
    static constexpr float kHideSeconds = 0.075f;
    static constexpr const char* kGlobalHeading = "<b>### Global Hotkeys</b>";
    static constexpr const char* kLocalHeading = "<b>### Hotkeys used by this Page or Popups</b>";

    const std::vector<HotKeyRegistry>& KeyRegistries() const { return keyRegistries_; }
    bool Disabled() const { return disabled_; }
    void SetDisabled(bool value) { disabled_ = value; }

    void AddKeyRegistry(HotKeyRegistry entry);
    // Drops every entry of that caller; the rest keep their order.
    void RemoveKeyRegistry(const void* caller);
    void RemoveAllKeyRegistries();

    void ShowAsync();
    void HideAsync();
    void HideImmediately();
    void OnClickAnywhere() { HideAsync(); }
    void OnEscape() { HideAsync(); }

    // Fades the overlay's alpha to the target in scaled time, one step a frame (the first
    // inside this call); at the end the curtain is active exactly when the target is not 0.
    void CoChangeAlpha(float target, float totalTime);
    bool IsFading() const { return fading_; }

    engine::CanvasGroup* canvasGroup() const { return canvasGroup_.Get(); }
    engine::GameObject* curtain() const { return curtain_.Get(); }
    engine::Text* globalHotkeyText() const { return globalHotkeyText_.Get(); }
    engine::Text* localHotkeyText() const { return localHotkeyText_.Get(); }
    engine::KeyCode pressedTriggerKey() const { return pressedTriggerKey_; }
    std::size_t pendingCount() const { return pendingAction_.size(); }
    bool hasContinuousAction() const { return hasContinuous_; }

    // "canvasGroup", "curtain", "globalHotkeyText", "localHotkeyText" and the buttons
    // "clickArea" (OnClickAnywhere) and "closeButton" (OnEscape), as references.
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Awake() override;
    void Update() override;

  private:
    void CheckTriggeredHotkey();
    void InvokeCachedMethod();
    void StepFade();
    static void Invoke(const HotKeyRegistry& entry);

    engine::Ref<engine::CanvasGroup> canvasGroup_;
    engine::Ref<engine::GameObject> curtain_;
    engine::Ref<engine::Text> globalHotkeyText_;
    engine::Ref<engine::Text> localHotkeyText_;
    engine::Ref<engine::Button> clickArea_;
    engine::Ref<engine::Button> closeButton_;

    std::vector<HotKeyRegistry> keyRegistries_;
    bool disabled_ = false;
    std::vector<HotKeyRegistry> pendingAction_;
    engine::KeyCode pressedTriggerKey_ = engine::KeyCode::None;
    HotKeyRegistry continuousAction_;
    bool hasContinuous_ = false;
    engine::KeyCode continuousKey_ = engine::KeyCode::None;

    bool fading_ = false;
    float fadeInitial_ = 0;
    float fadeTarget_ = 0;
    float fadeTotal_ = 0;
    float fadeElapsed_ = 0;
};

class HotKeyHelper {
  public:
    static constexpr const char* kFastenComment = "게임속도 증가";
    static constexpr const char* kSlowDownComment = "게임속도 감소";

    // Null until Initialize.
    static HotKeyView* GetHotKeyView();
    // Creates the overlay once (persistent, hidden) and registers the global hot keys; a
    // second call registers them again.
    static std::int32_t Initialize();
    static std::int32_t AddKeyBindings(const void* caller);
    static std::int32_t RemoveKeyBindings(const void* caller);
    static std::int32_t RemoveAllKeyRegistries();
    static std::int32_t DisableHotKey();
    static std::int32_t EnableHotKey();

    // Alt+]: below 1 becomes 1, else 10. Alt+[: above 1 becomes 1, else 0.1.
    static void FastenTimeScale();
    static void SlowDownTimeScale();

    // The global hot keys Initialize walks, in order.
    static const std::vector<GlobalHotKeyEntry>& GlobalHotKeys();

    static void ResetForTests();
};

}  // namespace Tools
