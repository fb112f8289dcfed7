/*
 * Scrolls a row of items by moving their common root, and snaps to one item when the pointer is
 * released. Update polls the pointer and calls the down, press and up handlers, which measure the
 * drag from downPosition and rootPosition, both stored at the press. Press picks targetIndex as
 * the neighbour being pulled in, and up chooses between it and currentIndex. Every snap goes
 * through SetScrollIndex, and Notify reports begin, scroll and end to the target object and the
 * callback.
 */
#include "presentation/legacy/ScrollView.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <limits>

#include "engine/core/Console.h"
#include "engine/core/TemplateProperties.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/input/Physics.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tweens.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"

namespace TivraModule {

namespace {

// A vector too short to have a direction becomes zero. Its dot products are then 0, which the
// press handler treats as no movement along the axis.
engine::Vector3 Unit(engine::Vector3 v) {
    float length = v.magnitude();
    return length > 0.00001f ? v * (1.0f / length) : engine::Vector3::zero();
}

// Gives -1 for an empty list, which Item refuses.
std::int32_t LastIndex(std::size_t count) {
    return count == 0 ? -1
                      : static_cast<std::int32_t>(
                            std::min<std::size_t>(count - 1, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

engine::Camera& ScrollView::Camera() const {
    if (!viewCamera) throw TivraException("ScrollView : there is no camera");
    return *viewCamera;
}

engine::Transform& ScrollView::Root() const {
    if (!itemRoot) throw TivraException("ScrollView : there is no item root");
    return *itemRoot->transform();
}

engine::Transform& ScrollView::Item(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= items.size())
        throw TivraException("ScrollView : item index " + std::to_string(index) + " is out of range");
    const auto& item = items[static_cast<std::size_t>(index)];
    if (!item) throw TivraException("ScrollView : item " + std::to_string(index) + " is missing");
    return *item->transform();
}

// A wrong layout is only warned about, not corrected. The scroll arithmetic adds local positions
// of the items to that of the root, which needs the items directly under a root of scale one.
void ScrollView::Awake() {
    TIVRA_GUARD(Utility, TivraConstants::Fail) {
        engine::Transform& root = Root();
        if (root.parent() != transform()) engine::Console::LogWarning(ItemRootParentWarning);
        if (!(root.localScale() == engine::Vector3::one())) engine::Console::LogWarning(ItemRootScaleWarning);
        for (const auto& item : items) {
            if (!item || item->transform()->parent() != &root) engine::Console::LogWarning(ItemParentWarning);
        }
        if (!viewCamera) viewCamera = engine::Camera::main();
        // The rest position has to be taken before Start, which already moves the root.
        initPosition = root.localPosition();
        return TivraConstants::Success;
    };
}

void ScrollView::Start() {
    SetScrollIndex(currentIndex, 0.0f);
}

void ScrollView::Update() {
    TIVRA_GUARD(Utility, TivraConstants::Fail) {
        if (engine::Time::timeScale() == 0.0 || engine::Time::deltaTime() == 0.0)
            return TivraConstants::Success;
        engine::Camera& camera = Camera();
        if (!camera.gameObject()->activeInHierarchy() || !camera.enabled()) return TivraConstants::Success;
        auto* collider = GetComponent<engine::BoxCollider>();
        if (collider == nullptr) throw TivraException("ScrollView : there is no collider");
        if (!collider->enabled()) return TivraConstants::Success;
        using engine::Input;
        if (Input::GetMouseButtonDown(0) && !buttonDown) {
            buttonDown = true;
            OnMouseButtonDown();
        }
        // The frame of the release is left out, so the up handler works with the position of the
        // last press.
        if (Input::GetMouseButton(0) && !Input::GetMouseButtonUp(0) && buttonDown) OnMouseButtonPress();
        if (Input::GetMouseButtonUp(0) && buttonDown) {
            buttonDown = false;
            OnMouseButtonUp();
        }
        return TivraConstants::Success;
    };
}

// The message goes out before the callback, and either may be absent.
void ScrollView::Notify(Notice notice) {
    const std::string& message = notice == Notice::Begin
                                     ? messageScrollBegin
                                     : (notice == Notice::Scroll ? messageScroll : messageScrollEnd);
    const Callback& callback =
        notice == Notice::Begin ? onScrollBegin : (notice == Notice::Scroll ? onScroll : onScrollEnd);
    if (targetObject && !message.empty()) {
        if (targetObject->SendMessage(message, std::any(gameObject())) == 0)
            engine::Console::LogError("SendMessage " + message + " has no receiver!");
    }
    if (callback) callback(*this);
}

void ScrollView::CutSnapShort() {
    // Raised before Complete, so that if the old tween's completion callback runs from there it
    // finds a newer number and sends no end notice. A snap started under 4 sees 5 and stays
    // silent.
    ++snapGeneration_;
    if (itemRoot) engine::Tweens::Complete(itemRoot->transform(), false);
}

bool ScrollView::HitsOwnCollider() const {
    engine::Ray ray = Camera().ScreenPointToRay(engine::Input::mousePosition());
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(ray, hit)) return false;
    // When the ray reports some other collider, the pointer counts as being off this view.
    return hit.collider && hit.collider.Get() == GetComponent<engine::BoxCollider>();
}

engine::Vector3 ScrollView::PointerWorldPoint() const {
    return Camera().ScreenToWorldPoint(engine::Input::mousePosition());
}

std::int32_t ScrollView::OnMouseButtonDown() {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        if (!HitsOwnCollider()) return TivraConstants::Success;
        // The running snap is ended first, so that rootPosition is not read in the middle of a
        // tween.
        CutSnapShort();
        marginLock = true;
        downPosition = PointerWorldPoint();
        rootPosition = Root().localPosition();
        Notify(Notice::Begin);
        return TivraConstants::Success;
    };
}

// Moves the root along the line between the current item and a neighbour. The offset is measured
// from the press and not from the last frame, so errors do not add up.
std::int32_t ScrollView::OnMouseButtonPress() {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        if (!HitsOwnCollider()) return TivraConstants::Success;
        currentPosition = PointerWorldPoint();
        engine::Vector3 d = (currentPosition - downPosition) * scrollSensitivity;
        d.z = 0.0f;
        if (d.sqrMagnitude() < 1e-10f) return TivraConstants::Success;
        const float dragLength = d.magnitude();
        // The lock opens once per press and stays open. With margin 0.2 a drag of 0.15 does
        // nothing, 0.25 starts scrolling, and coming back to 0.15 still moves the content.
        if (dragLength > margin) {
            if (marginLock) Notify(Notice::Scroll);
            marginLock = false;
        } else if (marginLock) {
            return TivraConstants::Success;
        }
        if (items.empty()) return TivraConstants::Success;
        // The list may have become shorter since the index was set.
        currentIndex = std::min(currentIndex, LastIndex(items.size()));
        const std::int32_t last = LastIndex(items.size());
        const engine::Vector3 u = Unit(d);
        if (items.size() == 1) {
            // The only item: the target stays.
        } else if (currentIndex == 0) {
            targetIndex = 1;
        } else if (currentIndex == last) {
            targetIndex = last - 1;
        } else {
            const engine::Vector3 here = Item(currentIndex).localPosition();
            const engine::Vector3 a = Unit(Item(currentIndex - 1).localPosition() - here);
            const engine::Vector3 b = Unit(Item(currentIndex + 1).localPosition() - here);
            // The content follows the finger, so dragging towards the next item brings in the
            // previous one. With the next item to the right, b is (1, 0) and a is (-1, 0). A drag
            // to the right makes b + u 2 long and a + u 0, which selects currentIndex - 1.
            targetIndex = (b + u).magnitude() > (a + u).magnitude() ? currentIndex - 1 : currentIndex + 1;
        }
        engine::Vector3 v{defaultDirection.x, defaultDirection.y, 0.0f};
        // With no neighbour to go to, the direction is turned against the drag. That makes k
        // negative, or 0 for a sideways drag, and so leads to the half speed below.
        if (engine::Vector3::Dot(v, d) > 0.0f) v = -v;
        if (targetIndex != currentIndex)
            v = Item(currentIndex).localPosition() - Item(targetIndex).localPosition();
        float k = engine::Vector3::Dot(Unit(v), u);
        // k is the cosine between the drag and the scroll line, so drags more than 60 degrees off
        // it are ignored. The test comes before the halving: a k of -0.8 passes here and then
        // becomes -0.4.
        if (std::fabs(k) < 0.5f) return TivraConstants::Success;
        // Away from any neighbour (past either end) the content follows at half speed.
        if (k < 0.0f) k *= 0.5f;
        Root().SetLocalPosition(rootPosition + Unit(v) * (k * dragLength));
        // The drag is longer than the distance to the neighbour, as with 3.2 over a spacing of 3.
        // The neighbour becomes current at once, and the drag is measured afresh from here so that
        // it can go on to the next one. Listeners get an end notice while the finger is still
        // down.
        if (k > 0.0f && v.magnitude() < dragLength) {
            SetScrollIndex(targetIndex, 0.0f);
            downPosition = PointerWorldPoint();
            rootPosition = Root().localPosition();
        }
        return TivraConstants::Success;
    };
}

// The collider is not tested here, so a drag released outside it still snaps.
std::int32_t ScrollView::OnMouseButtonUp() {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        if (items.empty()) return TivraConstants::Success;
        const engine::Vector3 e = Item(currentIndex).localPosition() - Item(targetIndex).localPosition();
        const engine::Vector3 d = (currentPosition - downPosition) * scrollSensitivity;
        std::int32_t index = currentIndex;
        // With a rate of 0.3 and items 4 apart, a drag of 1.3 towards the target moves on and one
        // of 1.0 goes back. If both indexes are equal, e is zero and the current item stays.
        if (engine::Vector3::Dot(e, d) > 0.0f && d.magnitude() > e.magnitude() * bounceBackRate)
            index = targetIndex;
        float time = 0.0f;
        if (bounceBackSpeed > 0.0f) {
            // An item is at rest when the root stands at initPosition minus the item's local
            // position, so this sum is the way still to go.
            const float distance =
                (Root().localPosition() - initPosition + Item(index).localPosition()).magnitude();
            // The time grows with the square root of the distance: at speed 2, a distance of 4
            // takes 1 second and 16 takes 2. A speed of zero or less snaps at once.
            time = std::sqrt(distance) / bounceBackSpeed;
        }
        SetScrollIndex(index, time);
        return TivraConstants::Success;
    };
}

// Too high an index is lowered to the last item, so callers need not check the upper end. A time
// of zero or less places the root immediately.
std::int32_t ScrollView::SetScrollIndex(std::int32_t index, float time) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        CutSnapShort();
        index = std::min(index, LastIndex(items.size()));
        // Sent before the indexes change, so a listener still reads the old currentIndex.
        if (index != GetScrollIndex()) Notify(Notice::Scroll);
        currentIndex = index;
        targetIndex = index;
        if (index >= static_cast<std::int64_t>(items.size())) return TivraConstants::Success;
        // Below 0 (or an empty list) the lookup fails here, after the indexes changed.
        engine::Transform& item = Item(index);
        engine::Transform& root = Root();
        // Subtracting the two world positions cancels the place where the root is now. With the
        // root at x -3 and the item at x 1, the target is 4 left of initPosition, wherever the
        // scroll started.
        engine::Vector3 target = root.position() - item.position() + initPosition;
        if (haveExpendSlot) target.y -= 2.0f;
        // Tested after the lowering above. For index 0 with x at least 0, a y of 11 lowered to 9
        // gets no addition, while from index 1 on the height does not matter.
        if (target.x >= 0.0f && (target.y > 10.0f || index >= 1)) target.y += 1.0f;
        if (time > 0.0f) {
            engine::Ref<ScrollView> self(this);
            // Taken after CutSnapShort raised it, so the number belongs to this snap alone. The
            // callback ends the scroll only if the view still exists and no later snap or press
            // has cut in.
            const std::uint64_t generation = snapGeneration_;
            engine::Tweens::LocalMove(&root, target, time)
                .SetEase(engine::Ease::InOutCubic)
                .OnComplete([self, generation] {
                    if (self && self->snapGeneration_ == generation) self->ScrollEnd();
                });
        } else {
            root.SetLocalPosition(target);
            ScrollEnd();
        }
        return TivraConstants::Success;
    };
}

std::int32_t ScrollView::ScrollEnd() {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        Notify(Notice::End);
        return TivraConstants::Success;
    };
}

void ScrollView::ReadProperties(const engine::TemplateProperties& p) {
    if (auto* camera = p.GetReference<engine::Camera>("viewCamera")) viewCamera = camera;
    if (auto* root = p.GetReference<engine::GameObject>("itemRoot")) itemRoot = root;
    // A given list replaces the old one as a whole, and without the property the present items
    // stay.
    if (p.Has("items")) {
        items.clear();
        for (engine::GameObject* item : p.GetReferences<engine::GameObject>("items"))
            items.emplace_back(item);
    }
    if (auto* target = p.GetReference<engine::GameObject>("targetObject")) targetObject = target;
    haveExpendSlot = p.Get<bool>("haveExpendSlot", haveExpendSlot);
    margin = p.Get<float>("margin", margin);
    scrollSensitivity = p.Get<float>("scrollSensitivity", scrollSensitivity);
    bounceBackSpeed = p.Get<float>("bounceBackSpeed", bounceBackSpeed);
    bounceBackRate = p.Get<float>("bounceBackRate", bounceBackRate);
    defaultDirection = p.GetVector2("defaultDirection", defaultDirection);
    messageScrollBegin = p.GetString("messageScrollBegin", messageScrollBegin);
    messageScroll = p.GetString("messageScroll", messageScroll);
    messageScrollEnd = p.GetString("messageScrollEnd", messageScrollEnd);
}

}  // namespace TivraModule
