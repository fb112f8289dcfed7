/*
 * Implements the operations the popup stack calls on a popup: showing, hiding, draw order, finding
 * its animation and keeping its canvases on the main camera. The final public calls wrap the
 * virtual ShowPopup, HidePopup and IsActive in the guard, so a derived class changes how a popup
 * appears without touching error handling. Draw-order targets are collected once and then moved
 * relative to their first order. OnEnable, OnDisable and Update share the scene subscription and
 * the camera delay.
 */
#include "navigation/core/PopupHandler.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "navigation/core/NavigationGuard.h"

namespace Navlor {

namespace {

// A canvas and a sorting group answer the same order calls; the target is held weakly.
template <typename Target>
void BindSorting(PopupHandler::SortingObject& sorting, engine::Ref<Target> target, std::int32_t initial) {
    // The functions capture the reference and the initial order by value, not the SortingObject,
    // so they stay valid when the vector holding the entries grows and moves them.
    sorting.GetSortingOrder = [target, initial] { return target ? target->sortingOrder() : initial; };
    sorting.AddSortingOrder = [target, initial](std::int32_t order) {
        // Sets an absolute value, so repeats do not add up: an initial order of 2 with order 6
        // gives 8 however often it is called, and a target listed twice is not raised twice.
        if (target) target->SetSortingOrder(initial + order);
    };
    sorting.ResetSortingOrder = [target, initial] {
        if (target) target->SetSortingOrder(initial);
    };
}

}  // namespace

PopupHandler::SortingObject::SortingObject(engine::Canvas* canvas) : cv_(canvas) {
    initialValue_ = canvas != nullptr ? canvas->sortingOrder() : 0;
    BindSorting(*this, cv_, initialValue_);
}

PopupHandler::SortingObject::SortingObject(engine::SortingGroup* group) : sg_(group) {
    initialValue_ = group != nullptr ? group->sortingOrder() : 0;
    BindSorting(*this, sg_, initialValue_);
}

void PopupHandler::OnWillEnter(const std::any&) {}
void PopupHandler::OnDidEnter(const std::any&) {}
void PopupHandler::OnWillLeave() {}
void PopupHandler::OnDidLeave() {}
void PopupHandler::OnEscape() {}

void PopupHandler::ShowPopup() {
    gameObject()->SetActive(true);
}
void PopupHandler::HidePopup() {
    gameObject()->SetActive(false);
}
bool PopupHandler::IsActive() {
    return isActiveAndEnabled();
}

std::int32_t PopupHandler::Show() {
    return NAVLOR_GUARD_STATUS() {
        ShowPopup();
        return TivraConstants::Success;
    };
}

std::int32_t PopupHandler::Hide() {
    return NAVLOR_GUARD_STATUS() {
        HidePopup();
        return TivraConstants::Success;
    };
}

bool PopupHandler::IsActivePopup() {
    return NAVLOR_GUARD(false) {
        return IsActive();
    };
}

std::string PopupHandler::GetName() {
    return NAVLOR_GUARD_ZERO() {
        return engine::Behaviour::GetName();
    };
}

std::string PopupHandler::GetName() const {
    return engine::Behaviour::GetName();
}

std::vector<PopupHandler::SortingObject>& PopupHandler::SortingObjects() {
    if (!sortingCollected_) {
        // Collection happens on first use, which records the orders as they are then; it must come
        // before anything raises them. Canvases added to the popup later are not picked up.
        sortingCollected_ = true;
        if (auto* own = GetComponent<engine::Canvas>()) sortingObjects_.emplace_back(own);
        for (auto* canvas : GetComponentsInChildren<engine::Canvas>(true))
            sortingObjects_.emplace_back(canvas);
        for (auto* group : GetComponentsInChildren<engine::SortingGroup>(true))
            sortingObjects_.emplace_back(group);
    }
    return sortingObjects_;
}

std::int32_t PopupHandler::GetSortingOrder() {
    return NAVLOR_GUARD(TivraConstants::Fail) {
        std::int32_t order = 0;
        // The search starts at 0, so a popup with no targets, or only negative orders, answers 0.
        for (auto& entry : SortingObjects()) order = std::max(order, entry.GetSortingOrder());
        return order;
    };
}

std::int32_t PopupHandler::AddSortingOrder(std::int32_t order) {
    return NAVLOR_GUARD_STATUS() {
        for (auto& entry : SortingObjects()) entry.AddSortingOrder(order);
        return TivraConstants::Success;
    };
}

std::int32_t PopupHandler::ResetSortingOrder() {
    return NAVLOR_GUARD_STATUS() {
        for (auto& entry : SortingObjects()) entry.ResetSortingOrder();
        return TivraConstants::Success;
    };
}

IPopupAnimation* PopupHandler::GetAnimation() {
    return NAVLOR_GUARD_ZERO() {
        // The interface pointer cannot tell whether its component still lives, so the owner
        // reference beside it does. Finding nothing is not remembered: the components are searched
        // again next time, and one added later is found.
        if (animation_ != nullptr && animationOwner_) return animation_;
        animation_ = nullptr;
        for (int i = 0; i < gameObject()->componentCount(); ++i) {
            engine::Component* component = gameObject()->GetComponentAt(i);
            if (auto* found = dynamic_cast<IPopupAnimation*>(component)) {
                animation_ = found;
                animationOwner_ = component;
                break;
            }
        }
        return animation_;
    };
}

void PopupHandler::ApplyMainCamera() {
    engine::Camera* camera = engine::Camera::main();
    for (auto* canvas : GetComponentsInChildren<engine::Canvas>(true)) canvas->SetWorldCamera(camera);
}

void PopupHandler::OnEnable() {
    GuardRun(GuardStyle::Utility, "OnEnable", [&] {
        if (!subscribed_) {
            // The scene event may outlive this popup, so the callback holds a reference it can
            // test instead of a bare this.
            engine::Ref<PopupHandler> self(this);
            sceneLoadedToken_ =
                engine::SceneManager::sceneLoaded().Add([self](engine::Scene&, engine::LoadSceneMode) {
                    if (self) self->cameraDelay_ = 0.1;
                });
            subscribed_ = true;
        }
        ApplyMainCamera();
    });
}

void PopupHandler::OnDisable() {
    GuardRun(GuardStyle::Utility, "OnDisable", [&] {
        if (subscribed_) engine::SceneManager::sceneLoaded().Remove(sceneLoadedToken_);
        subscribed_ = false;
        // Drops a pending camera update; OnEnable applies the camera anew anyway.
        cameraDelay_ = -1;
    });
}

void PopupHandler::Update() {
    // A negative delay means nothing is pending. After a scene load it starts at 0.1: with frames
    // of 0.04 s it falls to 0.06, 0.02 and then below zero, so the third frame sets the camera.
    if (cameraDelay_ < 0) return;
    cameraDelay_ -= engine::Time::deltaTime();
    if (cameraDelay_ <= 0) {
        cameraDelay_ = -1;
        GuardRun(GuardStyle::Utility, "SetCanvasCamera", [&] { ApplyMainCamera(); });
    }
}

void CanvasPopupHandler::Awake() {
    PopupHandler::Awake();
    canvases_.clear();
    for (auto* canvas : GetComponentsInChildren<engine::Canvas>(true)) canvases_.emplace_back(canvas);
}

void CanvasPopupHandler::ShowPopup() {
    if (!gameObject()->activeSelf()) gameObject()->SetActive(true);
    for (auto& canvas : canvases_)
        if (canvas) canvas->SetEnabled(true);
}

void CanvasPopupHandler::HidePopup() {
    // The object itself is left active, so the component keeps getting Update while its canvases
    // are off.
    for (auto& canvas : canvases_)
        if (canvas) canvas->SetEnabled(false);
}

bool CanvasPopupHandler::IsActive() {
    // The first canvas stands for them all; a popup without canvases, or whose first one was
    // destroyed, counts as inactive.
    return isActiveAndEnabled() && !canvases_.empty() && canvases_.front() && canvases_.front()->enabled();
}

}  // namespace Navlor
