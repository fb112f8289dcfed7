/*
 * Pages a horizontal scroll view item by item and shows a row of icons for the current page.
 * Refresh must run first: it sets up the layout, collects the active children as items and builds
 * the icons. Drags, Prev, Next and Move all end in SetTargetItem, which announces a new index and
 * stores the target. Update then moves the content a step closer each frame until SnapStep arrives
 * and clears the target. An empty target therefore means that the content is at rest or held by a
 * drag.
 */
#include "presentation/scroll/HorizontalScrollSnap.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/TemplateProperties.h"
#include "engine/core/Time.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteLibrary.h"
#include "engine/tasks/RoutineGenerator.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/widgets/ContentSizeFitter.h"
#include "engine/ui/widgets/LayoutGroup.h"
#include "engine/ui/widgets/ScrollRect.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"

namespace TivraModule {
namespace {

// Truncated toward zero, kept inside the integer range (a padding cannot overflow).
int TruncatedPadding(float value) {
    // Converting NaN, an infinity or an out-of-range value to int is undefined in C++, so these
    // are handled before the cast. The comparison is done in double, which holds both int limits
    // exactly.
    if (!std::isfinite(value)) return 0;
    const double t = std::trunc(static_cast<double>(value));
    if (t >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (t <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(t);
}

// Refresh reads rectangle widths to compute the padding, so it waits until the first frame has
// ended.
engine::RoutineGenerator RefreshAfterFirstFrame(HorizontalScrollSnap* self) {
    co_yield engine::WaitForEndOfFrame{};
    self->Refresh();
}

}  // namespace

// --- lookups ---

engine::ScrollRect* HorizontalScrollSnap::SR() {
    // Cached on first use and looked up again whenever the reference is empty; the other lookups
    // below follow the same pattern.
    if (!_sr) _sr = GetComponent<engine::ScrollRect>();
    return _sr.Get();
}

engine::RectTransform* HorizontalScrollSnap::Content() {
    engine::ScrollRect* sr = SR();
    return sr != nullptr ? sr->content() : nullptr;
}

// Adds the layout group to the content when it has none, so the result is null only without
// content. CSF does the same for the size fitter.
engine::HorizontalLayoutGroup* HorizontalScrollSnap::HLG() {
    if (!_hlg) {
        engine::RectTransform* content = Content();
        if (content == nullptr) return nullptr;
        auto* hlg = content->GetComponent<engine::HorizontalLayoutGroup>();
        if (hlg == nullptr) hlg = content->gameObject()->AddComponent<engine::HorizontalLayoutGroup>();
        _hlg = hlg;
    }
    return _hlg.Get();
}

engine::ContentSizeFitter* HorizontalScrollSnap::CSF() {
    if (!_csf) {
        engine::RectTransform* content = Content();
        if (content == nullptr) return nullptr;
        auto* csf = content->GetComponent<engine::ContentSizeFitter>();
        if (csf == nullptr) csf = content->gameObject()->AddComponent<engine::ContentSizeFitter>();
        _csf = csf;
    }
    return _csf.Get();
}

engine::RectTransform* HorizontalScrollSnap::RT() {
    if (!_rt) _rt = dynamic_cast<engine::RectTransform*>(transform());
    return _rt.Get();
}

IScrollSnap* HorizontalScrollSnap::Listener() {
    // IScrollSnap is a plain interface pointer that cannot tell whether its object still exists,
    // so the component reference beside it is checked too. If either is empty, the event
    // listener's components are searched again and the first one that implements the interface
    // wins.
    if (_listener != nullptr && _listenerComponent) return _listener;
    _listener = nullptr;
    _listenerComponent.Reset();
    engine::GameObject* go = _eventListener.Get();
    if (go == nullptr) return nullptr;
    for (int i = 0; i < go->componentCount(); ++i) {
        engine::Component* c = go->GetComponentAt(i);
        if (auto* listener = dynamic_cast<IScrollSnap*>(c)) {
            _listener = listener;
            _listenerComponent = c;
            break;
        }
    }
    return _listener;
}

float HorizontalScrollSnap::ViewportWidth() {
    engine::ScrollRect* sr = SR();
    engine::RectTransform* view = sr != nullptr ? sr->viewport() : nullptr;
    // Without a viewport the component's own rectangle serves as the visible width.
    if (view == nullptr) view = RT();
    return view != nullptr ? view->rect().width : 0.0f;
}

ChangeItemEvent& HorizontalScrollSnap::OnChangeItem() {
    if (!_onChangeItem) _onChangeItem = std::make_unique<ChangeItemEvent>();
    return *_onChangeItem;
}

std::vector<engine::RectTransform*> HorizontalScrollSnap::items() const {
    std::vector<engine::RectTransform*> out;
    // Empty references stay in the list as null, so positions here match the item indexes.
    for (const auto& item : _items) out.push_back(item.Get());
    return out;
}

std::vector<engine::Image*> HorizontalScrollSnap::icons() const {
    std::vector<engine::Image*> out;
    for (const auto& icon : _icons) out.push_back(icon.Get());
    return out;
}

int HorizontalScrollSnap::IndexOf(const engine::RectTransform* item) const {
    // An emptied reference in the list also reads as null, so a null argument would otherwise
    // match it.
    if (item == nullptr) return -1;
    for (std::size_t i = 0; i < _items.size(); ++i)
        if (_items[i].Get() == item) return static_cast<int>(i);
    return -1;
}

engine::RectTransform* HorizontalScrollSnap::ItemAt(std::size_t index) const {
    return index < _items.size() ? _items[index].Get() : nullptr;
}

// --- settings ---

void HorizontalScrollSnap::SetEventListener(engine::GameObject* value) {
    // Dropping the cached listener makes the next Listener() call search the new object.
    _eventListener = value;
    _listener = nullptr;
    _listenerComponent.Reset();
}

void HorizontalScrollSnap::SetItemIndicatorAlign(ITEM_INDICATOR_ALIGN value) {
    if (_itemIndicatorAlign == value) return;
    _itemIndicatorAlign = value;
    RefreshIndicator();
}

void HorizontalScrollSnap::SetIndicatorInterval(float value) {
    if (_indicatorInterval == value) return;
    _indicatorInterval = value;
    RefreshIndicator();
}

void HorizontalScrollSnap::SetIndicatorOffset(float value) {
    if (_indicatorOffset == value) return;
    _indicatorOffset = value;
    RefreshIndicator();
}

void HorizontalScrollSnap::ReadProperties(const engine::TemplateProperties& p) {
    if (p.Has("eventListener")) _eventListener = p.GetReference<engine::GameObject>("eventListener");
    // A name that matches none of the three keeps the current alignment. The fields are written
    // without redrawing the icons; the Refresh scheduled by Start applies them.
    const std::string align = p.GetString("itemIndicatorAlign", "");
    if (align == "DISABLE") _itemIndicatorAlign = ITEM_INDICATOR_ALIGN::DISABLE;
    if (align == "TOP") _itemIndicatorAlign = ITEM_INDICATOR_ALIGN::TOP;
    if (align == "BOTTOM") _itemIndicatorAlign = ITEM_INDICATOR_ALIGN::BOTTOM;
    const std::string active = p.GetString("activeIcon", "");
    if (!active.empty()) _activeIcon = engine::SpriteLibrary::Find(active);
    const std::string deactive = p.GetString("deactiveIcon", "");
    if (!deactive.empty()) _deactiveIcon = engine::SpriteLibrary::Find(deactive);
    _indicatorInterval = p.Get<float>("indicatorInterval", _indicatorInterval);
    _indicatorOffset = p.Get<float>("indicatorOffset", _indicatorOffset);
    _useScreenSpacing = p.Get<bool>("useScreenSpacing", _useScreenSpacing);
    _snapSpeed = p.Get<float>("snapSpeed", _snapSpeed);
    _useSwipeBySpeed = p.Get<bool>("useSwipeBySpeed", _useSwipeBySpeed);
    _swipeThresholdTime = p.Get<float>("swipeThresholdTime", _swipeThresholdTime);
    _swipeSensitivity = p.Get<float>("swipeSensitivity", _swipeSensitivity);
}

// --- target ---

engine::RectTransform* HorizontalScrollSnap::TargetItem() const {
    return _targetItem.Get();
}

// Null only stops the snapping, which is how a drag takes over the content. An item that is not in
// the list, or is already the last announced one, is still stored as the target but raises no
// event. This way a short drag that returns to the same page snaps back silently.
void HorizontalScrollSnap::SetTargetItem(engine::RectTransform* item) {
    _targetItem = item;
    if (item == nullptr) return;
    const int index = IndexOf(item);
    if (index < 0 || index == lastIndex) return;
    // lastIndex is updated after both notifications, so a handler that reads it still sees the
    // previous page. UpdateIndicator needs the new value and so comes after it.
    OnChangeItem().Raise(index, item);
    if (IScrollSnap* listener = Listener()) listener->OnChangeItem(index, item);
    lastIndex = index;
    if (_itemIndicatorAlign == ITEM_INDICATOR_ALIGN::DISABLE) {
        if (engine::RectTransform* parent = indicatorParent()) parent->gameObject()->SetActive(false);
    } else {
        UpdateIndicator();
    }
}

engine::RectTransform* HorizontalScrollSnap::GetClosestItem() {
    engine::RectTransform* content = Content();
    engine::RectTransform* first = ItemAt(0);
    if (content == nullptr || first == nullptr) return nullptr;
    const float c = content->anchoredPosition().x;
    const float x0 = first->anchoredPosition().x;
    engine::RectTransform* best = nullptr;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (const auto& ref : _items) {
        engine::RectTransform* item = ref.Get();
        if (item == nullptr) continue;
        // How far the item is from the place where the first item sits when the content is at
        // zero. With items at 500 and 1300 and the content at -500, the distances are 500 and 300,
        // so the second is closest. On a tie the earlier item wins.
        const float distance = std::fabs(item->anchoredPosition().x + c - x0);
        if (best == nullptr || distance < bestDistance) {
            best = item;
            bestDistance = distance;
        }
    }
    return best;
}

// --- paging ---

void HorizontalScrollSnap::MoveImmediately(engine::RectTransform* target) {
    // Places the content first and then sets the target for the notifications. The next SnapStep
    // finds the content already in place and clears the target. With a null target nothing moves
    // and any running snap ends.
    engine::RectTransform* content = Content();
    engine::RectTransform* first = ItemAt(0);
    if (content != nullptr && first != nullptr && target != nullptr)
        content->SetAnchoredPosition({first->anchoredPosition().x - target->anchoredPosition().x, 0});
    SetTargetItem(target);
}

void HorizontalScrollSnap::MoveTo(engine::RectTransform* item, bool immediately) {
    if (immediately)
        MoveImmediately(item);
    else
        SetTargetItem(item);
}

std::int32_t HorizontalScrollSnap::Prev(bool immediately) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        // While a snap is running the step counts from its target, not from the scroll position,
        // so two quick calls go back two pages. At rest it counts from the closest item.
        engine::RectTransform* reference = _targetItem ? _targetItem.Get() : GetClosestItem();
        if (reference == nullptr) return TivraConstants::Fail;
        const int i = IndexOf(reference);
        // On the first item, or one no longer in the list, the reference itself becomes the
        // target, so the content settles there.
        if (i < 1)
            SetTargetItem(reference);
        else
            MoveTo(ItemAt(static_cast<std::size_t>(i - 1)), immediately);
        return TivraConstants::Success;
    };
}

std::int32_t HorizontalScrollSnap::Next(bool immediately) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        engine::RectTransform* reference = _targetItem ? _targetItem.Get() : GetClosestItem();
        if (reference == nullptr) return TivraConstants::Fail;
        const int i = IndexOf(reference);
        const int count = static_cast<int>(_items.size());
        // Mirrors Prev: the last item and an unlisted one are targeted again instead of stepping
        // past the end.
        if (i >= 0 && i < count - 1)
            MoveTo(ItemAt(static_cast<std::size_t>(i + 1)), immediately);
        else
            SetTargetItem(reference);
        return TivraConstants::Success;
    };
}

std::int32_t HorizontalScrollSnap::Move(std::int32_t index, bool immediately) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        // An index outside the list is treated as a caller's error and thrown, unlike Prev and
        // Next, which stay at the ends. Before the first Refresh the list is empty, so every index
        // is outside.
        if (index < 0 || static_cast<std::size_t>(index) >= _items.size())
            throw TivraException("Move: index " + std::to_string(index) + " is outside the " +
                                 std::to_string(_items.size()) + " items");
        MoveTo(ItemAt(static_cast<std::size_t>(index)), immediately);
        return TivraConstants::Success;
    };
}

// --- drags ---

void HorizontalScrollSnap::OnBeginDrag(engine::PointerEventData& data) {
    TIVRA_GUARD_ZERO(Utility) {
        _dragging = true;
        // Clears the target so that Update stops moving the content against the finger.
        SetTargetItem(nullptr);
        _beginTime = static_cast<float>(engine::Time::time());
        if (Content() != nullptr) _beginPosX = data.position.x;
    };
}

void HorizontalScrollSnap::OnDrag(engine::PointerEventData&) {
    TIVRA_GUARD_ZERO(Utility) {
        // Acts only when no begin was recorded for this drag; otherwise it would clear the target
        // on every move.
        if (_dragging) return;
        _dragging = true;
        SetTargetItem(nullptr);
    };
}

void HorizontalScrollSnap::OnEndDrag(engine::PointerEventData& data) {
    TIVRA_GUARD_ZERO(Utility) {
        _dragging = false;
        const float dt = static_cast<float>(engine::Time::time()) - _beginTime;
        if (_useSwipeBySpeed && dt <= _swipeThresholdTime) {
            // Positive when the pointer moved left, which leads to the next item.
            const float moved = _beginPosX - data.position.x;
            // A drag begun and ended in the same frame took no time: any movement is
            // infinitely fast, none is no swipe at all.
            bool swipe = false;
            bool backward = false;
            if (dt > 0) {
                const float speed = moved / dt;
                // The threshold is a number of widths per second. With a width of 1000 and a
                // sensitivity of 0.5 it is 500, so 150 moved in 0.2 seconds, a speed of 750, is a
                // swipe.
                swipe = std::fabs(speed) >= (RT() != nullptr ? RT()->rect().width : 0.0f) * _swipeSensitivity;
                backward = speed < 0;
            } else {
                swipe = moved != 0;
                backward = moved < 0;
            }
            if (swipe) {
                // The drag cleared the target, so unless one was set meanwhile, the step counts
                // from the item closest at release.
                if (backward)
                    Prev(false);
                else
                    Next(false);
                return;
            }
        }
        // A slow drag, or one too weak for a swipe, settles on whichever item is nearest.
        SetTargetItem(GetClosestItem());
    };
}

// --- frames ---

void HorizontalScrollSnap::Start() {
    // Until this routine runs, the item list stays empty unless Refresh is called directly, and
    // Prev and Next answer Fail.
    engine::StartRoutine(this, RefreshAfterFirstFrame(this));
}

void HorizontalScrollSnap::Update() {
    if (!_targetItem) return;  // at rest
    TIVRA_GUARD_ZERO(Utility) {
        SnapStep();
    };
}

// One frame of the snap. Positions are read anew each time, so a layout change during the snap
// moves the goal with it.
void HorizontalScrollSnap::SnapStep() {
    engine::RectTransform* content = Content();
    engine::RectTransform* first = ItemAt(0);
    engine::RectTransform* target = _targetItem.Get();
    if (content == nullptr || first == nullptr || target == nullptr) return;
    const float x0 = first->anchoredPosition().x;
    const float c = content->anchoredPosition().x;
    const float t = target->anchoredPosition().x;
    const float width = content->rect().width;
    const float view = ViewportWidth();
    // The content sits at zero or below while scrolled, so |c| equals t - x0 on arrival. With x0 =
    // 500, t = 1300 and c = -799.5, the sum is -0.5: the content is put exactly on -800 and the
    // target cleared, which ends the snap. Without this tolerance the shrinking steps might never
    // land exactly.
    if (std::fabs(std::fabs(c) + (x0 - t)) < 1.0f) {
        content->SetAnchoredPosition({x0 - t, 0});
        _targetItem.Reset();
        return;
    }
    float goal = x0 - t;
    // Content pulled beyond either end first heads for that end. With a content width of 1800 and
    // a view of 1000 the end is -800, and the second case begins below -801.
    if (c > 0)
        goal = 0;
    else if (c < -1.0f - (width - view))
        goal = -(width - view);
    // The share of the remaining way covered per frame, not per second: at 0.5 a move from -400 to
    // -800 goes to -600, then -700. At 1 it jumps to the goal, and at 0 it never moves.
    const float speed = std::clamp(_snapSpeed, 0.0f, 1.0f);
    content->SetAnchoredPosition({c + (goal - c) * speed, 0});
}

// --- items and icons ---

std::int32_t HorizontalScrollSnap::Refresh() {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        engine::RectTransform* content = Content();
        if (content == nullptr) return TivraConstants::Fail;
        // Pins the content's left edge to the viewport's left edge and stretches it vertically.
        // Position zero then shows the first item and scrolling onward makes x negative, as the
        // snap and distance formulas expect.
        content->SetAnchors({0, 0}, {0, 1});
        content->SetPivot({0, 0.5f});
        content->SetOffsetMin({0, 0});
        content->SetOffsetMax({0, 0});
        engine::ScrollRect* sr = SR();
        // The scroll view's own elasticity and inertia would move the content as well and compete
        // with SnapStep.
        sr->movementType = engine::ScrollRect::MovementType::Unrestricted;
        sr->inertia = false;
        engine::HorizontalLayoutGroup* hlg = HLG();
        hlg->childAlignment = engine::TextAnchor::MiddleLeft;
        // Items keep their own width; the fitter then sizes the content to the items plus padding
        // and spacing, the width SnapStep uses to find the end.
        hlg->childControlWidth = false;
        hlg->childControlHeight = false;
        CSF()->horizontalFit = engine::ContentSizeFitter::FitMode::MinSize;

        _items.clear();
        IScrollSnap* listener = Listener();
        for (int i = 0; i < content->childCount(); ++i) {
            auto* child = dynamic_cast<engine::RectTransform*>(content->GetChild(i));
            // Inactive children get no index: with a hidden second child, the third one becomes
            // item 1.
            if (child == nullptr || !child->gameObject()->activeSelf()) continue;
            // Called before the item widths are read below, so a listener may fill or resize the
            // item here.
            if (listener != nullptr) listener->OnUpdateItem(static_cast<std::int32_t>(_items.size()), child);
            _items.emplace_back(child);
        }
        engine::RectTransform* first = ItemAt(0);
        engine::RectTransform* last = _items.empty() ? nullptr : _items.back().Get();
        if (first != nullptr && last != nullptr) {
            const float view = ViewportWidth();
            // Centres the first item: a view of 1000 and an item of 600 give 200 on the left. The
            // right padding does the same for the last item, so the end of the scroll range
            // centres it. An item wider than the view gives a negative padding.
            hlg->padding.left = TruncatedPadding((view - first->rect().width) * 0.5f);
            // With the numbers above, the second item starts at 200 + 600 + 200 = 1000, just
            // outside the view while the first is centred.
            if (_useScreenSpacing) hlg->spacing = static_cast<float>(hlg->padding.left);
            hlg->padding.right = TruncatedPadding((view - last->rect().width) * 0.5f);
        }
        RefreshIndicator();
        return TivraConstants::Success;
    };
}

engine::RectTransform* HorizontalScrollSnap::indicatorParent() {
    if (!_indicatorParent) {
        engine::RectTransform* own = RT();
        if (own == nullptr) return nullptr;
        // Created under this component's own rectangle, not under the content, so the icons do not
        // scroll and are not collected as an item.
        engine::GameObject* go = engine::GameObject::Create("Indicator", own);
        auto* rt = go->AddComponent<engine::RectTransform>();
        rt->SetSizeDelta({0, 0});
        rt->SetLocalScale({1, 1, 1});
        _indicatorParent = rt;
    }
    return _indicatorParent.Get();
}

// Reuses the first hidden icon and creates one only when none is hidden. An icon counts as free
// while its object is inactive, so RefreshIndicator hides them all before asking.
engine::Image* HorizontalScrollSnap::GetIcon() {
    engine::Image* icon = nullptr;
    for (const auto& ref : _icons) {
        if (ref && !ref->gameObject()->activeSelf()) {
            icon = ref.Get();
            break;
        }
    }
    if (icon == nullptr) {
        engine::RectTransform* parent = indicatorParent();
        engine::GameObject* go = engine::GameObject::Create("Icon", parent);
        auto* rt = go->AddComponent<engine::RectTransform>();
        rt->SetLocalScale({1, 1, 1});
        rt->SetAnchoredPosition({0, 0});
        icon = go->AddComponent<engine::Image>();
        icon->SetPreserveAspect(true);
        _icons.emplace_back(icon);
    }
    icon->SetSprite(_deactiveIcon);
    // Done before returning because RefreshIndicator reads the first icon's size to place the row.
    if (_deactiveIcon) icon->SetNativeSize();
    icon->gameObject()->SetActive(true);
    return icon;
}

void HorizontalScrollSnap::RefreshIndicator() {
    engine::RectTransform* parent = indicatorParent();
    if (parent == nullptr) return;
    if (_itemIndicatorAlign == ITEM_INDICATOR_ALIGN::DISABLE) {
        parent->gameObject()->SetActive(false);
        return;
    }
    // Shown again after an earlier DISABLE had hidden it.
    parent->gameObject()->SetActive(true);
    // Returns every icon to the pool. They are then taken in list order, which keeps icon i paired
    // with item i for UpdateIndicator; surplus ones stay hidden.
    for (const auto& icon : _icons)
        if (icon) icon->gameObject()->SetActive(false);
    if (_items.empty()) return;
    engine::Image* first = GetIcon();
    const engine::Rect size = first->rectTransform()->rect();
    const float w = size.width;
    // Distance from the screen-side edge of this rectangle to the icons' centres. With a height of
    // 20, an offset of 0 gives 10, so the icons lie just inside the edge; an offset of 30 gives
    // -20 and puts them outside. TOP uses the same distance with the sign turned.
    const float off = size.height * 0.5f - _indicatorOffset;
    if (_itemIndicatorAlign == ITEM_INDICATOR_ALIGN::TOP) {
        parent->SetAnchors({0.5f, 1}, {0.5f, 1});
        parent->SetAnchoredPosition({0, -off});
    } else {
        parent->SetAnchors({0.5f, 0}, {0.5f, 0});
        parent->SetAnchoredPosition({0, off});
    }
    const float n = static_cast<float>(_items.size());
    const float x0 = -w * (n - 1) * 0.5f;
    first->rectTransform()->SetAnchoredPosition({x0, 0});
    for (std::size_t i = 1; i < _items.size(); ++i) {
        engine::Image* icon = GetIcon();
        icon->rectTransform()->SetAnchoredPosition(
            {x0 + (w + _indicatorInterval) * static_cast<float>(i), 0});
    }
    UpdateIndicator();
}

void HorizontalScrollSnap::UpdateIndicator() {
    // Stops at the shorter list, since there can be more icons than items after a Refresh with
    // fewer children, and fewer icons while the indicator is disabled.
    for (std::size_t i = 0; i < _items.size() && i < _icons.size(); ++i) {
        engine::Image* icon = _icons[i].Get();
        if (icon == nullptr) continue;
        icon->SetSprite(static_cast<std::int32_t>(i) == lastIndex ? _activeIcon : _deactiveIcon);
    }
}

}  // namespace TivraModule
