/*
 * Lays the tab pages side by side in one strip and slides the strip so that the chosen page fills
 * the viewport. Initialize() has to come first: it pairs pages with buttons, measures the viewport
 * and places each page. Button clicks, finished drags and direct calls all meet in Navigate(),
 * which shows the target, slides, unloads the pages left behind and then lets the new page finish
 * loading. currentTabInfo is the tab the strip rests on or is heading for; tempVisibleTabs lists
 * the pages switched on so far, and dragging and navigation both add to it.
 */
#include "presentation/tabs/TabSwiper.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <typeinfo>
#include <utility>

#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/TemplateProperties.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeName.h"
#include "engine/input/BaseRaycaster.h"
#include "engine/input/Input.h"
#include "engine/tasks/OperationCanceled.h"
#include "engine/tween/TweenAwait.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/widgets/Button.h"
#include "engine/ui/widgets/ScrollRect.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"

namespace TivraModule {

namespace {
constexpr std::int32_t kSuccess = TivraConstants::Success;
constexpr std::int32_t kFail = TivraConstants::Fail;

// Null both for a missing component and for one whose transform is not a RectTransform, so callers
// need a single check.
engine::RectTransform* RectOf(engine::Component* component) {
    return component != nullptr ? dynamic_cast<engine::RectTransform*>(component->transform()) : nullptr;
}
}  // namespace

// --- Tab ---

std::int32_t Tab::Initialize(TabSwiper* swiper) {
    return TIVRA_GUARD(Utility, kFail) {
        parentTabSwiper = swiper;
        return InitTogglableComponents();
    };
}

// Gathers both component lists, then switches everything in them off, so a page stays hidden and
// without input until it is loaded. Running it again on an open page hides that page as well.
std::int32_t Tab::InitTogglableComponents() {
    InitOnWillLoadComponents();
    InitOnDidLoadComponents();
    ToggleOnWillLoadComponents(false);
    ToggleOnDidLoadComponents(false);
    return kSuccess;
}

std::int32_t Tab::InitOnWillLoadComponents() {
    return TIVRA_GUARD(Utility, kFail) {
        // Emptied first, so a repeated initialization does not keep entries from the previous
        // scan.
        onWillLoadComponents.clear();
        return AddLoadComponents<engine::Canvas>(onWillLoadComponents);
    };
}

std::int32_t Tab::InitOnDidLoadComponents() {
    return TIVRA_GUARD(Utility, kFail) {
        onDidLoadComponents.clear();
        // Kept apart from the canvases so that a page can be drawn while it slides in, with its
        // raycasters and scroll views still off until OnDidLoad().
        AddLoadComponents<engine::BaseRaycaster>(onDidLoadComponents);
        return AddLoadComponents<engine::ScrollRect>(onDidLoadComponents);
    };
}

std::int32_t Tab::UnInitialize() {
    return kSuccess;
}
std::int32_t Tab::Refresh() {
    return kSuccess;
}

void Tab::OnWillLoad() {
    ToggleOnWillLoadComponents(true);
}

// The reason for the load makes no difference here: each load type turns the canvases on.
void Tab::OnWillLoadBy(TabLoadType /*loadType*/) {
    OnWillLoad();
}

// Finishes without waiting for anything. The value becomes the result of the navigation that
// opened the page.
engine::Task<bool> Tab::OnDidLoad() {
    ToggleOnDidLoadComponents(true);
    co_return true;
}

// Undoes both loading stages. A page that was merely passed during a slide never reached the
// second one, and switching that list off again changes nothing for it.
void Tab::OnDidUnload() {
    ToggleOnWillLoadComponents(false);
    ToggleOnDidLoadComponents(false);
}

std::int32_t Tab::ToggleOnWillLoadComponents(bool active) {
    return ToggleComponents(onWillLoadComponents, active);
}
std::int32_t Tab::ToggleOnDidLoadComponents(bool active) {
    return ToggleComponents(onDidLoadComponents, active);
}

std::int32_t Tab::ToggleComponents(const std::vector<engine::Ref<engine::Component>>& components,
                                   bool active) {
    return TIVRA_GUARD(Utility, kFail) {
        for (const engine::Ref<engine::Component>& component : components) {
            // A component destroyed since the scan resolves to null and is skipped, so the rest of
            // the list is still switched.
            if (engine::Component* live = component.Get()) ToggleComponent(live, active);
        }
        return kSuccess;
    };
}

std::int32_t Tab::ToggleComponent(engine::Component* component, bool active) {
    return TIVRA_GUARD(Utility, kFail) {
        // Colliders are behaviours here too.
        if (auto* behaviour = dynamic_cast<engine::Behaviour*>(component)) {
            behaviour->SetEnabled(active);
            return kSuccess;
        }
        // An unsupported component is logged and left as it is, yet the call still reports
        // success.
        engine::Console::LogError("ToggleComponent: " + engine::TypeNameOf(typeid(*component)) +
                                  " is not supported");
        return kSuccess;
    };
}

// --- buttons ---

void TabButtonBase::Awake() {
    rectArea = dynamic_cast<engine::RectTransform*>(transform());
    button = GetComponent<engine::Button>();
    if (engine::Button* clickable = button.Get()) {
        // The callback holds a Ref instead of a plain this, because the Button stores it and could
        // fire after this component is destroyed.
        engine::Ref<TabButtonBase> self = this;
        clickable->onClick.Add([self] {
            if (TabButtonBase* me = self.Get()) me->OnClickTab();
        });
    }
}

std::int32_t TabButtonBase::Initialize(std::int32_t value) {
    index = value;
    return kSuccess;
}

void TabButtonBase::OnClickTab() {}

// Re-lays the button for the given active index. Position and width both come from
// GetButtonWidth(), so the buttons stay edge to edge as long as all of them get the same index.
std::int32_t TabButtonBase::ToggleTabButton(std::int32_t activeButtonIndex, bool playAnim) {
    return TIVRA_GUARD(Utility, kFail) {
        UpdateButtonPosition(activeButtonIndex, playAnim);
        UpdateButtonWidth(activeButtonIndex, playAnim);
        // Unless the button wants clicks while focused, the active tab's button stops reacting:
        // with tab 2 active, button 2 is off and the others are on.
        if (!WillInteractWhenFocus()) {
            if (engine::Button* clickable = button.Get())
                clickable->SetInteractable(index != activeButtonIndex);
        }
        return kSuccess;
    };
}

std::int32_t TabButtonBase::UpdateButtonWidth(std::int32_t activeButtonIndex, bool /*playAnim*/) {
    return TIVRA_GUARD(Utility, kFail) {
        engine::RectTransform* rect = rectArea.Get();
        if (rect == nullptr) throw NullReferenceException("TabButtonBase.rectArea is null");
        rect->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal,
                                        GetButtonWidth(activeButtonIndex));
        return kSuccess;
    };
}

std::int32_t TabButtonBase::UpdateButtonPosition(std::int32_t activeButtonIndex, bool /*playAnim*/) {
    return TIVRA_GUARD(Utility, kFail) {
        engine::RectTransform* rect = rectArea.Get();
        if (rect == nullptr) throw NullReferenceException("TabButtonBase.rectArea is null");
        rect->SetAnchoredPosition({GetButtonPositionX(activeButtonIndex), 0});
        return kSuccess;
    };
}

// Gives every tab an equal share, whichever is active: a total of 1080 over 4 tabs makes 270 each.
float TabButtonBase::GetButtonWidth(std::int32_t /*activeButtonIndex*/) {
    const float count = ActiveTabButtonsCount();
    // No tabs: no width rather than a division by zero.
    if (!(count > 0)) return 0;
    return TabButtonsWidthSum() / count;
}

// Offset from the start of the row, which holds because all widths are equal: at 270 wide, index 2
// lands on 540.
float TabButtonBase::GetButtonPositionX(std::int32_t activeButtonIndex) {
    return GetButtonWidth(activeButtonIndex) * static_cast<float>(index);
}

// One callback shared by all tab buttons. It may be empty, so it is tested before each use.
std::function<void(const TabType&)> TabButton::OnClickTabButton;

// The button row spans the width of one page. Once the swiper is gone this and the tab count both
// read 0, and GetButtonWidth() then returns 0.
float TabButton::TabButtonsWidthSum() const {
    const TabSwiper* swiper = parentTabSwiper.Get();
    return swiper != nullptr ? swiper->TabSize().x : 0.0f;
}

float TabButton::ActiveTabButtonsCount() const {
    const TabSwiper* swiper = parentTabSwiper.Get();
    return swiper != nullptr ? static_cast<float>(swiper->ActiveTabCount()) : 0.0f;
}

std::int32_t TabButton::Initialize(std::int32_t value, TabSwiper* swiper) {
    TabButtonBase::Initialize(value);
    parentTabSwiper = swiper;
    return kSuccess;
}

// Finds the swiper in the registry by type rather than through parentTabSwiper. The shared
// callback runs first, so it hears of the click even when no swiper is registered and the lookup
// throws.
void TabButton::OnClickTab() {
    TIVRA_GUARD_ZERO(Utility) {
        if (OnClickTabButton) OnClickTabButton(TabType());
        TabSwiper* swiper = TabSwiper::GetTabSwiper(TabSwiperType());
        if (swiper == nullptr) {
            throw NullReferenceException("No TabSwiper of type " + TabSwiperType().ToString());
        }
        swiper->GoToTab(TabType(), true);  // not awaited
    };
}

// --- TabInfo ---

std::int32_t TabInfo::Initialize(TabSwiper* swiper) {
    return TIVRA_GUARD(Utility, kFail) {
        if (swiper == nullptr) throw NullReferenceException("TabInfo.Initialize: parentTabSwiper is null");
        // Uses the size already stored in the swiper, so UpdateTabSwiperSize() has to run before
        // this.
        UpdatePositionAndSize(swiper->TabSize());
        if (Tab* page = tab.Get()) page->Initialize(swiper);
        // There is no button when the swiper was set up without a button parent.
        if (TabButton* own = button.Get()) own->Initialize(index, swiper);
        return kSuccess;
    };
}

std::int32_t TabInfo::UpdatePositionAndSize(engine::Vector2 size) {
    return TIVRA_GUARD(Utility, kFail) {
        engine::RectTransform* rect = RectOf(tab.Get());
        if (rect == nullptr) throw NullReferenceException("TabInfo: the tab has no RectTransform");
        rect->SetSizeDelta(size);
        // Pivot and anchors all sit in the lower left corner, so the size delta is the page's full
        // size and the anchored position is its offset within the strip. At a width of 1080, index
        // 2 is placed at (2160, 0); navigation and dragging both rely on this stored position.
        rect->SetPivot({0, 0});
        rect->SetAnchors({0, 0}, {0, 0});
        position = engine::Vector2{static_cast<float>(index) * size.x, 0};
        rect->SetAnchoredPosition(position);
        return kSuccess;
    };
}

// --- TabSwiper ---

std::unordered_map<std::int32_t, engine::Ref<TabSwiper>>& TabSwiper::TabSwiperDict() {
    // Keyed by the hash code of the swiper type. The entries are Refs and own nothing, so a
    // destroyed swiper can stay listed and simply resolves to null.
    static std::unordered_map<std::int32_t, engine::Ref<TabSwiper>> dict;
    return dict;
}

void TabSwiper::ResetRegistryForTests() {
    TabSwiperDict().clear();
}

// Null means either that no swiper of this type was registered or that the registered one has been
// destroyed.
TabSwiper* TabSwiper::GetTabSwiper(const TivraModule::TabSwiperType& type) {
    auto& dict = TabSwiperDict();
    auto it = dict.find(type.GetHashCode());
    return it != dict.end() ? it->second.Get() : nullptr;
}

std::int32_t TabSwiper::Initialize() {
    return TIVRA_GUARD(Utility, kFail) {
        // Forgets the open tab on every call, because the pages are hidden again below. The next
        // navigation therefore counts as a change of tab and loads its page fully.
        tempVisibleTabs.clear();
        currentTabInfo.reset();
        // Registration and the scan of the children run once, until Reload() or UnInitialize()
        // clears the flag. Measuring and placing are repeated on each call, so calling again
        // adapts the pages to a new viewport size.
        if (!isInit) {
            engine::Transform* strip = tabParent.Get();
            if (strip == nullptr) throw NullReferenceException("TabSwiper.tabParent is null");
            tabParentRect = dynamic_cast<engine::RectTransform*>(strip);
            parentRectArea = dynamic_cast<engine::RectTransform*>(strip->parent());
            auto& dict = TabSwiperDict();
            const std::int32_t key = TabSwiperType().GetHashCode();
            auto it = dict.find(key);
            // The first live swiper of a type keeps the entry; a destroyed one is replaced.
            if (it == dict.end())
                dict.emplace(key, engine::Ref<TabSwiper>(this));
            else if (it->second.Get() == nullptr)
                it->second = this;
            InitTabInfos();
            isInit = true;
        }
        // Must come before the loop, since each TabInfo reads the size measured here.
        UpdateTabSwiperSize();
        for (const auto& info : tabInfos) info->Initialize(this);
        return kSuccess;
    };
}

std::int32_t TabSwiper::Initialize(const TivraModule::TabType& defaultTabType) {
    return TIVRA_GUARD(Utility, kFail) {
        Initialize();
        // Jumps without a slide. No tab is current at this point, so the buttons are updated and
        // the page gets OnDidLoad() even if it was open before.
        GoToTabBy(defaultTabType, TabLoadType::OnInitialize, false);  // not awaited
        return kSuccess;
    };
}

std::int32_t TabSwiper::InitTabInfos() {
    return TIVRA_GUARD(Utility, kFail) {
        tabInfos.clear();
        // Buttons are collected first so that each page can look up its partner by type. Two
        // buttons of one type would make the pairing ambiguous and are rejected.
        std::unordered_map<std::int32_t, TabButton*> buttons;
        engine::Transform* buttonParent = tabButtonParent.Get();
        if (buttonParent != nullptr) {
            for (int i = 0; i < buttonParent->childCount(); ++i) {
                auto* own = buttonParent->GetChild(i)->gameObject()->GetComponent<TabButton>();
                if (own == nullptr) continue;
                if (!buttons.emplace(own->TabType().GetHashCode(), own).second) {
                    throw InvalidOperationException("A second TabButton of type " +
                                                    own->TabType().ToString());
                }
            }
        }
        engine::Transform* strip = tabParent.Get();
        if (strip == nullptr) throw NullReferenceException("TabSwiper.tabParent is null");
        // Numbers the accepted pages without gaps: with children A, B (inactive) and C, A gets 0
        // and C gets 1, so no empty slot appears in the strip.
        std::int32_t next = 0;
        for (int i = 0; i < strip->childCount(); ++i) {
            engine::GameObject* child = strip->GetChild(i)->gameObject();
            auto* page = child->GetComponent<Tab>();
            if (page == nullptr || !child->activeSelf()) continue;
            TabButton* own = nullptr;
            // Without a button parent, pages stand alone. With one, every active page needs a
            // button of its type, while a button without a page is left out and is not updated
            // later.
            if (buttonParent != nullptr) {
                auto it = buttons.find(page->TabType().GetHashCode());
                if (it == buttons.end()) {
                    throw InvalidOperationException("No TabButton of type " + page->TabType().ToString());
                }
                own = it->second;
            }
            tabInfos.push_back(std::make_shared<TabInfo>(next, page, own));
            ++next;
        }
        return kSuccess;
    };
}

std::int32_t TabSwiper::UpdateTabSwiperSize() {
    return TIVRA_GUARD(Utility, kFail) {
        engine::RectTransform* viewport = parentRectArea.Get();
        if (viewport == nullptr)
            throw NullReferenceException("TabSwiper: the strip's parent has no RectTransform");
        // The strip's parent is the viewport, and its size is the size of one page.
        tabSize = viewport->rect().size();
        const int screenWidth = engine::Screen::width();
        // Converts screen pixels into strip units for dragging. A viewport 1080 wide on a 540
        // pixel screen gives 2, so a finger moving 100 pixels shifts the strip by 200.
        realWidthRatio = screenWidth > 0 ? tabSize.x / static_cast<float>(screenWidth) : 0.0f;
        if (engine::RectTransform* strip = tabParentRect.Get()) strip->SetSizeDelta(tabSize);
        return kSuccess;
    };
}

// Makes Initialize() scan the children again, which picks up added, removed or newly active pages.
// No tab is open afterwards, so the caller has to navigate again.
std::int32_t TabSwiper::Reload() {
    return TIVRA_GUARD(Utility, kFail) {
        isInit = false;
        tabInfos.clear();
        return Initialize();
    };
}

std::int32_t TabSwiper::UnInitialize() {
    return TIVRA_GUARD(Utility, kFail) {
        // The open page is unloaded before any page is uninitialized, and this has to happen while
        // currentTabInfo still points at it.
        if (currentTabInfo != nullptr) {
            if (Tab* page = currentTabInfo->tab.Get()) page->OnDidUnload();
        }
        currentTabInfo.reset();
        for (const auto& info : tabInfos) {
            if (Tab* page = info->tab.Get()) page->UnInitialize();
        }
        isInit = false;
        tabInfos.clear();
        return kSuccess;
    };
}

std::int32_t TabSwiper::Refresh() {
    return TIVRA_GUARD(Utility, kFail) {
        for (const auto& info : tabInfos) {
            if (Tab* page = info->tab.Get()) page->Refresh();
        }
        return kSuccess;
    };
}

// Considers pages whose object is active right now; a page deactivated after the scan is not found
// although its info still exists.
std::shared_ptr<TabInfo> TabSwiper::GetTabInfo(const TivraModule::TabType& type) const {
    for (const auto& info : tabInfos) {
        Tab* page = info->tab.Get();
        if (page != nullptr && page->gameObject()->activeSelf() && page->TabType() == type) return info;
    }
    return nullptr;
}

// Counts the currently active pages instead of reading the stored index. If page 1 of 0, 1 and 2
// has been deactivated since the scan, index 1 yields the info numbered 2.
std::shared_ptr<TabInfo> TabSwiper::GetTabInfo(std::int32_t index) const {
    if (index < 0 || index >= ActiveTabCount()) return nullptr;
    std::int32_t at = 0;
    for (const auto& info : tabInfos) {
        Tab* page = info->tab.Get();
        if (page == nullptr || !page->gameObject()->activeSelf()) continue;
        if (at == index) return info;
        ++at;
    }
    return nullptr;
}

std::int32_t TabSwiper::LoadTabInfo(const std::shared_ptr<TabInfo>& tabInfo, TabLoadType loadType) {
    return TIVRA_GUARD(Utility, kFail) {
        if (tabInfo == nullptr) return kSuccess;
        // A page already listed is not loaded twice. OnDrag() depends on this, as it asks for the
        // revealed page on every move.
        if (std::find(tempVisibleTabs.begin(), tempVisibleTabs.end(), tabInfo) != tempVisibleTabs.end()) {
            return kSuccess;
        }
        if (Tab* page = tabInfo->tab.Get()) page->OnWillLoadBy(loadType);
        tempVisibleTabs.push_back(tabInfo);
        return kSuccess;
    };
}

std::int32_t TabSwiper::AddIntermediateVisibleTabs(std::int32_t from, std::int32_t to) {
    const std::int32_t low = std::min(from, to);
    const std::int32_t high = std::max(from, to);
    // Both ends are left out: going from 1 to 4 loads 2 and 3, and going to a neighbour loads
    // nothing. The start is already showing and Navigate() loads the target itself.
    for (std::int32_t i = low + 1; i < high; ++i) {
        std::shared_ptr<TabInfo> info = GetTabInfo(i);
        if (info == nullptr) continue;
        if (Tab* page = info->tab.Get()) page->OnWillLoadBy(TabLoadType::InterMediateVisible);
        tempVisibleTabs.push_back(info);
    }
    return kSuccess;
}

std::int32_t TabSwiper::UpdateButtons(std::int32_t index, bool playAnim) {
    for (const auto& info : tabInfos) {
        if (TabButton* own = info->button.Get()) own->ToggleTabButton(index, playAnim);
    }
    return kSuccess;
}

engine::Task<bool> TabSwiper::GoToTab(std::int32_t index, bool playAnim) {
    return GoToTabBy(index, TabLoadType::Swapped, playAnim);
}

engine::Task<bool> TabSwiper::GoToTab(const TivraModule::TabType& type, bool playAnim) {
    return GoToTabBy(type, TabLoadType::Swapped, playAnim);
}

engine::Task<bool> TabSwiper::GoToTabBy(std::int32_t index, TabLoadType loadType, bool playAnim) {
    return Navigate(index, loadType, playAnim);
}

engine::Task<bool> TabSwiper::GoToTabBy(const TivraModule::TabType& type, TabLoadType loadType,
                                        bool playAnim) {
    std::shared_ptr<TabInfo> found;
    for (const auto& info : tabInfos) {
        Tab* page = info->tab.Get();
        if (page != nullptr && page->TabType() == type) {
            found = info;
            break;
        }
    }
    if (found == nullptr) {
        // An unknown type is logged and the strip stays where it is, yet the task still yields
        // true.
        engine::Console::LogError("Tab of type " + type.ToString() + " does not exist");
        co_return true;
    }
    co_return co_await Navigate(found->index, loadType, playAnim);
}

// Yields true without moving when there is no tab to show, and false when the slide is cancelled,
// the swiper is destroyed meanwhile or a step throws. After a change of tab it yields what the
// page's OnDidLoad() returned; when the tab stays the same it yields true.
engine::Task<bool> TabSwiper::Navigate(std::int32_t index, TabLoadType loadType, bool playAnim) {
    // Checked after the wait, because this object may be destroyed while the slide runs.
    engine::Ref<TabSwiper> self = this;
    engine::Tween slide;
    engine::CancellationToken token;
    std::shared_ptr<TabInfo> next;
    bool isDifferentTab = false;
    try {
        const std::int32_t last = ActiveTabCount() - 1;
        // Out-of-range requests go to the nearest end: with 3 tabs, 7 becomes 2 and -1 becomes 0.
        // Without tabs the clamp bounds would be reversed, so 0 is used and the lookup below
        // returns null.
        index = last < 0 ? 0 : std::clamp(index, 0, last);
        next = GetTabInfo(index);
        if (next == nullptr) co_return true;
        // An earlier navigation's wait ends; its slide runs on.
        if (tokenSource != nullptr) tokenSource->Cancel();
        tokenSource = std::make_unique<engine::CancellationTokenSource>();
        token = tokenSource->Token();
        // The target is switched on before the strip moves, so it is already drawn as it slides
        // into view.
        LoadTabInfo(next, loadType);
        // Still needs the old currentTabInfo, so it has to stay above the assignment below.
        if (currentTabInfo != nullptr) AddIntermediateVisibleTabs(currentTabInfo->index, next->index);
        isDifferentTab = currentTabInfo != next;
        if (isDifferentTab) {
            UpdateButtons(next->index, playAnim);
            // Set before the slide begins, so a navigation started during it measures from the
            // destination rather than from the tab being left.
            currentTabInfo = next;
        }
        engine::RectTransform* strip = tabParentRect.Get();
        if (strip == nullptr) throw NullReferenceException("TabSwiper: the strip has no RectTransform");
        if (playAnim) {
            OnAnimSwipe(isDifferentTab);
            // The strip moves opposite to the page's place: a page at 2160 needs the strip at
            // -2160.
            slide = engine::Tweens::AnchorPosX(strip, -next->position.x, easing);
        } else {
            strip->SetAnchoredPosition({-next->position.x, strip->anchoredPosition().y});
        }
    } catch (const std::exception& failure) {
        Debugger::Warning(failure.what());
        co_return false;
    }
    if (playAnim) {
        bool cancelled = false;
        try {
            co_await engine::AwaitTween(slide, token);
        } catch (const engine::OperationCanceled&) {
            cancelled = true;
        }
        // After a cancellation the pages stay in tempVisibleTabs, and the navigation that took
        // over unloads them when it finishes. If the object is gone, no member may be touched any
        // more.
        if (cancelled || self.Get() == nullptr) co_return false;
    }
    std::shared_ptr<TabInfo> current;
    try {
        // Read again after the wait, since the member may have changed meanwhile. The current tab
        // is taken out before the unload loop and put back alone: with 0, 1 and 2 listed and 2
        // current, 0 and 1 are unloaded and only 2 remains.
        current = currentTabInfo;
        tempVisibleTabs.erase(std::remove(tempVisibleTabs.begin(), tempVisibleTabs.end(), current),
                              tempVisibleTabs.end());
        for (const auto& info : tempVisibleTabs) {
            if (Tab* page = info->tab.Get()) page->OnDidUnload();
        }
        tempVisibleTabs.clear();
        if (current != nullptr) tempVisibleTabs.push_back(current);
        // Runs before the page's OnDidLoad(), and also when the strip merely returned to the same
        // tab.
        if (onDidGoToTab) onDidGoToTab(current);
    } catch (const std::exception& failure) {
        Debugger::Warning(failure.what());
        co_return false;
    }
    // The tab did not change, for instance after a short drag that slides back, so its page is not
    // loaded a second time.
    if (!isDifferentTab) co_return true;
    Tab* page = next->tab.Get();
    if (page == nullptr) co_return false;
    bool loaded = false;
    bool failed = false;
    try {
        loaded = co_await page->OnDidLoad();
    } catch (const std::exception& failure) {
        Debugger::Warning(failure.what());
        failed = true;
    }
    co_return failed ? false : loaded;
}

// Drag distance in strip units, positive when the finger moved left, towards higher indexes. It is
// limited so the strip cannot leave its ends: with 3 tabs of 1000 and the middle one current, a
// raw 1400 becomes 1000, and on the first tab a raw -200 becomes 0.
float TabSwiper::GetTouchDifference(const engine::PointerEventData& eventData) const {
    float d = (eventData.pressPosition.x - eventData.position.x) * realWidthRatio;
    if (currentTabInfo == nullptr) return d;
    const float c = currentTabInfo->position.x;
    const float bound = tabSize.x * static_cast<float>(ActiveTabCount() - 1);
    if (c + d < 0)
        d = -c;
    else if (c + d > bound)
        d = bound - c;
    return d;
}

// Asked on each accepted drag move with the distance in strip units and the seconds since the
// press; false would leave the strip in place for that move. Here it agrees to every drag.
bool TabSwiper::CanShowDrag(float /*difference*/, float /*dragTime*/) {
    return true;
}

void TabSwiper::OnAnimSwipe(bool /*isDifferentTab*/) {}

// Notes when the press itself happens, so the drag time in OnDrag() counts from touching down and
// not from the later begin-drag event.
void TabSwiper::Update() {
    const bool touched =
        engine::Input::touchCount() > 0 && engine::Input::GetTouch(0).phase == engine::TouchPhase::Began;
    if (engine::Input::GetMouseButtonDown(0) || touched) {
        dragStartTime = static_cast<float>(engine::Time::realtimeSinceStartup());
    }
}

void TabSwiper::OnBeginDrag(engine::PointerEventData& eventData) {
    pointerId = eventData.pointerId;
}

void TabSwiper::OnDrag(engine::PointerEventData& eventData) {
    TIVRA_GUARD_ZERO(Utility) {
        // Moves of any pointer other than the one stored by OnBeginDrag() are ignored, so a second
        // finger cannot pull the strip.
        if (eventData.pointerId != pointerId || currentTabInfo == nullptr) return;
        const float d = GetTouchDifference(eventData);
        const float dragTime = static_cast<float>(engine::Time::realtimeSinceStartup()) - dragStartTime;
        if (!CanShowDrag(d, dragTime)) return;
        const float c = currentTabInfo->position.x;
        // Follows the finger from the current tab's resting place: with the tab at 1000 and a
        // distance of 300, the strip goes to -1300.
        if (engine::RectTransform* strip = tabParentRect.Get()) strip->SetAnchoredPosition({-c - d, 0});
        if (!(tabSize.x > 0)) return;
        const float s = d < 0 ? -1.0f : 1.0f;
        // Picks the page coming into view. At a width of 1000, 300 gives 1.3 and so step 1, 1200
        // gives 2.2 and step 2, and -300 gives -1.3 and step -1. Past either end the lookup
        // returns null and nothing is loaded.
        const auto step = static_cast<std::int32_t>(std::trunc(s + d / tabSize.x));
        if (std::shared_ptr<TabInfo> revealed = GetTabInfo(currentTabInfo->index + step)) {
            // The revealed page stays on until a navigation completes; OnEndDrag() starts one.
            LoadTabInfo(revealed, TabLoadType::Swapped);
        }
    };
}

void TabSwiper::OnEndDrag(engine::PointerEventData& eventData) {
    TIVRA_GUARD_ZERO(Utility) {
        if (currentTabInfo == nullptr) return;
        // The distance in page widths, or 0 while the width is not known.
        const float p = tabSize.x > 0 ? GetTouchDifference(eventData) / tabSize.x : 0.0f;
        const float size = std::fabs(p);
        std::int32_t step = 0;
        // Below the threshold the strip returns to its tab. With a threshold of 0.2, 0.1 gives no
        // step and 0.3 gives one full step; from one page on the distance is rounded, so 1.4 moves
        // one tab and 1.6 moves two.
        if (size >= percentThreshold) {
            const std::int32_t sign = p < 0 ? -1 : 1;
            step = size < 1 ? sign : sign * static_cast<std::int32_t>(size + 0.5f);
        }
        // Kept at 0 or above, because std::clamp needs its lower bound not to exceed the upper
        // one.
        const std::int32_t last = std::max(0, ActiveTabCount() - 1);
        const std::int32_t target = std::clamp(currentTabInfo->index + step, 0, last);
        // Started even when the target is the current tab: this slides the strip back and unloads
        // the pages the drag revealed.
        GoToTab(target, true);  // not awaited
    };
}

void TabSwiper::ReadProperties(const engine::TemplateProperties& p) {
    // References are replaced only when the template names them, and the two numbers fall back to
    // their present values, so a partial template keeps earlier settings.
    if (p.Has("tabParent")) tabParent = p.GetReference<engine::Transform>("tabParent");
    if (p.Has("tabButtonParent")) tabButtonParent = p.GetReference<engine::Transform>("tabButtonParent");
    percentThreshold = p.Get<float>("percentThreshold", percentThreshold);
    easing = p.Get<float>("easing", easing);
}

}  // namespace TivraModule
