#pragma once
// The cheat pad: an on-device developer console with a row of tabs, one tool view each,
// created once the profile carries the developer-cheat flag. CheatPadManager is the facade;
// CheatPadObject the pad; creators name each tab and its pooled view.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "foundation/tasks/Singleton.h"

namespace engine {
class Button;
class CanvasScaler;
class GameObject;
class RectTransform;
class Text;
class Toggle;
class ToggleGroup;
}  // namespace engine

namespace Tools {

class ICheatPadViewCreator {
  public:
    virtual ~ICheatPadViewCreator() = default;
    virtual std::string GetTabTitle() const = 0;
    virtual std::string GetViewTemplateName() const = 0;
};

// A creator of a fixed title and template.
class NamedCheatPadViewCreator : public ICheatPadViewCreator {
  public:
    NamedCheatPadViewCreator(std::string title, std::string templateName)
        : title_(std::move(title)), templateName_(std::move(templateName)) {}
    std::string GetTabTitle() const override { return title_; }
    std::string GetViewTemplateName() const override { return templateName_; }

  private:
    std::string title_;
    std::string templateName_;
};

class CheatViewCreator : public NamedCheatPadViewCreator {
  public:
    CheatViewCreator() : NamedCheatPadViewCreator("Cheat", "CheatView") {}
};
// The level solver's tab (SolverView).
class SolverViewCreator : public NamedCheatPadViewCreator {
  public:
    SolverViewCreator() : NamedCheatPadViewCreator("Solver", "SolverView") {}
};
// The play-record logger's tab (PlayRecordView).
class PlayRecordViewCreator : public NamedCheatPadViewCreator {
  public:
    PlayRecordViewCreator() : NamedCheatPadViewCreator("PlayRecord", "PlayRecordView") {}
};

class ICheatPadInitializer {
  public:
    virtual ~ICheatPadInitializer() = default;
    virtual std::vector<std::shared_ptr<ICheatPadViewCreator>> CheatPadViewCreators() const = 0;
    virtual engine::Vector2 ReferenceScale() const = 0;
};

// The three standard tabs on a 720 x 720 reference; a new list at every read.
class DefaultCheatPadInitializer : public ICheatPadInitializer {
  public:
    std::vector<std::shared_ptr<ICheatPadViewCreator>> CheatPadViewCreators() const override;
    engine::Vector2 ReferenceScale() const override { return {720, 720}; }
};

// Keeps its target active exactly while the toggle beside it is on.
class ToggleActivator : public engine::Behaviour {
  public:
    engine::GameObject* activationObject() const { return activationObject_.Get(); }
    // Applies the toggle's state to the new target at once.
    void SetActivationObject(engine::GameObject* target);
    void OnValueChanged(bool isOn);
    // Subscribes to the toggle beside it, dropping an earlier subscription first.
    void Subscribe();
    std::size_t SubscriptionCount() const;

    // "activationObject" as a reference.
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Awake() override { Subscribe(); }
    void OnDestroy() override;

  private:
    engine::Ref<engine::GameObject> activationObject_;
    engine::Ref<engine::Toggle> toggle_;
    engine::EventToken token_ = 0;
};

class CheatPadTabView : public engine::Behaviour {
  public:
    static constexpr const char* kTemplateName = "CheatPadTabView";
    engine::Text* titleText() const { return titleText_.Get(); }
    ToggleActivator* toggleActivator() const { return toggleActivator_.Get(); }
    engine::Toggle* toggle() const { return toggle_.Get(); }
    void Initialize(const std::string& title, engine::GameObject* view, engine::ToggleGroup* group,
                    bool isOn);
    // Leaves its group before it goes back to the pool.
    void Release();

    // "titleText", "toggleActivator", "toggle" as references.
    void ReadProperties(const engine::TemplateProperties& properties) override;

  private:
    engine::Ref<engine::Text> titleText_;
    engine::Ref<ToggleActivator> toggleActivator_;
    engine::Ref<engine::Toggle> toggle_;
};

struct CheatViewInfo {
    std::string removeKey;
    engine::Ref<engine::GameObject> view;
    engine::Ref<CheatPadTabView> tab;
};

class CheatPadObject : public engine::Behaviour {
  public:
    static constexpr const char* kTemplateName = "CheatPadObject";

    bool IsActive() const;
    void AddCheatPadView(std::shared_ptr<ICheatPadViewCreator> creator, const std::string& removeKey,
                         bool isOn);
    // Every record of that key (an empty key matches the standard tabs too).
    void RemoveCheatPadView(const std::string& removeKey);
    void RemoveCheatPadView(const CheatViewInfo& viewInfo);
    void Initialize();
    // Opens (building the tabs the first time) while the profile allows it.
    void OnGestureAccepted();
    void OnClickClose();
    void ActivateGestureDetectors(bool activate);

    std::shared_ptr<ICheatPadInitializer> Initializer() const { return initializer_; }
    void SetInitializer(std::shared_ptr<ICheatPadInitializer> initializer) {
        initializer_ = std::move(initializer);
    }
    bool isInitialized() const { return isInitialized_; }
    const std::vector<CheatViewInfo>& cheatViewInfos() const { return cheatViewInfos_; }
    engine::GameObject* canvas() const { return canvas_.Get(); }
    engine::ToggleGroup* toggleGroup() const { return toggleGroup_.Get(); }
    engine::RectTransform* viewParent() const { return viewParent_.Get(); }
    engine::CanvasScaler* canvasScaler() const { return canvasScaler_.Get(); }

    // "canvas", "toggleGroup", "viewParent", "canvasScaler", "closeButton" as references.
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Awake() override;

  private:
    engine::Ref<engine::GameObject> canvas_;
    engine::Ref<engine::ToggleGroup> toggleGroup_;
    engine::Ref<engine::RectTransform> viewParent_;
    engine::Ref<engine::CanvasScaler> canvasScaler_;
    engine::Ref<engine::Button> closeButton_;
    std::vector<CheatViewInfo> cheatViewInfos_;
    bool isInitialized_ = false;
    std::shared_ptr<ICheatPadInitializer> initializer_;
};

class CheatPadManager : public TivraModule::Singleton<CheatPadManager> {
  public:
    static constexpr const char* kNullPadWarning = "CheatPadObject is null";

    CheatPadObject* GetCheatPadObject() const { return pad_.Get(); }
    // Now when the pad exists, else once it is created.
    void RegisterOnCreateCheatPadObject(std::function<void(CheatPadObject&)> handler);
    std::shared_ptr<ICheatPadInitializer> Initializer() const;
    void SetInitializer(std::shared_ptr<ICheatPadInitializer> initializer);
    bool IsActive() const;
    void AddCheatPadView(std::shared_ptr<ICheatPadViewCreator> creator, const std::string& removeKey,
                         bool isOn);
    void RemoveCheatPadView(const std::string& removeKey);
    void OpenCheatPad();
    void CloseCheatPad();
    [[deprecated("use OpenCheatPad instead")]] void OnGestureAccepted() { OpenCheatPad(); }
    [[deprecated("use CloseCheatPad instead")]] void OnClickClose() { CloseCheatPad(); }
    void ActivateGestureDetector(bool activate);
    // False, with the warning "CheatPadObject is null", before the pad exists.
    bool HasCheatPad() const;

    // Once: writes "<color=cyan>CreateCheatPadManager</color>", makes the pad from its
    // template, hands it the initializer and announces it.
    void CreateCheatPadObject();

    void ResetForTests();

  private:
    friend class TivraModule::Singleton<CheatPadManager>;
    CheatPadManager();
    engine::Ref<CheatPadObject> pad_;
    std::shared_ptr<ICheatPadInitializer> tempInitializer_;
    engine::Event<CheatPadObject&> onCreateCheatPadObject_;
};

}  // namespace Tools
