/*
 * Runs a tester's solver tab and composes the name of the sheet each run is filed under.
 * References are filled by ReadProperties, then Awake gathers them and attaches listeners, and
 * OnEnable puts the widgets into the state the solver is in. Typed text goes from an input field
 * into its cheat pad element, and from there into the sheet name or, on the start button, into a
 * SolverSetting for SolverManager. The job number lives in a preference that both classes share
 * through SolverView's static accessors. Listeners on text inputs and on the slider are kept with
 * their tokens so that OnDestroy can detach them.
 */
#include "tools/devtools/SolverView.h"

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/TemplateProperties.h"
#include "engine/core/Time.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Text.h"
#include "engine/ui/widgets/Button.h"
#include "engine/ui/widgets/InputField.h"
#include "engine/ui/widgets/Slider.h"
#include "foundation/tasks/TaskManager.h"
#include "foundation/time/DateTime.h"
#include "tools/devtools/CheatPadElements.h"
#include "tools/solver/SolverManager.h"

namespace Tools::Solver {

namespace {

using Subscriptions = std::vector<std::pair<engine::Ref<engine::InputField>, engine::EventToken>>;

// A token is only meaningful to the field that issued it, so the two are stored as a pair. Fields
// that no longer resolve are skipped, and the final clear makes a repeated call harmless.
void Unsubscribe(Subscriptions& subscriptions) {
    for (auto& [field, token] : subscriptions)
        if (engine::InputField* input = field.Get()) input->onValueChanged.Remove(token);
    subscriptions.clear();
}

// An unset reference reads as empty text, so callers can compose or parse the result without a
// null check.
std::string TextOf(const engine::Ref<engine::InputField>& field) {
    return field ? field->text() : std::string();
}
std::string TextOf(const engine::Ref<CheatPadInputField>& field) {
    return field ? field->Text() : std::string();
}

// A text element is typed into through the input field on its object, when it has one.
engine::InputField* TypingFieldOf(CheatPadInputField* element) {
    return element != nullptr ? element->gameObject()->GetComponent<engine::InputField>() : nullptr;
}

}  // namespace

// --- SheetNameHandler ---

void SheetNameHandler::ReadProperties(const engine::TemplateProperties& properties) {
    sheetName = properties.GetReference<engine::Text>("sheetName");
    date = properties.GetReference<engine::InputField>("date");
    jobNumber = properties.GetReference<engine::InputField>("jobNumber");
    customLabel = properties.GetReference<CheatPadInputField>("customLabel");
    operatorName = properties.GetReference<CheatPadInputField>("operatorName");
}

void SheetNameHandler::Awake() {
    // Filled in as eight digits, year first. It is set once here, so a date the tester types
    // survives disabling and enabling the tab.
    if (date) date->SetTextWithoutNotify(TivraModule::DateTime::Now().ToString("yyyyMMdd"));
    engine::Ref<SheetNameHandler> self(this);
    auto watch = [&](engine::InputField* input, void (SheetNameHandler::*handler)()) {
        if (input == nullptr) return;
        // The callback looks its owner up again through the reference on every event instead of
        // holding a bare pointer to this component.
        subscriptions_.emplace_back(input, input->onValueChanged.Add([self, handler](const std::string&) {
            if (SheetNameHandler* owner = self.Get()) (owner->*handler)();
        }));
    };
    watch(date.Get(), &SheetNameHandler::OnEndEdit);
    watch(jobNumber.Get(), &SheetNameHandler::OnEndEditJobNumber);
}

void SheetNameHandler::OnEnable() {
    // The stored number is shown again on every enable. Setting it silently keeps
    // OnEndEditJobNumber from writing the same value straight back.
    if (jobNumber) jobNumber->SetTextWithoutNotify(std::to_string(SolverView::JobNumber()));
    engine::Ref<SheetNameHandler> self(this);
    // The label and operator elements may not have read their stored values yet at this point, so
    // composing at once could give a name without them.
    TivraModule::TaskManager::DoNextFrame(
        [self] {
            if (SheetNameHandler* owner = self.Get()) owner->Recompose();
        },
        1);
}

void SheetNameHandler::OnDestroy() {
    Unsubscribe(subscriptions_);
}

std::string SheetNameHandler::GetSheetName() const {
    return sheetName ? sheetName->text() : std::string();
}

void SheetNameHandler::OnEndEdit() {
    Recompose();
}

void SheetNameHandler::OnEndEditJobNumber() {
    const std::string typed = TextOf(jobNumber);
    // Text that is empty or not a number leaves the stored job number alone, but the name below is
    // still recomposed from what was typed.
    if (auto value = SolverManager::ParseInteger(typed); value && !typed.empty()) SolverView::SetJobNumber(*value);
    Recompose();
}

void SheetNameHandler::Recompose() {
    if (!sheetName) return;
    // With date D, job number 7, label "smoke" and operator "qa" this gives "D#7&smoke@qa". The
    // separators stay even when a part is empty, so four empty parts give "#&@".
    sheetName->SetText(fmt::format("{}#{}&{}@{}", TextOf(date), TextOf(jobNumber), TextOf(customLabel),
                                   TextOf(operatorName)));
}

// --- SolverView ---

void SolverView::RegisterTemplateTypes() {
    // The flag lets several callers ask for registration while the registry gets each type once.
    static bool registered = false;
    if (registered) return;
    registered = true;
    engine::TemplateRegistry::RegisterComponent<SolverView>("SolverView");
    engine::TemplateRegistry::RegisterComponent<SheetNameHandler>("SheetNameHandler");
}

std::int32_t SolverView::JobNumber() {
    return engine::PlayerPrefs::GetInt(JobNumberKey, 1);
}

void SolverView::SetJobNumber(std::int32_t value) {
    engine::PlayerPrefs::SetInt(JobNumberKey, value);
}

// Awake builds its lists from these references, so they must be set before it runs. A reference
// that is null there is left out and gets no listener.
void SolverView::ReadProperties(const engine::TemplateProperties& properties) {
    sheetNameHandler = properties.GetReference<SheetNameHandler>("sheetNameHandler");
    customLabel = properties.GetReference<CheatPadInputField>("customLabel");
    operatorName = properties.GetReference<CheatPadInputField>("operatorName");
    levels = properties.GetReference<CheatPadInputField>("levels");
    randomMode = properties.GetReference<CheatPadToggle>("randomMode");
    randomModeCount = properties.GetReference<CheatPadSliderField>("randomModeCount");
    advanceAfterWinning = properties.GetReference<CheatPadToggle>("advanceAfterWinning");
    playCountText = properties.GetReference<CheatPadInputField>("playCountText");
    allowedMoveMultiplier = properties.GetReference<CheatPadSliderField>("allowedMoveMultiplier");
    solveButton = properties.GetReference<engine::Button>("solveButton");
    stopButton = properties.GetReference<engine::Button>("stopButton");
    timeScale = properties.GetReference<engine::Slider>("timeScale");
}

void SolverView::Awake() {
    // This list decides what OnClickSolve saves and what Refresh locks, so a new option element
    // has to be added here as well as in ReadProperties.
    elements_.clear();
    auto add = [this](CheatPadElement* element) {
        if (element != nullptr) elements_.emplace_back(element);
    };
    add(customLabel.Get());
    add(operatorName.Get());
    add(levels.Get());
    add(randomMode.Get());
    add(randomModeCount.Get());
    add(advanceAfterWinning.Get());
    add(playCountText.Get());
    add(allowedMoveMultiplier.Get());

    engine::Ref<SolverView> self(this);
    // Typing into a text element updates it; the label and the operator also recompose the name.
    for (CheatPadInputField* element : {customLabel.Get(), operatorName.Get(), levels.Get(), playCountText.Get()}) {
        engine::InputField* input = TypingFieldOf(element);
        if (input == nullptr) continue;
        // The element may not have read its stored value yet: read it before showing it.
        element->Load();
        input->SetTextWithoutNotify(element->Text());
        // Only these two texts are part of the sheet name; levels and play count just update their
        // own element.
        const bool namesSheet = element == customLabel.Get() || element == operatorName.Get();
        engine::Ref<CheatPadInputField> target(element);
        inputs_.emplace_back(input, input->onValueChanged.Add([self, target, namesSheet](const std::string& text) {
            // The element must take the new text first, because the sheet name is composed from
            // the elements and not from the input fields.
            if (CheatPadInputField* field = target.Get()) field->SetText(text);
            if (SolverView* view = self.Get(); view != nullptr && namesSheet && view->sheetNameHandler)
                view->sheetNameHandler->OnEndEdit();
        }));
    }
    if (solveButton) solveButton->onClick.Add([self] {
        if (SolverView* view = self.Get()) view->OnClickSolve();
    });
    if (stopButton) stopButton->onClick.Add([self] {
        if (SolverView* view = self.Get()) view->OnClickStop();
    });
    if (engine::Slider* slider = timeScale.Get())
        timeScaleToken_ = slider->onValueChanged.Add([self](float value) {
            if (SolverView* view = self.Get()) view->OnChangedTimeScale(value);
        });
}

void SolverView::OnEnable() {
    Refresh();
    // With no level list the whole range is offered: a last level index of 250 gives "1-250". The
    // input field is updated separately, since the tester sees that and the run reads the element.
    if (levels && levels->Text().empty()) {
        levels->SetText(fmt::format("1-{}", SolverManager::Instance().GetLastLevelIndex()));
        if (engine::InputField* input = TypingFieldOf(levels.Get())) input->SetTextWithoutNotify(levels->Text());
    }
}

void SolverView::OnDestroy() {
    Unsubscribe(inputs_);
    // Zero stands for "no listener attached", which is the case when Awake found no slider.
    if (engine::Slider* slider = timeScale.Get(); slider != nullptr && timeScaleToken_ != 0)
        slider->onValueChanged.Remove(timeScaleToken_);
    timeScaleToken_ = 0;
}

// An element and the input field on its object are locked separately, as the tester types into the
// latter. The time-scale slider is left out, so the speed can still be changed during a run.
void SolverView::Refresh() {
    const bool active = SolverManager::Instance().IsActive();
    for (const auto& element : elements_)
        if (CheatPadElement* e = element.Get()) e->SetInteractable(!active);
    for (CheatPadInputField* element : {customLabel.Get(), operatorName.Get(), levels.Get(), playCountText.Get()})
        if (engine::InputField* input = TypingFieldOf(element)) input->SetInteractable(!active);
    if (sheetNameHandler) {
        if (sheetNameHandler->date) sheetNameHandler->date->SetInteractable(!active);
        if (sheetNameHandler->jobNumber) sheetNameHandler->jobNumber->SetInteractable(!active);
    }
    if (solveButton) solveButton->SetInteractable(!active);
    if (stopButton) stopButton->SetInteractable(active);
}

void SolverView::OnClickSolve() {
    // Options are saved before the start, so they are kept even if the run does not begin.
    for (const auto& element : elements_)
        if (CheatPadElement* e = element.Get()) e->Save();
    engine::PlayerPrefs::Save();

    SolverSetting setting;
    // Read before the job number is raised below, so the run carries the number that was on
    // display.
    setting.sheetName = sheetNameHandler ? sheetNameHandler->GetSheetName() : std::string();
    setting.levels = TextOf(levels);
    setting.randomMode = randomMode && randomMode->IsOn();
    // The cast drops the fraction, so a slider value of 7.9 counts as 7.
    setting.randomModeCount = randomModeCount ? static_cast<std::int32_t>(randomModeCount->Value()) : 0;
    setting.advanceAfterWinning = advanceAfterWinning && advanceAfterWinning->IsOn();
    // Play count text that does not parse falls back to a single play.
    setting.playCount = SolverManager::ParseInteger(TextOf(playCountText)).value_or(1);
    if (allowedMoveMultiplier) setting.allowedMoveMultiplier = allowedMoveMultiplier->Value();
    SolverManager::Instance().StartSolver(setting);
    // Counted even when the run did not start: each press names a new job.
    SetJobNumber(JobNumber() + 1);
    // Refresh asks the manager for its state, so after a start that failed the options stay
    // editable.
    Refresh();
}

void SolverView::OnClickStop() {
    SolverManager::Instance().StopSolver();
    Refresh();
}

void SolverView::OnChangedTimeScale(float scale) {
    // The time scale is engine-wide, so it affects the whole game and not just the solver.
    engine::Time::SetTimeScale(scale);
}

}  // namespace Tools::Solver
