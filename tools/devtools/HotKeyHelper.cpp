/*
 * Shows and runs the developer hot keys. HotKeyHelper owns access to a single HotKeyView and fills
 * its registry from the global table and from the declarations bound to each caller. The view's
 * Update matches key presses against that registry, either running an action at once, holding it
 * back until a key is released, or repeating it while its key is held. The same view lists the
 * entries on an overlay whose fade Update also advances, so showing and hiding take several
 * frames.
 */
#include "tools/devtools/HotKeyHelper.h"

#include <algorithm>
#include <map>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/TemplateProperties.h"
#include "engine/core/TestResets.h"
#include "engine/core/Time.h"
#include "engine/input/EventSystem.h"
#include "engine/input/Input.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "engine/ui/widgets/Button.h"
#include "foundation/diagnostics/ColoredDebug.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"

namespace Tools {

using TivraModule::TivraConstants;

namespace {

engine::Ref<HotKeyView>& View() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Tools::HotKeyHelper", &HotKeyHelper::ResetForTests);
    static engine::Ref<HotKeyView> view;
    return view;
}

// True when at least one key went down in this frame; an empty list gives false.
bool KeyListedDown(const std::vector<engine::KeyCode>& keys) {
    return std::any_of(keys.begin(), keys.end(),
                       [](engine::KeyCode k) { return engine::Input::GetKeyDown(k); });
}

// An empty list gives true, so a binding without modifiers needs only its trigger key.
bool AllHeld(const std::vector<engine::KeyCode>& keys) {
    return std::all_of(keys.begin(), keys.end(), [](engine::KeyCode k) { return engine::Input::GetKey(k); });
}

}  // namespace

// Modifiers come first and the trigger last: modifiers A and B with trigger C read "A + B + C:
// comment", with the keys coloured.
std::string HotKeyBinding::ToString() const {
    if (subKeyCodes.empty())
        return std::string("<color=#FAD656>") + engine::KeyCodeName(keyCode) + "</color>: " + comment;
    std::string keys;
    for (engine::KeyCode key : subKeyCodes) {
        if (!keys.empty()) keys += " + ";
        keys += engine::KeyCodeName(key);
    }
    return "<color=#FAD656>" + keys + " + " + engine::KeyCodeName(keyCode) + "</color>: " + comment;
}

// --- HotKeyView ---

void HotKeyView::ReadProperties(const engine::TemplateProperties& properties) {
    canvasGroup_ = properties.GetReference<engine::CanvasGroup>("canvasGroup");
    curtain_ = properties.GetReference<engine::GameObject>("curtain");
    globalHotkeyText_ = properties.GetReference<engine::Text>("globalHotkeyText");
    localHotkeyText_ = properties.GetReference<engine::Text>("localHotkeyText");
    clickArea_ = properties.GetReference<engine::Button>("clickArea");
    closeButton_ = properties.GetReference<engine::Button>("closeButton");
}

void HotKeyView::Awake() {
    // The click handlers hold a Ref instead of a raw this, and do nothing once it yields null.
    engine::Ref<HotKeyView> self(this);
    if (engine::Button* area = clickArea_.Get())
        area->onClick.Add([self] {
            if (HotKeyView* view = self.Get()) view->OnClickAnywhere();
        });
    if (engine::Button* close = closeButton_.Get())
        close->onClick.Add([self] {
            if (HotKeyView* view = self.Get()) view->OnEscape();
        });
    HideImmediately();
}

// Duplicates are kept: a binding added twice is listed twice and runs twice per press.
void HotKeyView::AddKeyRegistry(HotKeyRegistry entry) {
    keyRegistries_.push_back(std::move(entry));
}

// Removes all entries of the caller. Global hot keys are stored under a null caller, so passing
// null would remove those.
void HotKeyView::RemoveKeyRegistry(const void* caller) {
    std::erase_if(keyRegistries_, [caller](const HotKeyRegistry& e) { return e.caller == caller; });
}

void HotKeyView::RemoveAllKeyRegistries() {
    keyRegistries_.clear();
}

void HotKeyView::Update() {
    // Stepped before the disabled check, so a fade finishes even while hot keys are switched off.
    if (fading_) StepFade();
    // Rule order matters: a key going down wins over a release in the same frame.
    if (disabled_ || !engine::EventSystem::enabled()) return;
    if (engine::Input::anyKeyDown()) {
        CheckTriggeredHotkey();
    } else if ((pressedTriggerKey_ != engine::KeyCode::None && engine::Input::GetKeyUp(pressedTriggerKey_)) ||
               !engine::Input::anyKey()) {
        // Runs what CheckTriggeredHotkey held back. With no key held this is reached every frame,
        // and an empty queue makes it do nothing.
        InvokeCachedMethod();
    } else if (hasContinuous_ && engine::Input::GetKey(continuousKey_)) {
        // Repeats once per frame, starting the frame after the press, which only arms the action.
        // Another key going down ends the repetition, because CheckTriggeredHotkey clears it and
        // the held trigger no longer counts as newly pressed.
        Invoke(continuousAction_);
    }
}

// Among the bindings whose trigger just went down with all modifiers held, only those with the
// most modifiers count. If both ] and LeftAlt + ] are bound, pressing ] with LeftAlt held gives
// sizes 0 and 1, so only the second remains.
void HotKeyView::CheckTriggeredHotkey() {
    std::vector<const HotKeyRegistry*> candidates;
    std::size_t most = 0;
    for (const HotKeyRegistry& entry : keyRegistries_) {
        if (!engine::Input::GetKeyDown(entry.binding.keyCode) || !AllHeld(entry.binding.subKeyCodes))
            continue;
        candidates.push_back(&entry);
        most = std::max(most, entry.binding.subKeyCodes.size());
    }
    std::erase_if(candidates,
                  [most](const HotKeyRegistry* e) { return e->binding.subKeyCodes.size() != most; });

    // Every new key press discards the previous outcome, even if it matches nothing, so an action
    // still waiting for release is dropped.
    pendingAction_.clear();
    pressedTriggerKey_ = engine::KeyCode::None;
    continuousAction_ = HotKeyRegistry{};
    hasContinuous_ = false;
    continuousKey_ = engine::KeyCode::None;
    if (candidates.empty()) return;

    // Entries can tie. All tied once-per-press entries are queued, but only the last continuous
    // one is kept. Copies are stored because the candidates point into the registry, which an
    // action may change.
    for (const HotKeyRegistry* entry : candidates) {
        if (entry->isContinuous) {
            continuousAction_ = *entry;
            hasContinuous_ = true;
            continuousKey_ = entry->binding.keyCode;
        } else {
            pendingAction_.push_back(*entry);
            pressedTriggerKey_ = entry->binding.keyCode;
        }
    }
    // A modifier that just went down may be the start of a longer combination: wait.
    bool modifierStarting =
        std::any_of(keyRegistries_.begin(), keyRegistries_.end(), [](const HotKeyRegistry& e) {
            // Say A is bound alone and also as the modifier of A + B. Pressing A queues its action
            // here without running it; releasing A runs it, while pressing B first drops it and
            // runs A + B.
            return !engine::Input::GetKey(e.binding.keyCode) && KeyListedDown(e.binding.subKeyCodes);
        });
    if (modifierStarting) return;
    // Once-per-press entries tied with a continuous one stay queued until the trigger is released.
    if (hasContinuous_) return;
    InvokeCachedMethod();
}

void HotKeyView::InvokeCachedMethod() {
    // An operation may change the registry (a popup opening): run a copy of the queue.
    std::vector<HotKeyRegistry> queued = std::move(pendingAction_);
    // A moved-from vector has no guaranteed content, so it is cleared explicitly. Queue and
    // trigger are reset before the actions run, which keeps a nested call from running them again.
    pendingAction_.clear();
    pressedTriggerKey_ = engine::KeyCode::None;
    for (const HotKeyRegistry& entry : queued) Invoke(entry);
}

void HotKeyView::Invoke(const HotKeyRegistry& entry) {
    TivraModule::ColoredDebug::Log(
        (entry.isContinuous ? "Continuous Invoke: " : "Invoke: ") + entry.binding.comment,
        TivraModule::DebugColor::Lime);
    // Calling an empty std::function would throw, so an entry without a method is only logged.
    if (entry.binding.method) entry.binding.method();
}

// The texts are built from the registry at this moment; entries added or removed later appear only
// at the next call. A null caller puts an entry under the global heading, any other under the
// local one.
void HotKeyView::ShowAsync() {
    if (engine::GameObject* c = curtain_.Get()) c->SetActive(true);
    std::string global = std::string(kGlobalHeading) + "\n";
    std::string local = std::string(kLocalHeading) + "\n";
    for (const HotKeyRegistry& entry : keyRegistries_)
        (entry.caller == nullptr ? global : local) += entry.binding.ToString() + "\n";
    if (engine::Text* text = globalHotkeyText_.Get()) text->SetText(global);
    if (engine::Text* text = localHotkeyText_.Get()) text->SetText(local);
    CoChangeAlpha(1.0f, kShowSeconds);
}

// The curtain stays active during the fade; StepFade switches it off at the end.
void HotKeyView::HideAsync() {
    CoChangeAlpha(0.0f, kHideSeconds);
}

void HotKeyView::HideImmediately() {
    // Cancels a running fade, which would otherwise overwrite the alpha on the next Update.
    fading_ = false;
    if (engine::CanvasGroup* group = canvasGroup_.Get()) group->SetAlpha(0);
    if (engine::GameObject* c = curtain_.Get()) c->SetActive(false);
}

// Starts from the current alpha, so hiding halfway through a show continues without a jump, though
// it still takes the full time. The first step is taken immediately.
void HotKeyView::CoChangeAlpha(float target, float totalTime) {
    engine::CanvasGroup* group = canvasGroup_.Get();
    fadeInitial_ = group != nullptr ? group->alpha() : 0.0f;
    fadeTarget_ = target;
    fadeTotal_ = totalTime;
    fadeElapsed_ = 0;
    fading_ = true;
    StepFade();
}

// Interpolates by elapsed time and finishes one call after reaching the target. For a 0.5 s fade
// from 0 to 1 with 0.2 s frames, alpha goes 0.4, 0.8, then 1 by the cap, and the fourth call ends
// the fade and sets the curtain.
void HotKeyView::StepFade() {
    if (fadeElapsed_ < fadeTotal_) {
        fadeElapsed_ += static_cast<float>(engine::Time::deltaTime());
        float ratio = fadeTotal_ > 0 ? std::min(1.0f, fadeElapsed_ / fadeTotal_) : 1.0f;
        if (engine::CanvasGroup* group = canvasGroup_.Get())
            group->SetAlpha(fadeInitial_ + (fadeTarget_ - fadeInitial_) * ratio);
        return;
    }
    fading_ = false;
    if (engine::GameObject* c = curtain_.Get()) c->SetActive(fadeTarget_ != 0.0f);
}

// --- HotKeyHelper ---

HotKeyView* HotKeyHelper::GetHotKeyView() {
    return View().Get();
}

// Reuses an existing view but appends the global hot keys on every call. On failure no view is
// kept, and the other helpers then do nothing and report success.
std::int32_t HotKeyHelper::Initialize() {
    if (!View()) {
        engine::GameObject* go = engine::Instantiate(HotKeyView::kTemplateName);
        HotKeyView* view = go != nullptr ? go->GetComponent<HotKeyView>() : nullptr;
        if (view == nullptr) {
            TivraModule::TivraLogger::LogError(
                "HotKeyHelper.Initialize: the HotKeyView template is missing or has no HotKeyView");
            if (go != nullptr) engine::Destroy(go);
            return TivraConstants::Fail;
        }
        engine::DontDestroyOnLoad(go);
        View() = view;
        view->HideImmediately();
    }
    for (const GlobalHotKeyEntry& entry : GlobalHotKeys()) {
        View()->AddKeyRegistry({nullptr,
                                {entry.declaration.keyCode, entry.declaration.subKeyCodes,
                                 entry.declaration.comment, entry.method},
                                entry.declaration.kind == HotKeyKind::Continuous});
    }
    return TivraConstants::Success;
}

// A missing view or a caller without declarations is a success, so callers need not check whether
// the tools are on. The entries are copied, so the caller must be bound beforehand, and later
// changes to its declarations do not reach the view.
std::int32_t HotKeyHelper::AddKeyBindings(const void* caller) {
    HotKeyView* view = View().Get();
    if (view == nullptr) return TivraConstants::Success;
    const BoundDeclarations* bound = DeveloperDeclarations::Find(caller);
    if (bound == nullptr) return TivraConstants::Success;
    for (const BoundDeclarations::HotKey& hotKey : bound->hotKeys) {
        const HotKeyDeclaration& d = hotKey.declaration;
        view->AddKeyRegistry(
            {caller, {d.keyCode, d.subKeyCodes, d.comment, hotKey.method}, d.kind == HotKeyKind::Continuous});
    }
    return TivraConstants::Success;
}

std::int32_t HotKeyHelper::RemoveKeyBindings(const void* caller) {
    if (HotKeyView* view = View().Get()) view->RemoveKeyRegistry(caller);
    return TivraConstants::Success;
}

// Takes the global hot keys out too; only Initialize adds them again.
std::int32_t HotKeyHelper::RemoveAllKeyRegistries() {
    if (HotKeyView* view = View().Get()) view->RemoveAllKeyRegistries();
    return TivraConstants::Success;
}

std::int32_t HotKeyHelper::DisableHotKey() {
    if (HotKeyView* view = View().Get()) view->SetDisabled(true);
    return TivraConstants::Success;
}

std::int32_t HotKeyHelper::EnableHotKey() {
    if (HotKeyView* view = View().Get()) view->SetDisabled(false);
    return TivraConstants::Success;
}

// Moves through fixed steps: 0.1 goes to 1, 1 goes to 10, and 10 stays. A slowed or stopped scale
// returns to normal before speeding up.
void HotKeyHelper::FastenTimeScale() {
    engine::Time::SetTimeScale(engine::Time::timeScale() < 1.0 ? 1.0 : 10.0);
}

// The mirror of FastenTimeScale: 10 goes to 1, 1 goes to 0.1, and 0.1 stays.
void HotKeyHelper::SlowDownTimeScale() {
    engine::Time::SetTimeScale(engine::Time::timeScale() > 1.0 ? 1.0 : 0.1);
}

const std::vector<GlobalHotKeyEntry>& HotKeyHelper::GlobalHotKeys() {
    using engine::KeyCode;
    static const std::vector<GlobalHotKeyEntry> entries{
        {{HotKeyKind::OncePerPress, kFastenComment, KeyCode::RightBracket, {KeyCode::LeftAlt}},
         &FastenTimeScale},
        {{HotKeyKind::OncePerPress, kSlowDownComment, KeyCode::LeftBracket, {KeyCode::LeftAlt}},
         &SlowDownTimeScale},
    };
    return entries;
}

// The object is destroyed while the reference still leads to it; clearing the reference then lets
// the next Initialize build a new view.
void HotKeyHelper::ResetForTests() {
    if (HotKeyView* view = View().Get()) engine::DestroyImmediate(view->gameObject());
    View().Reset();
}

}  // namespace Tools
