/*
 * Runs the common setup of the navigation tests and supplies popups and animations whose steps can
 * be followed afterwards. The fixture installs the navigation and registers the component types,
 * after which templates built here can name them. Popup hooks and animations append to one shared
 * journal, so the order across several objects can be compared as a single list. A hook can also
 * be made to destroy its popup or throw, steered by a shared string and by a template property.
 * The fixture empties the journal before and after each test.
 */
#include "tests/navigation/NavigationTestSupport.h"

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "engine/core/TemplateProperties.h"
#include "engine/tasks/Awaitables.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraException.h"
#include "navigation/core/EscapeButtonHandler.h"
#include "navigation/core/NavigationModule.h"
#include "navigation/core/ScreenLock.h"

namespace nav_test {

// The static lives inside the function, so it is built on first use whichever source file asks
// first.
std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

std::string LockState() {
    auto* escape = Navlor::EscapeButtonHandler::Instance();
    // A missing handler is written as -99 so that it cannot be taken for an ordinary count such as
    // 0 or -1.
    return fmt::format("{}/{}/{}", Navlor::ScreenMultiLock::LockCount(), escape ? escape->LockCount() : -99,
                       escape ? escape->Count() : -99);
}

std::string& DestroyAt() {
    static std::string at;
    return at;
}

// The journal entry comes first, so a hook that destroys its popup or throws is still on record.
void JournalPopup::Note(const std::string& hook) {
    Journal().push_back(GetName() + "." + hook);
    if (!DestroyAt().empty() && DestroyAt() == GetName() + "." + hook) {
        // The request is cleared before the object goes, which makes it fire once and lets a later
        // popup of the same name live.
        DestroyAt().clear();
        engine::DestroyImmediate(gameObject());
        return;  // nothing of this popup may be touched any more
    }
    if (failOn == hook) throw TivraModule::InvalidOperationException(GetName() + " fails in " + hook);
}
void JournalPopup::OnWillEnter(const std::any& param) {
    // The pointer form of any_cast gives null for an empty or differently typed value instead of
    // throwing; both are journalled as "none".
    const std::string* text = std::any_cast<std::string>(&param);
    Journal().push_back(GetName() + ".param=" + (text ? *text : std::string("none")) +
                        " lock=" + LockState());
    Note("OnWillEnter");
}
void JournalPopup::OnDidEnter(const std::any&) {
    Note("OnDidEnter");
}
void JournalPopup::OnWillLeave() {
    Note("OnWillLeave");
}
void JournalPopup::OnDidLeave() {
    Note("OnDidLeave");
}
void JournalPopup::OnEscape() {
    ++escapes;
    Journal().push_back(GetName() + ".OnEscape");
}
void JournalPopup::ReadProperties(const engine::TemplateProperties& properties) {
    failOn = properties.GetString("failOn");
}

engine::Task<std::int32_t> TimedAnimation::AnimationIn() {
    Journal().push_back(GetName() + ".AnimationIn");
    // The entry above is written before the wait, so the journal shows when an animation began,
    // not when it ended.
    co_await engine::Delay(inSeconds);
    co_return TivraModule::TivraConstants::Success;
}
engine::Task<std::int32_t> TimedAnimation::AnimationOut() {
    Journal().push_back(GetName() + ".AnimationOut");
    co_await engine::Delay(outSeconds);
    co_return TivraModule::TivraConstants::Success;
}
void TimedAnimation::ReadProperties(const engine::TemplateProperties& properties) {
    // The present value is passed as the default, so a template without the property keeps 0.5.
    inSeconds = properties.Get<double>("inSeconds", inSeconds);
    outSeconds = properties.Get<double>("outSeconds", outSeconds);
}

void RegisterPopupTemplate(const std::string& name, int sortingOrder, bool animated) {
    // Doubled braces come out as single ones in the format text. The TimedAnimation piece is an
    // argument, not format text, so its braces are single.
    std::string components = fmt::format(
        R"([{{"type": "Canvas", "properties": {{"sortingOrder": {}}}}}, {{"type": "JournalPopup"}}{}])",
        sortingOrder, animated ? R"(, {"type": "TimedAnimation"})" : "");
    std::string json =
        fmt::format(R"({{"name": "{}", "transform": {{"type": "RectTransform"}}, "components": {},
        "children": [{{"name": "Body", "transform": {{"type": "RectTransform", "sizeDelta": [400, 300]}},
                       "components": [{{"type": "Image", "properties": {{"color": [0.9, 0.9, 0.9, 1]}}}}]}}]}})",
                    name, components);
    engine::TemplateRegistry::RegisterTemplate(name, json);
}

// The asset root is set before the navigation is installed, and local logging is switched on
// because tests look for log lines through Logged.
NavigationTest::NavigationTest() {
    engine::Resources::SetRoot(TIVRA_ASSETS_DIR);
    Navlor::NavigationModule::Install();
    engine::TemplateRegistry::RegisterComponent<JournalPopup>("JournalPopup");
    engine::TemplateRegistry::RegisterComponent<TimedAnimation>("TimedAnimation");
    sandbox.RecordMainThread();
    TivraModule::Debugger::SetEnableLocalLog(true);
    Journal().clear();
}

NavigationTest::~NavigationTest() {
    TivraModule::Debugger::SetEnableLocalLog(false);
    Journal().clear();
}

void NavigationTest::PressBack() {
    input.PressBack();
}

}  // namespace nav_test
