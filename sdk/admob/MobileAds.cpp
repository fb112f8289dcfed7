/*
 * Stores the SDK's global settings, reports adapter states at initialisation and works out ad
 * sizes for the current screen. The setters here only record values for the getters to hand back.
 * Initialize builds its status from the settings at the moment of the call and passes it to
 * Core::Raise for later delivery. Sizes are worked out afresh on each call, so a result can change
 * with the screen.
 */
#include "sdk/admob/MobileAds.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include "engine/core/Screen.h"
#include "engine/core/TestResets.h"
#include "sdk/admob/StandInCore.h"

namespace AdMob {

namespace {

struct Globals {
    // Separate atomics, so the settings can be used from different threads without a lock; nothing
    // ties the value of one to another.
    std::atomic<bool> mainThreadEvents{false};
    std::atomic<bool> iosPause{false};
    std::atomic<float> volume{1.0f};
    std::atomic<bool> muted{false};
    std::atomic<int> initializeCalls{0};
};
Globals& G() {
    // The first use of the globals also registers their reset, once.
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("AdMob::MobileAds", &MobileAds::ResetForTests);
    static auto* globals = new Globals();
    return *globals;
}

float Density() {
    const float dpi = engine::Screen::dpi();
    // At 160 dpi one dp is one pixel; 480 dpi gives 3.0, so 1080 pixels are 360 dp. An unknown
    // dpi, reported as 0 or less, counts as 160.
    return dpi > 0 ? dpi / 160.0f : 1.0f;
}

int ScreenWidthDp() {
    return static_cast<int>(std::lround(static_cast<float>(engine::Screen::width()) / Density()));
}

int ScreenHeightDp() {
    return static_cast<int>(std::lround(static_cast<float>(engine::Screen::height()) / Density()));
}

}  // namespace

std::string AdError::ToString() const {
    return "Code: " + std::to_string(code) + ", Message: " + message + ", Domain: " + domain;
}

// Adapters come in order of class name, as in "{a: Ready, b: NotReady}"; none gives "{}".
std::string InitializationStatus::ToString() const {
    std::string text;
    for (const auto& [name, status] : adapters) {
        if (!text.empty()) text += ", ";
        text += name + (status.state == AdapterState::Ready ? ": Ready" : ": NotReady");
    }
    return "{" + text + "}";
}

int AdSize::WidthDp() const {
    if (type == Type::Standard) return width;
    if (type == Type::AnchoredAdaptive && width > 0) return width;
    return ScreenWidthDp();
}

int AdSize::HeightDp() const {
    switch (type) {
        case Type::Standard:
            return height;
        case Type::Smart: {
            const int screen = ScreenHeightDp();
            return screen <= 400 ? 32 : (screen <= 720 ? 50 : 90);
        }
        case Type::AnchoredAdaptive: {
            // Grows with the width, between 50 and 90 dp, and never over 15 % of the screen.
            const int byWidth = static_cast<int>(std::lround(WidthDp() * 50.0 / 320.0));
            // The floor of 50 keeps the upper bound from falling below the lower one, which
            // std::clamp does not allow. A width of 411 dp gives 64; on a screen 400 dp high the
            // limit is 60, so the height is 60.
            const int limit = std::max(50, ScreenHeightDp() * 15 / 100);
            return std::clamp(byWidth, 50, std::min(90, limit));
        }
    }
    return height;
}

int AdSize::WidthPixels() const {
    // Full-width sizes take the screen's pixels directly, because going through whole dp can lose
    // some: at 420 dpi, 1080 pixels round to 411 dp, which come back as 1079.
    if (type != Type::Standard && !(type == Type::AnchoredAdaptive && width > 0))
        return engine::Screen::width();
    return static_cast<int>(std::lround(static_cast<float>(WidthDp()) * Density()));
}

int AdSize::HeightPixels() const {
    return static_cast<int>(std::lround(static_cast<float>(HeightDp()) * Density()));
}

void MobileAds::SetRaiseAdEventsOnMainThread(bool value) {
    G().mainThreadEvents = value;
}

bool MobileAds::RaiseAdEventsOnMainThread() {
    return G().mainThreadEvents;
}

void MobileAds::Initialize(std::function<void(const InitializationStatus&)> completion) {
    ++G().initializeCalls;
    const StandInSettings settings = Core::CurrentSettings();
    InitializationStatus status;
    status.adapters["com.google.android.gms.ads.MobileAds"] = {AdapterState::Ready, "", 0};
    for (const auto& source : settings.sources) {
        if (source.adapterClassName.empty()) continue;
        // Keyed by class name, so of two sources sharing an adapter the later one's status stays.
        status.adapters[source.adapterClassName] = {
            source.adapterReady ? AdapterState::Ready : AdapterState::NotReady,
            source.adapterReady ? "" : "Adapter not ready.", static_cast<int>(source.latencyMillis)};
    }
    Core::Raise(
        [status, completion = std::move(completion)] {
            if (completion) completion(status);
        },
        settings.initDelayMs);
}

void MobileAds::SetiOSAppPauseOnBackground(bool pause) {
    G().iosPause = pause;
}

bool MobileAds::iOSAppPauseOnBackground() {
    return G().iosPause;
}

void MobileAds::SetApplicationVolume(float volume) {
    // std::clamp would let NaN through, so a value that is not finite becomes full volume.
    G().volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
}

float MobileAds::ApplicationVolume() {
    return G().volume;
}

void MobileAds::SetApplicationMuted(bool muted) {
    G().muted = muted;
}

bool MobileAds::ApplicationMuted() {
    return G().muted;
}

int MobileAds::InitializeCalls() {
    return G().initializeCalls;
}

void MobileAds::ResetForTests() {
    G().mainThreadEvents = false;
    G().iosPause = false;
    G().volume = 1.0f;
    G().muted = false;
    G().initializeCalls = 0;
}

}  // namespace AdMob
