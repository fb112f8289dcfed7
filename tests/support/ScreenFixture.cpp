/*
 * Puts the engine on an offscreen screen for a test and moves it through pages, popups, taps and
 * the boot scenes by pumping frames until navigation is idle. Pages and popups are JSON templates
 * registered by name, and a TestPopup records its entry and, when an answer waits for its name,
 * closes itself from a later Update. Answers, defaults, recorded openings and the count of pending
 * closes are process-wide, so the fixture clears them both when it is built and when it is
 * destroyed. Settle ties the two halves together by waiting for both managers and for that count.
 */
#include "tests/support/ScreenFixture.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Template.h"
#include "engine/input/EventSystem.h"
#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "engine/tasks/Task.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/widgets/Button.h"
#include "engine/ui/widgets/WidgetsModule.h"
#include "navigation/core/EscapeButtonHandler.h"
#include "navigation/core/NavigationModule.h"
#include "navigation/core/PopupManager.h"
#include "navigation/core/PopupMemoryPolicy.h"
#include "navigation/core/PopupParent.h"
#include "navigation/core/ScreenLock.h"
#include "navigation/pages/PageManager.h"
#include "navigation/pages/PageParent.h"
#include "navigation/pages/PagesModule.h"
#include "presentation/cache/CacheHelpers.h"
#include "presentation/localization/LocalizationComponents.h"
#include "presentation/localization/LocalizationHelper.h"
#include "screens/BootScenes.h"
#include "screens/PageUtility.h"
#include "screens/kit/ScreenKit.h"

#ifndef TIVRA_ASSETS_DIR
#define TIVRA_ASSETS_DIR "assets"
#endif
#ifndef TIVRA_GENERATED_ASSETS_DIR
#define TIVRA_GENERATED_ASSETS_DIR ""
#endif

namespace testing_support {

// --- the shared test popup ---

namespace {
// Number of popups whose closing_ flag is set: OnDidEnter raises it, Update lowers it, and Settle
// waits for zero.
int pendingCloses = 0;
// One first-in, first-out queue per popup name. Lookups by operator[] leave empty queues behind,
// so callers test for an empty queue, not for a missing key.
std::map<std::string, std::deque<std::any>>& Answers() {
    static std::map<std::string, std::deque<std::any>> answers;
    return answers;
}
// One value per name, copied at each use and not used up. It is looked up with find, so a name
// without a default stays distinguishable from one whose default is an empty any.
std::map<std::string, std::any>& Defaults() {
    static std::map<std::string, std::any> defaults;
    return defaults;
}

// This is a fmt pattern, hence the doubled braces; the single {} takes the sorting order, so 10
// yields "sortingOrder": 10. The result is passed to the outer format as an argument, whose braces
// are not parsed again.
constexpr const char* kRootComponents =
    R"({{"type": "Canvas", "properties": {{"sortingOrder": {}}}}},
        {{"type": "CanvasScaler", "properties": {{"uiScaleMode": "ScaleWithScreenSize",
          "referenceResolution": [1080, 1920], "screenMatchMode": "Expand"}}}},
        {{"type": "GraphicRaycaster"}})";

// Pages change at once: a screen test looks at the page, not at the fade between pages.
class InstantTransition : public Navlor::IPageTransition {
  public:
    // There is no co_await before the co_return, so the transition adds no waiting of its own, and
    // the handler is left untouched.
    engine::Task<std::int32_t> TransitionIn(Navlor::IPageHandler*) override {
        co_return TivraModule::TivraConstants::Success;
    }
    engine::Task<std::int32_t> TransitionOut(Navlor::IPageHandler*) override {
        co_return TivraModule::TivraConstants::Success;
    }
};

// Called by the fixture and by both template functions, so a test may register templates before or
// after it builds a fixture. The checks keep the repeated calls from registering a type twice.
void RegisterComponents() {
    if (!engine::TemplateRegistry::IsComponentRegistered("TestPopup"))
        engine::TemplateRegistry::RegisterComponent<TestPopup>("TestPopup");
    if (!engine::TemplateRegistry::IsComponentRegistered("PageHandler"))
        engine::TemplateRegistry::RegisterComponent<Navlor::PageHandler>("PageHandler");
}
}  // namespace

std::vector<TestPopup::Opening>& TestPopup::Openings() {
    static std::vector<Opening> openings;
    return openings;
}

std::vector<std::string> TestPopup::OpenedNames() {
    std::vector<std::string> names;
    for (const auto& opening : Openings()) names.push_back(opening.name);
    return names;
}

// Answers queue up: scripting 1 and then 2 for one name closes its first opening with 1 and its
// second with 2.
void TestPopup::Script(const std::string& name, std::any answer) {
    Answers()[name].push_back(std::move(answer));
}

void TestPopup::SetDefault(const std::string& name, std::any answer) {
    Defaults()[name] = std::move(answer);
}

void TestPopup::Reset() {
    pendingCloses = 0;
    Defaults().clear();
    Openings().clear();
    Answers().clear();
}

int TestPopup::PendingCloses() {
    return pendingCloses;
}

// The OK hook is optional: a popup whose children lack "Panel/OK", or whose OK has no Button, just
// gets no tap handler.
void TestPopup::Awake() {
    CanvasPopupHandler::Awake();
    if (engine::Transform* ok = transform()->Find("Panel/OK")) {
        if (auto* button = ok->gameObject()->GetComponent<engine::Button>()) {
            button->onClick.Add([this] {
                // With closing_ set, an answer was already taken on entry, and a tap would use up
                // the next opening's. While the stack is changing the close would be ignored, and
                // the answer taken for it lost.
                if (closing_ || Navlor::PopupManager::IsChanging()) return;
                // An answer scripted before the opening was taken on entry, so what is found here
                // was scripted while the popup stood open. Defaults are not consulted on a tap.
                auto& queue = Answers()[GetName()];
                // Wrapped in std::string because an any made from the bare literal would hold a
                // const char*, and an any_cast to std::string would fail.
                std::any answer = std::string("OK");
                if (!queue.empty()) {
                    answer = std::move(queue.front());
                    queue.pop_front();
                }
                Navlor::PopupManager::CloseByName(GetName(), answer, false);
            });
        }
    }
}

// The opening is recorded before an answer is looked for, so popups that stay open are listed too.
// A scripted answer goes before the default: with 1 scripted and 0 as default, the first opening
// closes with 1 and the next with 0.
void TestPopup::OnDidEnter(const std::any& param) {
    CanvasPopupHandler::OnDidEnter(param);
    Openings().push_back({GetName(), param});
    auto& queue = Answers()[GetName()];
    if (!queue.empty()) {
        answer_ = std::move(queue.front());
        queue.pop_front();
    } else if (auto it = Defaults().find(GetName()); it != Defaults().end()) {
        answer_ = it->second;
    } else {
        // Neither flag nor count is touched here, so Settle can finish while this popup remains
        // open.
        return;
    }
    // The close is only noted here and asked for in Update. Flag and count must change together,
    // or Settle would return too early or wait until its frames run out.
    closing_ = true;
    ++pendingCloses;
}

void TestPopup::Update() {
    CanvasPopupHandler::Update();
    // A close asked while the stack is still changing would be ignored.
    if (!closing_ || Navlor::PopupManager::IsChanging()) return;
    // Cleared before the close is asked for, so a further Update of the same popup does not ask
    // again or lower the count twice.
    closing_ = false;
    --pendingCloses;
    Navlor::PopupManager::CloseByName(GetName(), answer_, false);
}

// The children go into the JSON verbatim, so a page without any needs "[]", and the name is not
// escaped, so it must hold no quotes or backslashes. Sorting order 0 puts pages below the popups'
// 10.
void RegisterTestPage(const std::string& name, const std::string& children) {
    RegisterComponents();
    engine::TemplateRegistry::RegisterTemplate(
        name, fmt::format(R"({{"name": "{}", "transform": {{"type": "RectTransform"}},
            "components": [{}, {{"type": "PageHandler"}}], "children": {}}})",
                          name, fmt::format(kRootComponents, 0), children));
}

// The object names are relied on elsewhere: Awake looks up "Panel/OK", and the opening animation
// refers to "Curtain" and "Panel". A caller that edits this text has to keep them.
std::string DefaultPopupChildren(const std::string& title) {
    return fmt::format(R"json([
    {{"name": "Curtain", "transform": {{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                                        "sizeDelta": [0, 0]}},
     "components": [{{"type": "Image", "properties": {{"color": [0.02, 0.03, 0.08, 0.6]}}}}]}},
    {{"name": "Panel", "transform": {{"type": "RectTransform", "sizeDelta": [820, 560]}},
     "components": [{{"type": "Image", "properties": {{"color": [0.98, 0.96, 0.92, 1]}}}},
                    {{"type": "Shadow", "properties": {{"effectColor": [0, 0, 0, 0.35], "effectDistance": [0, -12]}}}}],
     "children": [
       {{"name": "Title", "transform": {{"type": "RectTransform", "anchoredPosition": [0, 150], "sizeDelta": [720, 110]}},
        "components": [{{"type": "Text", "properties": {{"text": "{}", "fontSize": 64, "alignment": "Center",
                                                        "color": [0.14, 0.17, 0.32, 1], "raycastTarget": false}}}}]}},
       {{"name": "OK", "transform": {{"type": "RectTransform", "anchoredPosition": [0, -150], "sizeDelta": [400, 130]}},
        "components": [{{"type": "Image", "properties": {{"color": [0.16, 0.55, 0.95, 1]}}}}, {{"type": "Button"}}],
        "children": [
          {{"name": "Label", "transform": {{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                                            "sizeDelta": [0, 0]}},
           "components": [{{"type": "Text", "properties": {{"text": "OK", "fontSize": 56, "alignment": "Center",
                                                           "color": [1, 1, 1, 1], "raycastTarget": false}}}}]}}]}}]}}])json",
                       title);
}

// With animated set, custom children must contain a "Curtain" with an Image and a "Panel" with a
// RectTransform, because the animation's references name them.
void RegisterTestPopup(const std::string& name, const std::string& children, bool animated) {
    RegisterComponents();
    // The text carries its own leading comma, so the component list stays valid JSON when it is
    // left out. It is inserted as an argument, which is why its braces are single.
    std::string animation =
        animated
            ? R"(, {"type": "DefaultAnimation", "properties": {"_curtain": {"$ref": "Curtain", "component": "Image"},
                       "_root": {"$ref": "Panel", "component": "RectTransform"}}})"
            : "";
    engine::TemplateRegistry::RegisterTemplate(
        name, fmt::format(R"({{"name": "{}", "transform": {{"type": "RectTransform"}},
            "components": [{}, {{"type": "TestPopup"}}{}], "children": {}}})",
                          name, fmt::format(kRootComponents, 10), animation,
                          children.empty() ? DefaultPopupChildren(name) : children));
}

::testing::AssertionResult WaitPopupOpen(FramePump& pump, const std::string& name, int maxFrames,
                                         double delta) {
    auto open = [&] {
        for (Navlor::IPopupHandler* popup : Navlor::PopupManager::GetOpenedPopups())
            if (popup != nullptr && popup->GetName() == name) return true;
        return false;
    };
    // Being listed is not enough, since a popup is listed while its opening still runs. The
    // default 300 frames of 1/30 second allow 10 seconds of fake time.
    if (pump.Until([&] { return open() && !Navlor::PopupManager::IsChanging(); }, maxFrames, delta))
        return ::testing::AssertionSuccess();
    // Asked again after the wait to tell the two failures apart: not in the list, or listed with
    // the stack still changing.
    if (!open())
        return ::testing::AssertionFailure()
               << "popup '" << name << "' did not open in " << maxFrames << " frames";
    return ::testing::AssertionFailure() << "popup '" << name << "' was still opening after " << maxFrames
                                         << " frames (its opening animation did not end)";
}

// --- the fixture ---

namespace {
// With Settle's default of 600 frames this allows 60 seconds of fake time.
constexpr double kSettleDelta = 0.1;
}  // namespace

// The preference store and asset roots are set before the modules and localization are installed,
// so whatever those read while starting comes from there. Old TestPopup state is dropped before
// any popup can open.
ScreenFixture::ScreenFixture(int width, int height) : screen_(width, height) {
    engine::PlayerPrefs::Install(std::make_unique<engine::MemoryPrefsStore>());
    engine::Resources::SetRoot(TIVRA_ASSETS_DIR);
    engine::Resources::SetBuiltRoot(TIVRA_GENERATED_ASSETS_DIR);
    engine::WidgetsModule::Install();
    Navlor::NavigationModule::Install();
    Navlor::PagesModule::Install();
    TivraModule::RegisterLocalizationComponents();
    // As the start-up director does: the screens ship no per-language font materials.
    TivraModule::LocalizationHelper::Initialize(Screens::Kit::ScreenKit::LocalizationSetting());
    TestPopup::Reset();
    RegisterComponents();

    Navlor::PageManager::SetTransition(std::make_shared<InstantTransition>());

    // The scene's main camera, as every scene of the game has one; then the game scene's
    // parents and back-key handler, as the start-up director makes them.
    if (engine::Camera* camera = Screens::BootScenes::EnsureMainCamera()) camera_ = camera->gameObject();
    engine::GameObject* escape = engine::GameObject::Create("EscapeButtonHandler");
    escape->AddComponent<Navlor::EscapeButtonHandler>();
    escape_ = escape;
    engine::GameObject* pages = engine::GameObject::Create("PageParent");
    pages->AddComponent<Navlor::PageParent>();
    pageParent_ = pages;
    engine::GameObject* popups = engine::GameObject::Create("Popup Parent");
    popups->AddComponent<Navlor::PopupParent>();
    popupParent_ = popups;
    Navlor::PopupManager::SetMemoryPolicy(std::make_shared<Navlor::PopupInstantiatePolicy>(true));

    // Scope is evaluated when a control is looked up, so the search follows the popup or page on
    // top at that moment. The callback holds this, so the destructor has to remove it.
    pump().SetControlScope([this] { return Scope(); });
}

ScreenFixture::~ScreenFixture() {
    pump().SetControlScope({});
    TestPopup::Reset();
    // The objects go while the preference store is still installed. A reference can be null, for
    // instance camera_ when no main camera was returned.
    for (engine::GameObject* go : {pageParent_.Get(), popupParent_.Get(), escape_.Get(), camera_.Get()})
        if (go != nullptr) engine::DestroyImmediate(go);
    engine::Resources::SetBuiltRoot({});
    engine::PlayerPrefs::Install(nullptr);
    // A draw scripted and not taken would be the next case's first draw, and a sprite cache
    // a case installed would hide the art drawn for the effects from the next.
    engine::Random::ClearScript();
}

// The camera is fitted to the new size before the canvases are laid out again, and the closing
// frame lets later taps and checks see the result.
void ScreenFixture::Resize(int width, int height) {
    screen_.Resize(width, height);
    Screens::BootScenes::FitMainCamera(engine::Camera::main());
    engine::Canvas::ForceUpdateCanvases();
    pump().Frame();
}

void ScreenFixture::SetLanguage(engine::SystemLanguage language) {
    TivraModule::LocalizationHelper::ChangeLanguage(language);
    pump().Frame();
}

engine::GameObject* ScreenFixture::pageParent() const {
    return pageParent_.Get();
}

engine::GameObject* ScreenFixture::popupParent() const {
    return popupParent_.Get();
}

// The count covers the gap between a popup's entry and its Update, when neither manager may be
// changing although a close is due. Without it a test could go on with the popup still up.
bool ScreenFixture::Settle(int maxFrames) {
    // Tenth-of-a-second frames: animations end in their final state in fewer drawn frames.
    return pump().Until(
        [] {
            return !Navlor::PageManager::IsChanging() && !Navlor::PopupManager::IsChanging() &&
                   TestPopup::PendingCloses() == 0;
        },
        maxFrames, kSettleDelta);
}

bool ScreenFixture::ShowPage(const std::string& name, std::any param) {
    engine::Task<std::int32_t> change = Screens::PageUtility::ChangeAsync(name, std::move(param));
    if (!pump().Until([&] { return change.IsCompleted(); }, 600)) return false;
    // The result is read only once the task has completed, and the checks short-circuit: a failed
    // change or a different current page returns false without settling.
    return change.Result() == TivraModule::TivraConstants::Success && CurrentPage() == name && Settle();
}

bool ScreenFixture::OpenPopup(const std::string& name, std::any param) {
    const std::size_t openedBefore = TestPopup::Openings().size();
    Navlor::PopupManager::Show(name, std::move(param), Navlor::CloseCallback());
    // Loading the popup takes frames before the stack starts changing.
    bool opened = pump().Until(
        [&] {
            // A popup that answers itself may have left the open list before a check sees it, but
            // its entry in Openings remains. Either sign counts as opened.
            auto open = OpenPopups();
            return std::find(open.begin(), open.end(), name) != open.end() ||
                   TestPopup::Openings().size() > openedBefore;
        },
        300);
    // Settle stands first so that it runs even when the popup was not seen to open.
    return Settle() && opened;
}

std::string ScreenFixture::CurrentPage() const {
    auto* page = Navlor::PageManager::CurrentPage();
    return page != nullptr ? page->GetName() : std::string();
}

std::vector<std::string> ScreenFixture::OpenPopups() const {
    std::vector<std::string> names;
    for (Navlor::IPopupHandler* popup : Navlor::PopupManager::GetOpenedPopups())
        if (popup != nullptr) names.push_back(popup->GetName());
    return names;
}

// The casts go from the handler interface across to Component. A null handler, or one that is not
// a Component, gives null, and the search falls through from popup to page to nullptr.
engine::GameObject* ScreenFixture::Scope() const {
    if (auto* top = dynamic_cast<engine::Component*>(Navlor::PopupManager::CurrentPopup()))
        return top->gameObject();
    if (auto* page = dynamic_cast<engine::Component*>(Navlor::PageManager::CurrentPage()))
        return page->gameObject();
    return nullptr;
}

// False means either that the input was not delivered, in which case nothing is settled, or that
// navigation did not come to rest.
bool ScreenFixture::Tap(std::string_view control) {
    if (!input_.Tap(control)) return false;
    return Settle();
}

bool ScreenFixture::Drag(std::string_view from, std::string_view to) {
    if (!input_.DragTo(from, to)) return false;
    return Settle();
}

// The result of settling is dropped, so a test has to check the page or popups itself.
void ScreenFixture::Back() {
    input_.PressBack();
    Settle();
}

// maxFrames bounds only the way to the play scene; ShowPage then has its own 600 frames for the
// change and 600 more to settle.
bool ScreenFixture::Boot(const std::string& firstPage, int maxFrames, std::any param) {
    Screens::BootScenes::Register();
    engine::SceneManager::LoadFirstScene(Screens::BootScenes::kFirstScene);
    bool played = pump().Until(
        [] {
            return engine::SceneManager::GetActiveScene().name() == Screens::BootScenes::kPlayScene &&
                   Navlor::ScreenLock::IsLock();
        },
        maxFrames);
    if (!played) return false;
    // What the start-up director does once "Play" is up: the first page, then the lock off.
    if (!ShowPage(firstPage, std::move(param))) return false;
    Navlor::ScreenLock::Unlock();
    // One frame runs before the lock is read, so a lock taken again during that frame makes the
    // boot fail.
    pump().Frame();
    return !Navlor::ScreenLock::IsLock();
}

}  // namespace testing_support
