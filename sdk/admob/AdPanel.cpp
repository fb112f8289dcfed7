/*
 * Runs the full-screen ad panel, one at a time, and the banner strips, one per owner. Present
 * pauses the app, builds the canvas and stores the panel in Current; from then on the Update hook
 * adds unscaled time and Refresh derives the controls, the countdown and the reward from it. Taps,
 * the back key and the scripted viewer all end in Close, which removes the panel, resumes the app
 * and then raises closed. Banner strips live in a separate map, with no timer and no pause.
 */
#include "sdk/admob/AdPanel.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Application.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/DrawnArt.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/widgets/Button.h"
#include "sdk/admob/AdArt.h"
#include "sdk/admob/MobileAds.h"
#include "sdk/admob/StandInCore.h"

namespace AdMob {

namespace {

using engine::Color;
using engine::GameObject;
using engine::Vector2;
using engine::art::Rgb;

// Places reference coordinates (1080 x 1920, y down from the top) on the screen, centred.
struct Frame {
    float u = 1, cx = 540, cy = 960;
    static Frame OfScreen() {
        Frame f;
        const float w = static_cast<float>(engine::Screen::width());
        const float h = static_cast<float>(engine::Screen::height());
        // The smaller ratio keeps the whole layout on the screen. At 1080 x 2400 u is min(1, 1.25)
        // = 1 and the spare height is split above and below.
        f.u = std::min(w / 1080.0f, h / 1920.0f);
        f.cx = w / 2;
        f.cy = h / 2;
        return f;
    }
    // Turns y over, since screen positions here grow upwards. On a 1080 x 2400 screen reference y
    // 96 becomes 1200 + 864 = 2064, which is 336 pixels below the top edge.
    Vector2 At(float x, float y) const { return {cx + (x - 540) * u, cy + (960 - y) * u}; }
    Vector2 Size(float w, float h) const { return {w * u, h * u}; }
    float Font(float size) const { return size * u; }
};

const Color kInk = Rgb(30, 34, 44);
const Color kMuted = Rgb(84, 90, 104);
const Color kAction = Rgb(18, 122, 70);
const Color kBadge = Rgb(255, 213, 79);

// State of the panel on show. The settings are a copy taken when it opens, so a later change of
// configuration does not move its timers. The Refs are tested before use, because their objects
// can be missing: an interstitial has no skip, ring or sound.
struct Panel {
    PanelKind kind = PanelKind::Interstitial;
    PanelEvents events;
    StandInSettings settings;
    engine::Ref<GameObject> root;
    engine::Ref<GameObject> close;
    engine::Ref<GameObject> skip;
    engine::Ref<GameObject> timerPill;
    engine::Ref<engine::Text> timer;
    engine::Ref<engine::Image> ring;
    engine::Ref<GameObject> icon;
    engine::Ref<engine::AudioSource> sound;
    // Seconds of the unscaled clock since the panel opened; the timers are computed from this one
    // value.
    double elapsed = 0;
    bool closeShown = false;
    bool skipShown = false;
    bool rewardGiven = false;
    bool viewerClicked = false;
};
// The holder is allocated once and not freed, so no destructor runs on it at program exit.
std::unique_ptr<Panel>& Current() {
    static auto* panel = new std::unique_ptr<Panel>();
    return *panel;
}

// Rounds up, so 4.2 seconds left reads "5" and "0" appears only when the time is over; negative
// values also read "0".
std::string Countdown(double secondsLeft) {
    return std::to_string(static_cast<int>(std::ceil(std::max(0.0, secondsLeft))));
}

// Refresh calls this every frame, so muting or a new volume reaches an ad that is already playing.
void ApplyVolume(Panel& p) {
    if (!p.sound) return;
    p.sound->SetVolume(MobileAds::ApplicationMuted() ? 0.0f : MobileAds::ApplicationVolume());
}

// Brings the panel's controls to its time; may give the reward.
void Refresh(Panel& p) {
    if (p.kind == PanelKind::Interstitial) {
        const double left = p.settings.interstitialCloseSeconds - p.elapsed;
        // Set once and not cleared again; with a close time of 0 the button is there from the
        // first Refresh.
        if (left <= 0) p.closeShown = true;
        if (p.timer) p.timer->SetText("Close in " + Countdown(left));
    } else {
        const double left = p.settings.rewardSeconds - p.elapsed;
        // The flag is set before the event is raised, so the reward comes once per panel. With the
        // default times skip shows at 2 seconds, and at 15 the reward arrives, skip goes and close
        // takes its place.
        if (!p.rewardGiven && left <= 0) {
            p.rewardGiven = true;
            p.closeShown = true;
            p.skipShown = false;
            if (p.events.rewardEarned) p.events.rewardEarned();
        }
        // Comes after the reward check, so a panel whose reward is already given does not bring
        // skip back. An early-close time beyond the reward time means skip is not offered at all.
        if (!p.rewardGiven && p.elapsed >= p.settings.rewardedEarlyCloseSeconds) p.skipShown = true;
        if (p.timer)
            p.timer->SetText(p.rewardGiven ? "Reward granted" : "Reward in " + Countdown(left) + " s");
        // A reward time of 0 counts as complete, which avoids dividing by zero. At 3.75 of 15
        // seconds the ring is a quarter full.
        const double share = p.settings.rewardSeconds > 0 ? p.elapsed / p.settings.rewardSeconds : 1.0;
        if (p.ring) p.ring->SetFillAmount(static_cast<float>(std::min(1.0, share)));
        if (p.icon) {
            // Swings the icon's size between 0.95 and 1.05, one beat in about 1.26 seconds.
            const float pulse = 1.0f + 0.05f * static_cast<float>(std::sin(p.elapsed * 5.0));
            p.icon->transform()->SetLocalScale({pulse, pulse, 1});
        }
    }
    if (p.close) p.close->SetActive(p.closeShown);
    if (p.skip) p.skip->SetActive(p.skipShown);
    // The countdown of an interstitial gives way to the close button; a rewarded panel keeps its
    // pill to say the reward was granted.
    if (p.timerPill && p.kind == PanelKind::Interstitial) p.timerPill->SetActive(!p.closeShown);
    ApplyVolume(p);
}

// Takes the panel out of Current before anything else, so a second call finds nothing and the
// closed handler already sees no visible panel and can present another ad. The local pointer keeps
// the events alive until the handler returns.
void Close() {
    std::unique_ptr<Panel> p = std::move(Current());
    if (!p) return;
    if (p->sound) p->sound->Stop();
    if (p->root) engine::Destroy(p->root.Get());
    // As on a device: the app comes back before the ad reports its close.
    engine::Application::SetPaused(false);
    Core::CountPause(false);
    if (p->events.closed) p->events.closed();
}

// Only reports the click; the panel stays open and its timers run on.
void Clicked() {
    Panel* p = Current().get();
    if (p != nullptr && p->events.clicked) p->events.clicked();
}

void AddButton(GameObject* go, std::function<void()> action) {
    go->AddComponent<engine::Button>()->onClick.Add(std::move(action));
}

// The store card of the advertised app: icon, name, pitch, rating and the call to action.
void BuildCard(GameObject* card, const Frame& f, float top, float iconSize, bool withIcon) {
    // Offsets are reference units downwards from top. A top of 1070 without an icon puts the
    // title's centre at 1110 and the action button's at 1440; an icon would push both down by its
    // size plus 30.
    float y = top;
    if (withIcon) {
        Art::MakeImage("CardIcon", card, f.At(540, y + iconSize / 2), f.Size(iconSize, iconSize),
                       Color::white(), Art::Icon)
            ->SetRaycastTarget(false);
        y += iconSize + 30;
    }
    Art::MakeText("CardTitle", card, f.At(540, y + 40), f.Size(860, 84), AdPanel::Title, f.Font(62), kInk);
    Art::MakeText("CardPitch", card, f.At(540, y + 140), f.Size(820, 110),
                  "Merge flowers, grow your garden. Free to play!", f.Font(40), kMuted);
    Art::MakeImage("CardStars", card, f.At(500, y + 240), f.Size(260, 52), Color::white(), Art::Stars)
        ->SetRaycastTarget(false);
    Art::MakeText("CardRating", card, f.At(690, y + 240), f.Size(110, 60), "4.8", f.Font(40), kInk);
    GameObject* cta =
        Art::MakeImage("CardAction", card, f.At(540, y + 370), f.Size(720, 140), kAction, Art::Round)
            ->gameObject();
    Art::MakeText("Label", cta, f.At(540, y + 370), f.Size(700, 120), "INSTALL", f.Font(54), Color::white());
    AddButton(cta, Clicked);
}

// The badge position varies because a rewarded panel has its skip button at the left: skip covers
// x 48 to 144, and a badge centred at 290 starts at 185. The timer's text and the close button's
// visibility are left to the first Refresh.
void BuildTopBar(Panel& p, GameObject* root, const Frame& f, float badgeX) {
    GameObject* badge =
        Art::MakeImage("TestAdBadge", root, f.At(badgeX, 96), f.Size(210, 72), kBadge, Art::Round)
            ->gameObject();
    Art::MakeText("Label", badge, f.At(badgeX, 96), f.Size(200, 64), "Test Ad", f.Font(36), kInk);
    GameObject* pill =
        Art::MakeImage("TimerPill", root, f.At(720, 96), f.Size(400, 84), Rgb(0, 0, 0, 0.72f), Art::Round)
            ->gameObject();
    p.timerPill = engine::Ref<GameObject>(pill);
    p.timer = engine::Ref<engine::Text>(Art::MakeText(AdPanel::TimerName, pill, f.At(720, 96),
                                                      f.Size(380, 72), "", f.Font(38), Color::white()));
    GameObject* close =
        Art::MakeImage(AdPanel::CloseName, root, f.At(990, 96), f.Size(112, 112), Color::white(), Art::Cross)
            ->gameObject();
    AddButton(close, [] { AdPanel::TapClose(); });
    p.close = engine::Ref<GameObject>(close);
}

void BuildInterstitial(Panel& p, GameObject* root, const Frame& f) {
    BuildTopBar(p, root, f, 150);
    GameObject* card = Art::MakeImage(AdPanel::CardName, root, f.At(540, 1010), f.Size(960, 1500),
                                      Color::white(), Art::Round)
                           ->gameObject();
    AddButton(card, Clicked);
    Art::MakeImage("Hero", card, f.At(540, 660), f.Size(900, 760), Rgb(226, 246, 239), Art::Round)
        ->SetRaycastTarget(false);
    Art::MakeImage("HeroIcon", card, f.At(540, 660), f.Size(440, 440), Color::white(), Art::Icon)
        ->SetRaycastTarget(false);
    BuildCard(card, f, 1070, 0, false);
    Art::MakeText("Sponsored", card, f.At(540, 1650), f.Size(860, 56), "Sponsored", f.Font(34), kMuted);
}

void BuildRewarded(Panel& p, GameObject* root, const Frame& f) {
    // The video plays in the upper half: the app's icon pulsing inside the time ring.
    const float screenWidth = static_cast<float>(engine::Screen::width());
    // Uses the real screen width instead of the reference width, so the video band reaches both
    // edges on wide screens too.
    Art::MakeImage("Video", root, {screenWidth / 2, f.At(540, 620).y}, {screenWidth, 920 * f.u},
                   Rgb(22, 96, 132));
    Art::MakeImage("RingTrack", root, f.At(540, 620), f.Size(520, 520), Rgb(255, 255, 255, 0.18f), Art::Ring);
    auto* ring = Art::MakeImage("RingFill", root, f.At(540, 620), f.Size(520, 520), kBadge, Art::Ring);
    ring->SetType(engine::Image::Type::Filled);
    ring->SetFillMethod(engine::Image::FillMethod::Radial360);
    ring->SetFillOrigin(2);
    // Starts empty over the dim track; Refresh fills it with the elapsed share.
    ring->SetFillAmount(0);
    ring->SetRaycastTarget(false);
    p.ring = engine::Ref<engine::Image>(ring);
    p.icon = engine::Ref<GameObject>(
        Art::MakeImage("VideoIcon", root, f.At(540, 620), f.Size(340, 340), Color::white(), Art::Icon)
            ->gameObject());
    Art::MakeImage("PlayMark", root, f.At(870, 980), f.Size(96, 96), Color::white(), Art::Play);
    BuildTopBar(p, root, f, 290);
    // The way out before the reward: it leads to the same Close, but rewardEarned has not been
    // raised by then.
    GameObject* skip =
        Art::MakeImage(AdPanel::SkipName, root, f.At(96, 96), f.Size(96, 96), Color::white(), Art::Cross)
            ->gameObject();
    AddButton(skip, [] { AdPanel::TapClose(); });
    p.skip = engine::Ref<GameObject>(skip);
    GameObject* card =
        Art::MakeImage(AdPanel::CardName, root, f.At(540, 1440), f.Size(960, 720), Color::white(), Art::Round)
            ->gameObject();
    AddButton(card, Clicked);
    BuildCard(card, f, 1130, 0, false);
    Art::MakeText("Sponsored", card, f.At(540, 1715), f.Size(860, 56), "Sponsored", f.Font(34), kMuted);
}

void Update() {
    Panel* p = Current().get();
    if (p == nullptr) return;
    // Without its root object there is nothing left to drive, so the record is dropped.
    if (!p->root) {
        Current().reset();
        return;
    }
    // Unscaled time, so the countdown does not depend on the game's time scale.
    p->elapsed += engine::Time::unscaledDeltaTime();
    // A viewer closes a frame after the close shows, so what the timer's end raised comes first.
    const bool closeWasShown = p->closeShown;
    const bool skipWasShown = p->skipShown;
    Refresh(*p);
    const std::string& viewer = p->settings.viewer;
    // Clicks once, on the first update, then goes on to wait for the close button like the other
    // viewers.
    if (viewer == Viewer::ClickThenClose && !p->viewerClicked) {
        p->viewerClicked = true;
        Clicked();
    }
    // Skip must have been shown before this frame's Refresh and still be shown after it; if the
    // reward has just replaced it, the close button's branch below applies. An interstitial has no
    // skip, so there this viewer waits for close.
    if (viewer == Viewer::CloseEarliest && skipWasShown && p->skipShown) {
        AdPanel::TapClose();
        return;
    }
    // Player and NeverClose match none of these, so their panels stay until a tap or the back key.
    // The return matters because Close has freed the panel p points to.
    if ((viewer == Viewer::WatchToEnd || viewer == Viewer::CloseEarliest ||
         viewer == Viewer::ClickThenClose) &&
        closeWasShown) {
        Close();
        return;
    }
    // The back key closes only what the close button would.
    if (engine::Input::BackKeyReleased() && p->closeShown) Close();
}

// The static's initialiser runs once, so repeated calls do not add a second hook, which would make
// the timers run twice as fast. The hook stays installed and returns at once while no panel is up.
void EnsureHook() {
    static const bool installed = [] {
        engine::FrameLoop::AddSystemHook(engine::FramePhase::Update, Update, 50);
        return true;
    }();
    (void)installed;
}

}  // namespace

// Returns false, leaving the events unused, while another panel is visible. Otherwise the pause is
// raised and counted before the panel is built; Close raises and counts the matching resume.
bool AdPanel::Present(PanelKind kind, PanelEvents events) {
    if (Visible()) return false;
    EnsureHook();
    engine::Application::SetPaused(true);
    Core::CountPause(true);
    auto p = std::make_unique<Panel>();
    p->kind = kind;
    p->events = std::move(events);
    p->settings = Core::CurrentSettings();
    const Frame f = Frame::OfScreen();
    GameObject* root = Art::MakeCanvas(RootName, SortingOrder);
    p->root = engine::Ref<GameObject>(root);
    // The backdrop takes every touch that misses the ad's own controls.
    const Vector2 screen{static_cast<float>(engine::Screen::width()),
                         static_cast<float>(engine::Screen::height())};
    Art::MakeImage("Backdrop", root, {screen.x / 2, screen.y / 2}, screen,
                   kind == PanelKind::Interstitial ? Rgb(16, 20, 30) : Rgb(10, 14, 22));
    if (kind == PanelKind::Interstitial)
        BuildInterstitial(*p, root, f);
    else
        BuildRewarded(*p, root, f);
    if (kind == PanelKind::Rewarded && !p->settings.loopSound.empty()) {
        // A clip that does not load leaves the ad silent; the panel still opens.
        if (auto clip = engine::AudioClip::Load(p->settings.loopSound)) {
            auto* source = root->AddComponent<engine::AudioSource>();
            source->SetClip(clip);
            source->SetLoop(true);
            p->sound = engine::Ref<engine::AudioSource>(source);
        }
    }
    // Moving the unique_ptr does not move the Panel, so this reference stays good. The panel is
    // stored before Refresh because a reward time of 0 raises the reward right there, and its
    // handler should find the panel visible.
    Panel& panel = *p;
    Current() = std::move(p);
    // At elapsed 0 this hides the controls not yet due, fills in the countdown and sets the volume
    // before the sound starts.
    Refresh(panel);
    if (panel.sound) panel.sound->Play();
    engine::Canvas::ForceUpdateCanvases();
    return true;
}

// Needs both the record and its root object, as the root can be destroyed by other means. The
// queries below go through this test before they read Current.
bool AdPanel::Visible() {
    return Current() && Current()->root;
}

bool AdPanel::CloseShown() {
    return Visible() && Current()->closeShown;
}

bool AdPanel::SkipShown() {
    return Visible() && Current()->skipShown;
}

bool AdPanel::RewardGiven() {
    return Visible() && Current()->rewardGiven;
}

// Serves both the close and the skip button, and refuses with false while neither is shown, so a
// tap ahead of the timers changes nothing.
bool AdPanel::TapClose() {
    if (!Visible()) return false;
    Panel& p = *Current();
    if (!p.closeShown && !p.skipShown) return false;
    Close();
    return true;
}

bool AdPanel::TapCard() {
    if (!Visible()) return false;
    Clicked();
    return true;
}

std::string AdPanel::TimerText() {
    return Visible() && Current()->timer ? Current()->timer->text() : std::string();
}

// Unlike Close, this raises no closed event and does not resume the app; it only removes the panel
// and the strips.
void AdPanel::CloseAll() {
    std::unique_ptr<Panel> p = std::move(Current());
    if (p && p->root) engine::Destroy(p->root.Get());
    BannerStrip::HideAll();
}

// --- The banner strip ---------------------------------------------------------------------

namespace {
// The owner's address serves only as a key and is not dereferenced. Like the panel holder, the map
// is not freed at exit.
std::map<const void*, engine::Ref<GameObject>>& Strips() {
    static auto* strips = new std::map<const void*, engine::Ref<GameObject>>();
    return *strips;
}
}  // namespace

void BannerStrip::Show(const void* owner, int widthPx, int heightPx, bool top,
                       std::function<void()> clicked) {
    // An owner has at most one strip, so showing again replaces the old one, including its size
    // and click handler.
    Hide(owner);
    const float w = static_cast<float>(std::max(1, widthPx));
    const float h = static_cast<float>(std::max(1, heightPx));
    const float sw = static_cast<float>(engine::Screen::width());
    // Half the height inside the chosen edge: a strip 150 pixels high at the top of a 2400-pixel
    // screen is centred at 2325.
    const float y = top ? static_cast<float>(engine::Screen::height()) - h / 2 : h / 2;
    const float x = sw / 2;
    GameObject* root = Art::MakeCanvas(RootName, SortingOrder);
    GameObject* strip = Art::MakeImage("Strip", root, {x, y}, {w, h}, Rgb(250, 250, 252))->gameObject();
    AddButton(strip, clicked);
    // A 2-pixel line on the side that faces the app's content: the lower side of a top strip, the
    // upper side of a bottom one.
    Art::MakeImage("Edge", root, {x, top ? y - h / 2 + 1 : y + h / 2 - 1}, {w, 2}, Rgb(200, 204, 214));
    // The creative scales with the strip's height: icon, badge over the app's name, action.
    const float s = h / 100.0f;
    const float left = x - w / 2;
    const float right = x + w / 2;
    Art::MakeImage("Icon", strip, {left + 50 * s, y}, {72 * s, 72 * s}, Color::white(), Art::Icon)
        ->SetRaycastTarget(false);
    const float textLeft = left + 102 * s;
    // What remains after 102 units for the icon and 220 for the action. A strip of 320 x 50 has s
    // = 0.5 and leaves 159 pixels; one of 320 x 100 would leave -2, so the minimum of 40 applies.
    const float textWidth = std::max(40 * s, w - 102 * s - 220 * s);
    GameObject* badge = Art::MakeImage("TestAdBadge", strip, {textLeft + 40 * s, y + 22 * s},
                                       {80 * s, 30 * s}, kBadge, Art::Round)
                            ->gameObject();
    badge->GetComponent<engine::Image>()->SetRaycastTarget(false);
    Art::MakeText("Label", badge, {textLeft + 40 * s, y + 22 * s}, {78 * s, 28 * s}, "Test Ad", 17 * s, kInk);
    auto* title = Art::MakeText("Title", strip, {textLeft + textWidth / 2, y - 17 * s}, {textWidth, 42 * s},
                                AdPanel::Title, 26 * s, kInk);
    title->SetAlignment(engine::TextAlignmentOptions::Left);
    title->SetEnableWordWrapping(false);
    GameObject* cta =
        Art::MakeImage("Action", strip, {right - 105 * s, y}, {180 * s, 70 * s}, kAction, Art::Round)
            ->gameObject();
    Art::MakeText("Label", cta, {right - 105 * s, y}, {170 * s, 60 * s}, "OPEN", 30 * s, Color::white());
    // The button gets the same handler as the strip around it, so a tap on either reports a click.
    AddButton(cta, clicked);
    Strips()[owner] = engine::Ref<GameObject>(root);
    engine::Canvas::ForceUpdateCanvases();
}

// Does nothing for an owner without a strip; the entry goes even if its object is already
// destroyed.
void BannerStrip::Hide(const void* owner) {
    auto it = Strips().find(owner);
    if (it == Strips().end()) return;
    if (it->second) engine::Destroy(it->second.Get());
    Strips().erase(it);
}

bool BannerStrip::Visible(const void* owner) {
    auto it = Strips().find(owner);
    return it != Strips().end() && it->second;
}

// Destroys the objects first and clears the map afterwards, so no entry is erased while the loop
// is walking it.
void BannerStrip::HideAll() {
    for (auto& [owner, root] : Strips())
        if (root) engine::Destroy(root.Get());
    Strips().clear();
}

}  // namespace AdMob
