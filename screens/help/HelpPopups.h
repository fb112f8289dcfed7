#pragma once
// The help popups: "HelpPopup", a swipeable strip of the four animated help pages with a
// tab button for each, and the four popups that show one page alone ("WastebasketHelpPopup",
// "HammerHelpPopup", "UndoHelpPopup", "BombHelpPopup"). A page runs only while it is in
// view: its popup starts it on entering and stops it on leaving; a tab starts its page when
// the swiper loads it and stops it when the swiper unloads it.
#include <any>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "flow/help/HelpPage.h"
#include "navigation/core/PopupHandler.h"
#include "presentation/popupanim/ParticleMask.h"
#include "presentation/tabs/TabSwiper.h"

namespace Screens {

class HelpPopupTabSwiperType : public TivraModule::TabSwiperType {
  public:
    static const HelpPopupTabSwiperType HelpPopup;

  private:
    using TabSwiperType::TabSwiperType;
};
inline const HelpPopupTabSwiperType HelpPopupTabSwiperType::HelpPopup{0, "HelpPopup"};

// The value written in templates.
enum class HelpPopupTabTypeEnum : std::int32_t { Wastebasket = 0, Hammer = 1, Undo = 2, Bomb = 3 };

class HelpPopupTabType : public TivraModule::TabType {
  public:
    static const HelpPopupTabType Wastebasket;
    static const HelpPopupTabType Hammer;
    static const HelpPopupTabType Undo;
    static const HelpPopupTabType Bomb;

    // The member of an enumeration value; any other number is an argument-out-of-range
    // error naming "typeEnum".
    static const HelpPopupTabType& GetType(HelpPopupTabTypeEnum typeEnum);

  private:
    using TabType::TabType;
};
inline const HelpPopupTabType HelpPopupTabType::Wastebasket{0, "Wastebasket"};
inline const HelpPopupTabType HelpPopupTabType::Hammer{1, "Hammer"};
inline const HelpPopupTabType HelpPopupTabType::Undo{2, "Undo"};
inline const HelpPopupTabType HelpPopupTabType::Bomb{3, "Bomb"};

class HelpPopupTabButton : public TivraModule::TabButton {
  public:
    bool WillInteractWhenFocus() const override { return true; }
    // Only the selected mark follows the active tab; the button keeps its place and size.
    std::int32_t ToggleTabButton(std::int32_t activeButtonIndex, bool playAnim = true) override;
    const TivraModule::TabType& TabType() const override;
    const TivraModule::TabSwiperType& TabSwiperType() const override;

    // "indicatorOnObject" (the selected mark), "tabType" (the enumeration value).
    void ReadProperties(const engine::TemplateProperties& properties) override;

    engine::Ref<engine::GameObject> indicatorOnObject;
    HelpPopupTabTypeEnum tabType = HelpPopupTabTypeEnum::Wastebasket;
};

class HelpPopupTab : public TivraModule::Tab {
  public:
    const TivraModule::TabType& TabType() const override;
    // The base step, then the page starts (once while the tab stays loaded).
    void OnWillLoad() override;
    // The base step, then the page stops.
    void OnDidUnload() override;

    // "tabType", "helpPage" (the page component).
    void ReadProperties(const engine::TemplateProperties& properties) override;

    HelpPopupTabTypeEnum tabType = HelpPopupTabTypeEnum::Wastebasket;
    engine::Ref<Flow::HelpPage> helpPage;

    bool PageRunning() const { return pageRunning_; }

  private:
    bool pageRunning_ = false;
};

class HelpPopupTabSwiper : public TivraModule::TabSwiper {
  public:
    const TivraModule::TabSwiperType& TabSwiperType() const override;
    // The base drag step, then every particle mask clips again, first to last.
    void OnDrag(engine::PointerEventData& eventData) override;
    // Every awake particle mask clips again where its mask now is, first to last.
    void ClipMasks();

    std::vector<engine::Ref<TivraModule::ParticleMask>> particleMasks;

  protected:
    // The pages make their cells when they wake, so the masks of the cells' particles are
    // added and collected here, once the whole popup exists.
    void Start() override;
};

class HelpPopupHandler : public Navlor::PopupHandler {
  public:
    static constexpr const char* Name = "HelpPopup";

    void OnWillEnter(const std::any& param) override;
    // The masks woke while the panel slid in: they clip again where it settled.
    void OnDidEnter(const std::any& param) override;
    void OnWillLeave() override;
    void OnEscape() override;
    void OnClickClose();
    void OnClickOK();

    // "tabSwiper".
    void ReadProperties(const engine::TemplateProperties& properties) override;

    engine::Ref<HelpPopupTabSwiper> tabSwiper;

  protected:
    void Awake() override;
};

// One page alone: started on entering, stopped on leaving.
class ItemHelpPopupHandler : public Navlor::PopupHandler {
  public:
    void OnWillEnter(const std::any& param) override;
    void OnWillLeave() override;
    void OnEscape() override;
    void OnClickClose();
    void OnClickOK();

    virtual Flow::HelpPage* Page() const = 0;
    virtual const char* PopupName() const = 0;

  protected:
    // Binds the buttons and checks the page reference.
    void Awake() override;
    // Checks the page is bound, naming the field, as the screen object starts.
    virtual void CheckInspectorMember() {}
    // Before the page starts on entering (the bomb popup checks its page here).
    virtual void CheckOnEnter() {}
    Flow::HelpPage* RequirePage(const char* field) const;
    virtual const char* FieldLabel() const = 0;
};

class BombHelpPopupHandler : public ItemHelpPopupHandler {
  public:
    static constexpr const char* Name = "BombHelpPopup";
    Flow::HelpPage* Page() const override { return bombPage.Get(); }
    const char* PopupName() const override { return Name; }
    void ReadProperties(const engine::TemplateProperties& properties) override;
    engine::Ref<Flow::HelpPage> bombPage;

  protected:
    // An error line without a message when the page is not bound.
    void CheckOnEnter() override;
    const char* FieldLabel() const override { return "BombHelpPopupHandler.bombPage"; }
};

class HammerHelpPopupHandler : public ItemHelpPopupHandler {
  public:
    static constexpr const char* Name = "HammerHelpPopup";
    Flow::HelpPage* Page() const override { return hammerPage.Get(); }
    const char* PopupName() const override { return Name; }
    void ReadProperties(const engine::TemplateProperties& properties) override;
    engine::Ref<Flow::HelpPage> hammerPage;

  protected:
    void CheckInspectorMember() override;
    const char* FieldLabel() const override { return "HammerHelpPopupHandler.hammerPage"; }
};

class UndoHelpPopupHandler : public ItemHelpPopupHandler {
  public:
    static constexpr const char* Name = "UndoHelpPopup";
    Flow::HelpPage* Page() const override { return undoPage.Get(); }
    const char* PopupName() const override { return Name; }
    void ReadProperties(const engine::TemplateProperties& properties) override;
    engine::Ref<Flow::HelpPage> undoPage;

  protected:
    void CheckInspectorMember() override;
    const char* FieldLabel() const override { return "UndoHelpPopupHandler.undoPage"; }
};

class WastebasketHelpPopupHandler : public ItemHelpPopupHandler {
  public:
    static constexpr const char* Name = "WastebasketHelpPopup";
    Flow::HelpPage* Page() const override { return wastebasketPage.Get(); }
    const char* PopupName() const override { return Name; }
    void ReadProperties(const engine::TemplateProperties& properties) override;
    engine::Ref<Flow::HelpPage> wastebasketPage;

  protected:
    void CheckInspectorMember() override;
    const char* FieldLabel() const override { return "WastebasketHelpPopupHandler.wastebasketPage"; }
};

// Switches off the demo board's own cell buttons (a seven's or a bomb's tap), so a tap on a
// demonstration opens no further help popup.
void MakeDemoCellsQuiet(engine::GameObject* root);

}  // namespace Screens
