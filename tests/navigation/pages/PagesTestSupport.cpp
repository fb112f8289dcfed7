/*
 * Supplies pages and overlays that write each hook to the shared journal, and a transition that
 * does the same over a set number of frames. Page and transition lines also carry the lock state
 * at that moment, so one comparison checks both order and locking. Hooks and transitions can be
 * told to throw, and they write their line first, so the journal shows how far a call got. The
 * fixture installs the pages module and registers both component types, which must happen before a
 * template that names them is instantiated.
 */
#include "tests/navigation/pages/PagesTestSupport.h"

#include <fmt/format.h>

#include "engine/core/Template.h"
#include "engine/tasks/Awaitables.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "foundation/diagnostics/TivraException.h"
#include "navigation/core/EscapeButtonHandler.h"
#include "navigation/core/ScreenLock.h"
#include "navigation/pages/PagesModule.h"

namespace pages_test {

using nav_test::Journal;

// Gives "none" for an empty value and "?" for any type but std::string. A bare literal would be
// stored as const char* and print "?", which is why the tests pass std::string("p").
static std::string Text(const std::any& value) {
    if (const auto* text = std::any_cast<std::string>(&value)) return *text;
    return value.has_value() ? "?" : "none";
}

// The whole hook text is compared with failOn. OnWillLeave matches by name, but an enter hook
// would need its parameter and lock state too, such as "OnWillEnter(p) lock=1/1/0".
void JournalPage::Note(const std::string& hook) {
    Journal().push_back(GetName() + "." + hook);
    if (failOn == hook) throw TivraModule::InvalidOperationException(GetName() + " fails in " + hook);
}
void JournalPage::OnWillEnter(const std::any& param) {
    Note("OnWillEnter(" + Text(param) + ") lock=" + PageLockState());
}
void JournalPage::OnDidEnter(const std::any& param) {
    Note("OnDidEnter(" + Text(param) + ") lock=" + PageLockState());
}
// Writes to the journal directly, so failOn cannot make showing or hiding throw.
void JournalPage::OnEnable() {
    Journal().push_back(GetName() + ".shown");
}
void JournalPage::OnDisable() {
    Journal().push_back(GetName() + ".hidden");
}
void JournalPage::OnWillLeave() {
    Note("OnWillLeave");
}
void JournalPage::OnDidLeave() {
    Note("OnDidLeave");
}
void JournalPage::OnEscape() {
    Note("OnEscape");
}

void JournalOverlay::Note(const std::string& hook) {
    Journal().push_back(GetName() + "." + hook);
    if (failOn == hook) throw TivraModule::InvalidOperationException(GetName() + " fails in " + hook);
}
void JournalOverlay::OnWillEnter(const std::any& param) {
    Note("OnWillEnter(" + Text(param) + ")");
}
void JournalOverlay::OnDidEnter(const std::any& param) {
    Note("OnDidEnter(" + Text(param) + ")");
}
void JournalOverlay::OnWillLeave() {
    Note("OnWillLeave");
}
void JournalOverlay::OnDidLeave() {
    Note("OnDidLeave");
}

engine::Task<std::int32_t> FramesTransition::TransitionIn(Navlor::IPageHandler* page) {
    return Run("TransitionIn:" + (page ? page->GetName() : std::string("none")), throwIn);
}
engine::Task<std::int32_t> FramesTransition::TransitionOut(Navlor::IPageHandler* outPage) {
    return Run("TransitionOut:" + (outPage ? outPage->GetName() : std::string("none")), throwOut);
}
// The text is taken by value because the coroutine uses it again after waiting; a reference to the
// caller's temporary would be dead by then.
engine::Task<std::int32_t> FramesTransition::Run(std::string what, bool fail) {
    Journal().push_back(what + " lock=" + PageLockState());
    for (int i = 0; i < frames; ++i) {
        engine::Task<void> frame = engine::NextFrame();
        co_await frame;
    }
    // Thrown after the waiting is over, so the failure reaches the manager in the middle of a
    // change.
    if (fail) throw TivraModule::InvalidOperationException(what + " breaks");
    Journal().push_back(what + " done");
    co_return TivraModule::TivraConstants::Fail;  // the manager ignores the code
}

// Screen lock, back-key lock count and back-key entries, so 1/1/0 is locked with an empty stack.
// Without a handler, the last two read -99.
std::string PageLockState() {
    auto* escape = Navlor::EscapeButtonHandler::Instance();
    return fmt::format("{}/{}/{}", Navlor::ScreenLock::IsLock() ? 1 : 0, escape ? escape->LockCount() : -99,
                       escape ? escape->Count() : -99);
}

JournalPage* MakePage(const std::string& name, bool drawn, engine::Color color) {
    engine::GameObject* root = engine::GameObject::Create(name);
    if (drawn) {
        root->AddComponent<engine::RectTransform>();
        root->AddComponent<engine::Canvas>();
        engine::GameObject* body = engine::GameObject::Create("Body");
        auto* rect = body->AddComponent<engine::RectTransform>();
        rect->SetParent(root->transform(), false);
        // Anchors at opposite corners and no size delta stretch the image over the whole canvas.
        rect->SetAnchors({0, 0}, {1, 1});
        rect->SetSizeDelta({0, 0});
        body->AddComponent<engine::Image>()->SetColor(color);
    }
    // The page component goes on last, when the drawn content is already in place. The page is
    // returned active and unregistered.
    return root->AddComponent<JournalPage>();
}

PagesTest::PagesTest() {
    Navlor::PagesModule::Install();
    // These names must match the "type" strings in the tests' JSON templates.
    engine::TemplateRegistry::RegisterComponent<JournalPage>("JournalPage");
    engine::TemplateRegistry::RegisterComponent<JournalOverlay>("JournalOverlay");
    Navlor::EscapeButtonHandler::Instance();
}

PagesTest::~PagesTest() = default;

}  // namespace pages_test
