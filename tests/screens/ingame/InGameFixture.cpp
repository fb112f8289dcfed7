#include "tests/screens/ingame/InGameFixture.h"

#include "engine/core/Culture.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "engine/core/TextAsset.h"
#include "flow/facades/UIUX.h"
#include "presentation/sound/KVSoundHelper.h"
#include "screens/popups/ingame/InGamePopupsModule.h"
#include "tests/support/ScreenFixture.h"

namespace ingame_test {

namespace {

// Depth first, starting with t itself; where names repeat, the first in child order wins. t must
// not be null.
engine::GameObject* FindUnder(engine::Transform* t, const std::string& name) {
    if (t->gameObject()->GetName() == name) return t->gameObject();
    for (int i = 0; i < t->childCount(); ++i)
        if (auto* found = FindUnder(t->GetChild(i), name)) return found;
    return nullptr;
}

}  // namespace

InGamePage::InGamePage(int width, int height) : play_test::PlayPage(width, height) {
    Screens::InGamePopupsModule::Install();
    // The play page's fixture stands test popups in for these names; the real ones replace them.
    for (const char* name : {"PausedUXPopup", "WaitPopup", "ResumePopup", "OutOfMovesPopup"}) {
        auto text = engine::Resources::Load<engine::TextAsset>(std::string("Templates/") + name);
        // A template that cannot be loaded leaves the earlier registration for that name in place.
        if (text) engine::TemplateRegistry::RegisterTemplate(name, text->text());
    }
    testing_support::RegisterTestPage("MainScene", "[]");
    analytics = std::make_shared<Analytics::AnalyticsRecorder>();
    Analytics::AnalyticsHelper::SetPort(analytics);
    // Fixes the decimal point so that number texts do not depend on the machine's locale. The
    // setting is global, hence the reset in the destructor.
    engine::Culture::SetDecimalSeparatorForTests('.');
    context = std::make_unique<TivraPlatform::PlatformContext>();
    context->Initialize();
}

InGamePage::~InGamePage() {
    engine::Culture::SetDecimalSeparatorForTests(std::nullopt);
}

std::vector<std::vector<std::string>> InGamePage::LevelQualityEvents() const {
    std::vector<std::vector<std::string>> out;
    for (const auto& e : analytics->events)
        if (e.name == "LevelQuality") out.push_back(e.values);
    return out;
}

engine::GameObject* InGamePage::InPopup(const std::string& name) const {
    engine::GameObject* scope = fixture.Scope();
    return scope != nullptr ? FindUnder(scope->transform(), name) : nullptr;
}

std::vector<std::string> InGamePage::PressAndListen(const std::string& control) {
    // Stops clips from earlier steps, so that whatever plays after the press was started by it.
    TivraModule::KVSoundHelper::StopAll();
    if (control.empty())
        fixture.input().PressBack();
    else
        fixture.input().Tap(control);
    std::vector<std::string> heard;
    // Checked before any further frame runs, since a short clip could end in the meantime. The
    // result follows this list's order, not the order of playing.
    for (const char* clip : {"button", "button_start", "button_popup"})
        if (TivraModule::KVSoundHelper::IsPlaying(clip)) heard.push_back(clip);
    Run(0.3, 0.1);
    Settle();
    return heard;
}

void InGamePage::Run(double seconds, double delta) {
    // The tolerance keeps rounding from adding a frame: 0.3 s in steps of 0.1 is three frames. The
    // delta must be above zero or the loop never ends.
    for (double t = 0; t < seconds - 1e-9; t += delta) fixture.pump().Frame(delta);
}

}  // namespace ingame_test
