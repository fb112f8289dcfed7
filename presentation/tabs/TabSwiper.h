#pragma once
// The horizontally swipeable tab pager: pages ("tabs") side by side on one strip inside a
// viewport, an optional row of tab buttons, drags that move the strip with the finger and
// snap on release, and short slides to a tab by index or type. Only tabs that can be seen
// are drawn: a tab's canvases are on once it is about to show, its hit-test receivers and
// scroll views only while it is the settled tab. A screen derives its swiper, tabs and
// buttons and names their types.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/input/PointerEventData.h"
#include "engine/tasks/CancellationToken.h"
#include "engine/tasks/Task.h"
#include "foundation/collections/EnumAlt.h"

namespace engine {
class Button;
class RectTransform;
class Transform;
}  // namespace engine

namespace TivraModule {

class TabSwiperType : public Utility::EnumAlt<TabSwiperType> {
  public:
    TabSwiperType(std::int32_t val, std::string name) : EnumAlt(val, std::move(name)) {}
};

class TabType : public Utility::EnumAlt<TabType> {
  public:
    TabType(std::int32_t val, std::string name) : EnumAlt(val, std::move(name)) {}
};

// Why a tab is being loaded.
enum class TabLoadType : std::int32_t { None = 0, OnInitialize = 1, Swapped = 2, InterMediateVisible = 3 };

class TabSwiper;
class TabButton;

class Tab : public engine::Behaviour {
  public:
    virtual const TivraModule::TabType& TabType() const = 0;
    virtual std::int32_t Initialize(TabSwiper* parentTabSwiper);
    virtual std::int32_t UnInitialize();
    virtual std::int32_t Refresh();
    virtual void OnWillLoad();
    virtual void OnWillLoadBy(TabLoadType loadType);
    virtual engine::Task<bool> OnDidLoad();
    virtual void OnDidUnload();

    std::int32_t ToggleOnWillLoadComponents(bool active);
    std::int32_t ToggleOnDidLoadComponents(bool active);
    std::int32_t ToggleComponents(const std::vector<engine::Ref<engine::Component>>& components, bool active);

    TabSwiper* ParentTabSwiper() const { return parentTabSwiper.Get(); }
    const std::vector<engine::Ref<engine::Component>>& OnWillLoadComponents() const {
        return onWillLoadComponents;
    }
    const std::vector<engine::Ref<engine::Component>>& OnDidLoadComponents() const {
        return onDidLoadComponents;
    }

  protected:
    // Every drawing canvas on the tab and its active descendants.
    virtual std::int32_t InitOnWillLoadComponents();
    // Every hit-test receiver, then every scroll view, on the tab and its active descendants.
    virtual std::int32_t InitOnDidLoadComponents();
    // Behaviours (colliders included) are switched; any other kind is reported.
    virtual std::int32_t ToggleComponent(engine::Component* component, bool active);

    template <typename T>
    std::int32_t AddLoadComponents(std::vector<engine::Ref<engine::Component>>& resultList) {
        for (T* found : gameObject()->GetComponentsInChildren<T>(false)) resultList.emplace_back(found);
        return 1;
    }

    engine::Ref<TabSwiper> parentTabSwiper;
    std::vector<engine::Ref<engine::Component>> onWillLoadComponents;
    std::vector<engine::Ref<engine::Component>> onDidLoadComponents;

  private:
    std::int32_t InitTogglableComponents();
};

class TabButtonBase : public engine::Behaviour {
  public:
    virtual bool WillInteractWhenFocus() const = 0;
    virtual float TabButtonsWidthSum() const = 0;
    virtual float ActiveTabButtonsCount() const = 0;
    virtual std::int32_t Initialize(std::int32_t index);
    virtual void OnClickTab();
    virtual std::int32_t ToggleTabButton(std::int32_t activeButtonIndex, bool playAnim = true);
    virtual std::int32_t UpdateButtonWidth(std::int32_t activeButtonIndex, bool playAnim);
    virtual std::int32_t UpdateButtonPosition(std::int32_t activeButtonIndex, bool playAnim);
    virtual float GetButtonWidth(std::int32_t activeButtonIndex);
    virtual float GetButtonPositionX(std::int32_t activeButtonIndex);

    std::int32_t Index() const { return index; }
    engine::RectTransform* RectArea() const { return rectArea.Get(); }
    engine::Button* ClickButton() const { return button.Get(); }

  protected:
    // Takes its rectangle and button, and binds the button's click to OnClickTab.
    void Awake() override;

    std::int32_t index = 0;
    engine::Ref<engine::RectTransform> rectArea;
    engine::Ref<engine::Button> button;
};

class TabButton : public TabButtonBase {
  public:
    // Told the tab type of every click, before the swiper moves.
    static std::function<void(const TivraModule::TabType&)> OnClickTabButton;

    float TabButtonsWidthSum() const override;
    float ActiveTabButtonsCount() const override;
    void OnClickTab() override;
    virtual const TivraModule::TabType& TabType() const = 0;
    virtual const TivraModule::TabSwiperType& TabSwiperType() const = 0;
    virtual std::int32_t Initialize(std::int32_t index, TabSwiper* parentTabSwiper);
    using TabButtonBase::Initialize;

  protected:
    engine::Ref<TabSwiper> parentTabSwiper;
};

// One tab: its place among the swiper's tabs, its button and its place on the strip.
struct TabInfo {
    TabInfo(std::int32_t index, Tab* tab, TabButton* button) : index(index), tab(tab), button(button) {}
    std::int32_t Initialize(TabSwiper* parentTabSwiper);
    std::int32_t UpdatePositionAndSize(engine::Vector2 tabSize);

    std::int32_t index;
    engine::Ref<Tab> tab;
    engine::Ref<TabButton> button;
    engine::Vector2 position{0, 0};
};

class TabSwiper : public engine::Behaviour,
                  public engine::IBeginDragHandler,
                  public engine::IDragHandler,
                  public engine::IEndDragHandler {
  public:
    virtual const TivraModule::TabSwiperType& TabSwiperType() const = 0;

    // The live swiper registered for the type, or null.
    static TabSwiper* GetTabSwiper(const TivraModule::TabSwiperType& type);
    static void ResetRegistryForTests();

    std::int32_t Initialize();
    std::int32_t Initialize(const TivraModule::TabType& defaultTabType);
    std::int32_t Reload();
    std::int32_t UnInitialize();
    std::int32_t Refresh();

    engine::Task<bool> GoToTab(std::int32_t index, bool playAnim = true);
    engine::Task<bool> GoToTab(const TivraModule::TabType& type, bool playAnim = true);
    engine::Task<bool> GoToTabBy(std::int32_t index, TabLoadType loadType, bool playAnim = true);
    engine::Task<bool> GoToTabBy(const TivraModule::TabType& type, TabLoadType loadType,
                                 bool playAnim = true);

    // The first active tab of the type, or null.
    std::shared_ptr<TabInfo> GetTabInfo(const TivraModule::TabType& type) const;

    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;
    virtual void OnAnimSwipe(bool isDifferentTab);

    bool IsInit() const { return isInit; }
    engine::Vector2 TabSize() const { return tabSize; }
    std::int32_t ActiveTabCount() const { return static_cast<std::int32_t>(tabInfos.size()); }
    engine::Transform* TabParent() const { return tabParent.Get(); }
    engine::Transform* TabButtonParent() const { return tabButtonParent.Get(); }
    Tab* CurrentTab() const { return currentTabInfo ? currentTabInfo->tab.Get() : nullptr; }
    std::shared_ptr<TabInfo> CurrentTabInfo() const { return currentTabInfo; }
    const std::vector<std::shared_ptr<TabInfo>>& TabInfos() const { return tabInfos; }
    // The loaded tabs, in the order they were loaded.
    const std::vector<std::shared_ptr<TabInfo>>& TempVisibleTabs() const { return tempVisibleTabs; }
    std::int32_t PointerId() const { return pointerId; }
    float RealWidthRatio() const { return realWidthRatio; }

    engine::Ref<engine::Transform> tabParent;
    engine::Ref<engine::Transform> tabButtonParent;
    float percentThreshold = 0.2f;
    float easing = 0.2f;
    std::function<void(const std::shared_ptr<TabInfo>&)> onDidGoToTab;

    // "tabParent", "tabButtonParent" (transforms), "percentThreshold", "easing".
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Update() override;

    // Null when the index is outside the tabs; counts only tabs whose object is active.
    std::shared_ptr<TabInfo> GetTabInfo(std::int32_t index) const;
    std::int32_t LoadTabInfo(const std::shared_ptr<TabInfo>& tabInfo, TabLoadType loadType);
    float GetTouchDifference(const engine::PointerEventData& eventData) const;
    virtual bool CanShowDrag(float difference, float dragTime);

    engine::Ref<engine::RectTransform> tabParentRect;
    std::shared_ptr<TabInfo> currentTabInfo;
    std::int32_t pointerId = 0;
    float dragStartTime = 0;

  private:
    std::int32_t InitTabInfos();
    std::int32_t UpdateTabSwiperSize();
    std::int32_t UpdateButtons(std::int32_t index, bool playAnim);
    std::int32_t AddIntermediateVisibleTabs(std::int32_t from, std::int32_t to);
    engine::Task<bool> Navigate(std::int32_t index, TabLoadType loadType, bool playAnim);

    static std::unordered_map<std::int32_t, engine::Ref<TabSwiper>>& TabSwiperDict();

    std::vector<std::shared_ptr<TabInfo>> tabInfos;
    std::vector<std::shared_ptr<TabInfo>> tempVisibleTabs;
    std::unique_ptr<engine::CancellationTokenSource> tokenSource;
    engine::Ref<engine::RectTransform> parentRectArea;
    bool isInit = false;
    float realWidthRatio = 0;
    engine::Vector2 tabSize{0, 0};
};

}  // namespace TivraModule
