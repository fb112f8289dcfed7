/*
 * Builds and runs the tabbed developer pad. CheatPadManager creates the pad object and forwards
 * calls to it; the pad waits for a gesture or an open call, builds its tabs from the initializer's
 * creators at the first opening, and afterwards only shows or hides its canvas. Each tab pairs a
 * pooled tab button with a pooled view, and a ToggleActivator switches the view with the tab's
 * toggle. Settings and handlers given to the manager before the pad exists are kept until
 * CreateCheatPadObject passes them on.
 */
#include "tools/devtools/CheatPad.h"

#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/TemplateProperties.h"
#include "engine/core/TestResets.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/widgets/Button.h"
#include "engine/ui/widgets/Toggle.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/profile/Profile.h"
#include "presentation/pool/Pool.h"
#include "tools/devtools/CheatPadElements.h"

namespace Tools {

using TivraModule::TivraLogger;

namespace {
// The pool refuses an unknown template with an exception: here a missing template is a miss
// to log, and the pad works on.
engine::GameObject* FromPool(const std::string& name, engine::Transform* parent) {
    try {
        return TivraModule::Pool::GetItem(name, parent);
    } catch (const std::exception& failure) {
        TivraLogger::LogWarning("CheatPadObject: no " + name + " in the pool (" + failure.what() + ")");
        return nullptr;
    }
}
}  // namespace

// The order counts: Initialize adds the creators in turn and asks for the first one, the cheat
// tab, to be on.
std::vector<std::shared_ptr<ICheatPadViewCreator>> DefaultCheatPadInitializer::CheatPadViewCreators() const {
    return {std::make_shared<CheatViewCreator>(), std::make_shared<SolverViewCreator>(),
            std::make_shared<PlayRecordViewCreator>()};
}

// --- ToggleActivator ---

void ToggleActivator::ReadProperties(const engine::TemplateProperties& properties) {
    activationObject_ = properties.GetReference<engine::GameObject>("activationObject");
}

// A token of 0 stands for no subscription. The old toggle is released before the new one is taken,
// so repeated calls leave one listener of this activator rather than several, and a missing toggle
// leaves it unsubscribed.
void ToggleActivator::Subscribe() {
    engine::Toggle* toggle = gameObject()->GetComponent<engine::Toggle>();
    if (engine::Toggle* old = toggle_.Get(); old != nullptr && token_ != 0)
        old->onValueChanged.Remove(token_);
    token_ = 0;
    toggle_ = toggle;
    if (toggle == nullptr) return;
    engine::Ref<ToggleActivator> self(this);
    token_ = toggle->onValueChanged.Add([self](bool isOn) {
        if (ToggleActivator* activator = self.Get()) activator->OnValueChanged(isOn);
    });
    // The event reports later changes only, so the toggle's present state is applied by hand.
    OnValueChanged(toggle->isOn());
}

// Counts every listener on the toggle, not just this activator's own.
std::size_t ToggleActivator::SubscriptionCount() const {
    engine::Toggle* toggle = toggle_.Get();
    return toggle != nullptr ? toggle->onValueChanged.Count() : 0;
}

// The previous target is left in whatever state it had. With null, later toggle changes find no
// target and do nothing, which is how a released tab lets go of its view.
void ToggleActivator::SetActivationObject(engine::GameObject* target) {
    activationObject_ = target;
    if (engine::Toggle* toggle = toggle_.Get()) OnValueChanged(toggle->isOn());
}

void ToggleActivator::OnValueChanged(bool isOn) {
    if (engine::GameObject* target = activationObject_.Get()) target->SetActive(isOn);
}

void ToggleActivator::OnDestroy() {
    if (engine::Toggle* toggle = toggle_.Get(); toggle != nullptr && token_ != 0)
        toggle->onValueChanged.Remove(token_);
    token_ = 0;
}

// --- CheatPadTabView ---

void CheatPadTabView::ReadProperties(const engine::TemplateProperties& properties) {
    titleText_ = properties.GetReference<engine::Text>("titleText");
    toggleActivator_ = properties.GetReference<ToggleActivator>("toggleActivator");
    toggle_ = properties.GetReference<engine::Toggle>("toggle");
}

// The toggle gets its state before the activator gets the view, so the view is switched once, by
// SetActivationObject, to the final state. In the other order SetIsOn could already flip the view
// through the listener.
void CheatPadTabView::Initialize(const std::string& title, engine::GameObject* view,
                                 engine::ToggleGroup* group, bool isOn) {
    if (engine::Text* text = titleText_.Get()) text->SetText(title);
    if (engine::Toggle* t = toggle_.Get()) {
        t->SetGroup(group);
        t->SetIsOn(isOn);
    }
    if (ToggleActivator* activator = toggleActivator_.Get()) activator->SetActivationObject(view);
    transform()->SetLocalScale({1, 1, 1});
}

// The view is detached first, then the group, and only then is the toggle turned off without
// notifying. Neither the view nor the remaining tabs of the group react to a tab that is going
// back to the pool.
void CheatPadTabView::Release() {
    if (ToggleActivator* activator = toggleActivator_.Get()) activator->SetActivationObject(nullptr);
    if (engine::Toggle* t = toggle_.Get()) {
        t->SetGroup(nullptr);
        t->SetIsOnWithoutNotify(false);
    }
}

// --- CheatPadObject ---

void CheatPadObject::ReadProperties(const engine::TemplateProperties& properties) {
    canvas_ = properties.GetReference<engine::GameObject>("canvas");
    toggleGroup_ = properties.GetReference<engine::ToggleGroup>("toggleGroup");
    viewParent_ = properties.GetReference<engine::RectTransform>("viewParent");
    canvasScaler_ = properties.GetReference<engine::CanvasScaler>("canvasScaler");
    closeButton_ = properties.GetReference<engine::Button>("closeButton");
}

void CheatPadObject::Awake() {
    engine::Ref<CheatPadObject> self(this);
    for (BaseGestureDetector* detector : gameObject()->GetComponentsInChildren<BaseGestureDetector>(true)) {
        detector->onGestureAccepted.Add([self] {
            if (CheatPadObject* pad = self.Get()) pad->OnGestureAccepted();
        });
    }
    if (engine::Button* close = closeButton_.Get())
        close->onClick.Add([self] {
            if (CheatPadObject* pad = self.Get()) pad->OnClickClose();
        });
    // Once on and off again: the pad starts closed, its canvas set up.
    if (engine::GameObject* root = canvas_.Get()) {
        root->SetActive(true);
        root->SetActive(false);
    }
}

bool CheatPadObject::IsActive() const {
    engine::GameObject* root = canvas_.Get();
    return root != nullptr && root->activeInHierarchy();
}

// Takes a tab, then its view, and records the pair only when both are there. Each failure after
// the tab was taken gives it back to the pool, so a missing view template leaves no tab without
// content behind.
void CheatPadObject::AddCheatPadView(std::shared_ptr<ICheatPadViewCreator> creator,
                                     const std::string& removeKey, bool isOn) {
    if (creator == nullptr) {
        TivraLogger::LogWarning("CheatPadObject.AddCheatPadView: no creator");
        return;
    }
    engine::ToggleGroup* group = toggleGroup_.Get();
    engine::RectTransform* parent = viewParent_.Get();
    if (group == nullptr || parent == nullptr) {
        TivraLogger::LogWarning("CheatPadObject.AddCheatPadView: the pad has no tab bar or view area");
        return;
    }
    engine::GameObject* tabObject = FromPool(CheatPadTabView::kTemplateName, group->transform());
    auto* tab = tabObject != nullptr ? tabObject->GetComponent<CheatPadTabView>() : nullptr;
    if (tab == nullptr) {
        if (tabObject != nullptr) TivraModule::Pool::Abandon(tabObject);
        TivraLogger::LogWarning("CheatPadObject.AddCheatPadView: no CheatPadTabView in the pool");
        return;
    }
    std::string templateName = creator->GetViewTemplateName();
    engine::GameObject* view = FromPool(templateName, parent);
    if (view == nullptr) {
        TivraLogger::LogWarning("CheatPadObject.AddCheatPadView: no view template " + templateName +
                                " in the pool; the tab " + creator->GetTabTitle() + " is left out");
        TivraModule::Pool::Abandon(tab->gameObject());
        return;
    }
    // Anchors on opposite corners with a zero size delta stretch the view over the whole parent:
    // in a 720 by 400 area it becomes 720 by 400, whatever size the pooled object had before.
    if (auto* rect = dynamic_cast<engine::RectTransform*>(view->transform())) {
        rect->SetAnchors({0, 0}, {1, 1});
        rect->SetSizeDelta({0, 0});
        rect->SetAnchoredPosition({0, 0});
    }
    view->transform()->SetLocalScale({1, 1, 1});
    // Hidden until the tab decides: Initialize below shows it again through the activator if the
    // toggle is on.
    view->SetActive(false);
    tab->Initialize(creator->GetTabTitle(), view, group, isOn);
    cheatViewInfos_.push_back({removeKey, view, tab});
}

void CheatPadObject::RemoveCheatPadView(const std::string& removeKey) {
    // The matches are copied out first, because the overload called for each one erases from
    // cheatViewInfos_ and would upset a loop running over that vector.
    std::vector<CheatViewInfo> matching;
    for (const CheatViewInfo& info : cheatViewInfos_)
        if (info.removeKey == removeKey) matching.push_back(info);
    for (const CheatViewInfo& info : matching) RemoveCheatPadView(info);
}

// A tab or view that no longer exists is skipped, yet the record is still erased. The tab is
// released before it is abandoned, so the pool does not receive a toggle that still belongs to
// this pad's group.
void CheatPadObject::RemoveCheatPadView(const CheatViewInfo& viewInfo) {
    if (CheatPadTabView* tab = viewInfo.tab.Get()) {
        tab->Release();
        TivraModule::Pool::Abandon(tab->gameObject());
    }
    if (engine::GameObject* view = viewInfo.view.Get()) TivraModule::Pool::Abandon(view);
    std::erase_if(cheatViewInfos_, [&](const CheatViewInfo& info) {
        return info.tab.Get() == viewInfo.tab.Get() && info.view.Get() == viewInfo.view.Get();
    });
}

// The standard tabs are added with an empty remove key. The flag is set at the end even if every
// template was missing, so opening the pad again does not retry the build.
void CheatPadObject::Initialize() {
    if (initializer_ == nullptr) initializer_ = std::make_shared<DefaultCheatPadInitializer>();
    auto creators = initializer_->CheatPadViewCreators();
    for (std::size_t i = 0; i < creators.size(); ++i) AddCheatPadView(creators[i], "", i == 0);
    if (engine::CanvasScaler* scaler = canvasScaler_.Get())
        scaler->SetReferenceResolution(initializer_->ReferenceScale());
    // Makes sure a tab is on even when the first creator's was left out. If creator 0 has no view
    // template, creators 1 and 2 were added switched off, and the front record is now creator 1's,
    // which is turned on here. A view added before initialization sits at the front in the same
    // way.
    if (!cheatViewInfos_.empty()) {
        if (CheatPadTabView* first = cheatViewInfos_.front().tab.Get())
            if (engine::Toggle* t = first->toggle()) t->SetIsOn(true);
    }
    isInitialized_ = true;
}

// The profile flag is checked at each opening, not only at creation. Since the tabs are built
// here, an initializer may still be replaced until the first opening; after that, opening no
// longer consults it.
void CheatPadObject::OnGestureAccepted() {
    engine::GameObject* root = canvas_.Get();
    if (root == nullptr || !TivraPlatform::Profile::IsEnableCheat() || root->activeSelf()) return;
    if (!isInitialized_) Initialize();
    root->SetActive(true);
}

// Only the canvas is hidden. The tabs and views stay with the pad, so the next opening shows them
// again without a rebuild.
void CheatPadObject::OnClickClose() {
    engine::GameObject* root = canvas_.Get();
    if (root != nullptr && root->activeSelf()) root->SetActive(false);
}

void CheatPadObject::ActivateGestureDetectors(bool activate) {
    for (BaseGestureDetector* detector : gameObject()->GetComponentsInChildren<BaseGestureDetector>(true))
        detector->SetEnabled(activate);
}

// --- CheatPadManager ---

void CheatPadManager::RegisterOnCreateCheatPadObject(std::function<void(CheatPadObject&)> handler) {
    // An empty std::function throws when called, so it is turned away before it can be run or
    // stored.
    if (!handler) return;
    if (CheatPadObject* pad = pad_.Get())
        handler(*pad);
    else
        onCreateCheatPadObject_.Add(std::move(handler));
}

// The two sources can differ: a pad that was given no initializer makes a default one at its first
// opening, while tempInitializer_ stays null.
std::shared_ptr<ICheatPadInitializer> CheatPadManager::Initializer() const {
    if (CheatPadObject* pad = pad_.Get()) return pad->Initializer();
    return tempInitializer_;
}

// Stored here even when a pad exists, so a pad created later receives it as well.
void CheatPadManager::SetInitializer(std::shared_ptr<ICheatPadInitializer> initializer) {
    tempInitializer_ = initializer;
    if (CheatPadObject* pad = pad_.Get()) pad->SetInitializer(std::move(initializer));
}

bool CheatPadManager::IsActive() const {
    CheatPadObject* pad = pad_.Get();
    return pad != nullptr && pad->IsActive();
}

bool CheatPadManager::HasCheatPad() const {
    if (pad_) return true;
    engine::Console::LogWarning(kNullPadWarning);
    return false;
}

void CheatPadManager::AddCheatPadView(std::shared_ptr<ICheatPadViewCreator> creator,
                                      const std::string& removeKey, bool isOn) {
    if (HasCheatPad()) pad_->AddCheatPadView(std::move(creator), removeKey, isOn);
}

void CheatPadManager::RemoveCheatPadView(const std::string& removeKey) {
    if (HasCheatPad()) pad_->RemoveCheatPadView(removeKey);
}

// Takes the same path as a gesture, so the call does nothing while the profile forbids cheats or
// the pad is already open.
void CheatPadManager::OpenCheatPad() {
    if (HasCheatPad()) pad_->OnGestureAccepted();
}

void CheatPadManager::CloseCheatPad() {
    if (HasCheatPad()) pad_->OnClickClose();
}

void CheatPadManager::ActivateGestureDetector(bool activate) {
    if (HasCheatPad()) pad_->ActivateGestureDetectors(activate);
}

void CheatPadManager::CreateCheatPadObject() {
    if (pad_) return;
    engine::Console::Log("<color=cyan>CreateCheatPadManager</color>");
    engine::GameObject* go = engine::Instantiate(CheatPadObject::kTemplateName);
    CheatPadObject* pad = go != nullptr ? go->GetComponent<CheatPadObject>() : nullptr;
    if (pad == nullptr) {
        TivraLogger::LogWarning(
            "CheatPadManager: the CheatPadObject template is missing or has no CheatPadObject");
        // An instance without the component is destroyed rather than left in the scene. pad_ stays
        // empty, so a later call tries again.
        if (go != nullptr) engine::Destroy(go);
        return;
    }
    // The pad is stored and given its initializer before the event is raised: handlers that go
    // back through the manager then find the pad, and can still replace the initializer or add
    // views ahead of the standard tabs.
    pad_ = pad;
    pad->SetInitializer(tempInitializer_);
    onCreateCheatPadObject_.Raise(*pad);
}

// Process-wide like every singleton: put back after each test case.
CheatPadManager::CheatPadManager() {
    engine::TestResets::Add("Tools::CheatPadManager", [] { Instance().ResetForTests(); });
}

void CheatPadManager::ResetForTests() {
    // The pad is destroyed at once, so its object and gesture listeners do not reach into the next
    // test case; the initializer and waiting handlers are dropped with it.
    if (CheatPadObject* pad = pad_.Get()) engine::DestroyImmediate(pad->gameObject());
    pad_.Reset();
    tempInitializer_.reset();
    onCreateCheatPadObject_.Clear();
}

}  // namespace Tools
