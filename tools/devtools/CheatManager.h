#pragma once
// The cheat registry: the cheat operations of the pages and popups on screen, by caller, in
// the order they came; CheatView, the "Cheat" tab, shows one button per operation.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "foundation/tasks/Singleton.h"
#include "tools/devtools/CheatPadElements.h"

namespace engine {
class Transform;
}

namespace Tools {

struct CheatAttribute {
    std::string ButtonName;
};

struct CheatInfo {
    const void* caller = nullptr;
    std::function<void()> method;
    CheatAttribute attribute;
};

class CheatManager : public TivraModule::Singleton<CheatManager> {
  public:
    // A caller already registered keeps its list.
    std::int32_t AddCheatButtons(const void* caller);
    std::int32_t RemoveCheatButtons(const void* caller);
    // Every caller's list, callers in the order they were added.
    std::vector<CheatInfo> GetCheatInfos() const;
    bool Has(const void* caller) const;

    void ResetForTests() { cheatInfos_.clear(); }

  private:
    friend class TivraModule::Singleton<CheatManager>;
    CheatManager();
    std::vector<std::pair<const void*, std::vector<CheatInfo>>> cheatInfos_;
};

class CheatView : public engine::Behaviour {
  public:
    static constexpr const char* kTemplateName = "CheatView";
    engine::Transform* cheatParent() const { return cheatParent_.Get(); }
    const std::vector<engine::Ref<CheatPadButton>>& buttons() const { return buttons_; }
    // "cheatParent" and "emptyNote" (shown while there is no button) as references.
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    engine::Ref<engine::Transform> cheatParent_;
    engine::Ref<engine::GameObject> emptyNote_;
    std::vector<engine::Ref<CheatPadButton>> buttons_;
};

}  // namespace Tools
