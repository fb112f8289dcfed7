/*
 * Runs the game's banner, interstitial and rewarded video ads. Initialize publishes the manager in
 * a process-wide state, reads the configuration, creates the ad units and starts loading videos;
 * Run then applies a bit mask of ad kinds and loads the banner and interstitial. Both full-screen
 * paths share the screen lock, showing_ and impressionCount_: a show takes the lock and remembers
 * the count, and the close that still matches it unlocks the screen, answers the caller and raises
 * the count. Static calls from the game reach the manager through Face. Later callbacks that use
 * the manager carry a copy of alive_, which turns false when it is destroyed.
 */
#include "ads/AdManager.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <exception>
#include <stdexcept>
#include <utility>

#include "ads/AdStopper.h"
#include "ads/ClosedCallbackSafeResolvers.h"
#include "ads/VideoLimitManager.h"
#include "analytics/ActionEventManager.h"
#include "analytics/AnalyticsHelper.h"
#include "analytics/FirebaseInitializer.h"
#include "backend/WendoRemoteConfig.h"
#include "engine/bridge/JavaBridge.h"
#include "engine/core/Clock.h"
#include "engine/core/SystemInfo.h"
#include "engine/core/TestResets.h"
#include "engine/core/Time.h"
#include "engine/core/TypeName.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/tasks/Awaitables.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/tasks/TaskManager.h"
#include "platform/config/ApplicationUtil.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformContext.h"
#include "platform/native/NativeInterface.h"
#include "platform/profile/Profile.h"
#include "platform/util/JsonValidator.h"
#include "sdk/firebase/FirebaseCrashlytics.h"
#include "tools/Help.h"

namespace Ads {

using TivraModule::Assertion;
using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TaskManager;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;
using TivraPlatform::ApplicationUtil;
using TivraPlatform::Platform;
using TivraPlatform::PlatformContext;

namespace {

// Held as a std::string so that log lines can be built with + as well as passed to fmt.
const std::string kTag = AdManager::TAG;

// State shared by the static functions and the manager object. A field added here also needs a
// line in ResetForTests, which restores the fields one by one.
struct ManagerState {
    // What the static calls talk to: the Face of the initialised manager, or whatever Install put
    // in its place. Null until one of the two has run.
    std::shared_ptr<IAdManager> current;
    // Not owned. Initialize sets it, and the destructor clears it if it still points to the
    // manager being destroyed.
    AdManager* instance = nullptr;
    // Has to be set through SetMediationHelper before Initialize, which creates no units without
    // it.
    std::shared_ptr<IMediationHelper> helper;
    AdManager::MediationInitTiming timing = AdManager::MediationInitTiming::OnCreate;
    std::shared_ptr<Configuration> config;
    // Initialize can move this from ALL to PROHIBITED, and only ResetForTests moves it back. The
    // RESTRICTED text that CreateUnits reports is a Crashlytics value and is not stored here.
    AdManager::AdAllowedType status = AdManager::AdAllowedType::ALL;
    // Never null: it starts with a default lock and SetScreenLock refuses null, so the show and
    // close paths use it without a check.
    std::shared_ptr<IScreenLock> lock = std::make_shared<DefaultScreenLock>();
    std::int32_t videoInstanceCount = AdManager::DefaultVideoInstanceCount;
    // -1 means not measured yet; SystemMemorySize fills it in on first use.
    std::int32_t systemMemorySize = -1;
    std::function<bool()> playBusy;
};

// The reset hook is registered the first time the state is used, and only once, because both are
// function-local statics. Code that never touches ads registers nothing.
ManagerState& State() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Ads::AdManager", &AdManager::ResetForTests);
    static ManagerState state;
    return state;
}

// Ad pacing runs on real time since start-up, so it goes on while the game is paused.
float Now() {
    return static_cast<float>(engine::Time::realtimeSinceStartup());
}

// These words go into Crashlytics keys as well as log lines, so changing the spelling changes the
// reported values.
const char* Bool(bool value) {
    return value ? "True" : "False";
}

// The size test must come first, since this form of std::equal reads as many characters from b as
// a has. The casts to unsigned char are needed because std::tolower has undefined behaviour for
// negative char values other than EOF.
bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool Prohibited() {
    return State().status == AdManager::AdAllowedType::PROHIBITED;
}

// A refused or failed show answers on the next frame, never inside the call.
template <typename Result>
void AnswerNextFrame(const std::function<void(Result)>& callback, Result result) {
    // A caller may pass no callback, as the interstitial on return from pause does; then nothing
    // is scheduled.
    if (!callback) return;
    TaskManager::DoNextFrame([callback, result] { Platform::SafeCallback(callback, result); }, 1);
}

// One supported block size is enough, so the search ends at the first hit. False means that none
// of the six listed formats is supported.
bool IsAstcSupported() {
    using engine::CompressedTextureFormat;
    for (CompressedTextureFormat format :
         {CompressedTextureFormat::ASTC_4x4, CompressedTextureFormat::ASTC_5x5, CompressedTextureFormat::ASTC_6x6,
          CompressedTextureFormat::ASTC_8x8, CompressedTextureFormat::ASTC_10x10,
          CompressedTextureFormat::ASTC_12x12}) {
        if (engine::SystemInfo::SupportsTextureFormat(format)) return true;
    }
    return false;
}

// The text is only reported to Crashlytics, so a problem here must not stop start-up: a null or
// empty answer and a thrown exception both become "unknown". On the Amazon store the Java bridge
// is not called at all.
std::string WebViewVersion() {
    try {
        if (ApplicationUtil::IsAmazonStore()) return "amazon not supported";
        engine::JavaValue answer = engine::JavaBridge::CallStatic(AdManager::WebViewCheckerClass, "GetWebViewVersion");
        std::string version = answer.IsNull() ? std::string() : answer.AsString();
        return version.empty() ? "unknown" : version;
    } catch (const std::exception& failure) {
        TivraLogger::LogWarning(std::string("[WebView] GetWebViewVersion Error while checking: ") + failure.what());
        return "unknown";
    }
}

bool IsRuntimeStoreBuild() {
    return ApplicationUtil::IsRuntimeGoogleStore() || ApplicationUtil::IsRuntimeAppleStore() ||
           ApplicationUtil::IsRuntimeAmazonStore();
}

}  // namespace

// What the game's facade sees of the initialised manager.
class AdManager::Face final : public IAdManager {
  public:
    // Keeps a plain reference, so the Face must not be used after its manager is gone. The
    // manager's destructor therefore takes it out of the shared state.
    explicit Face(AdManager& manager) : manager_(manager) {}

    bool Running() const override { return manager_.Running(); }
    IBanner* BannerInst() const override { return manager_.BannerInst(); }
    bool IsPossibleToShowVideo() override { return manager_.IsPossibleToShowVideoNow(); }
    std::int32_t GetBannerHeightInPixel() override {
        ManagerState& state = State();
        // The helper is needed to turn the configured banner size into pixels, so its absence is
        // asserted. A missing configuration is an ordinary case, since Initialize accepts it, and
        // simply gives 0.
        if (!state.helper) {
            Assertion::Check(false, "mediationHelper is null");
            return 0;
        }
        if (!state.config) return 0;
        return state.helper->GetBannerHeightInPixel(state.config->bannerSize);
    }
    void Run(std::int32_t mode) override { manager_.Run(mode); }
    void Stop() override { manager_.Stop(); }
    void ShowVideo(const std::string& zone, VideoCloseCallback onClose,
                   std::function<void()> onDailyLimitReached) override {
        // Adapts the game's callback without arguments to the manager's type, dropping the status.
        // The adapter stays empty when the game gave none, because ShowVideoAd tests for emptiness
        // to decide whether to open the default limit dialog.
        DailyLimitCallback limit;
        if (onDailyLimitReached)
            limit = [onDailyLimitReached](const Video::AdShowStatusResult&) { onDailyLimitReached(); };
        manager_.ShowVideoAd(zone, std::move(onClose), std::move(limit));
    }
    bool IsPossibleToShowInterstitial(const std::string& zone, bool isEnter) override {
        return manager_.IsPossibleToShowInterstitial(zone, isEnter);
    }
    void ShowInterstitial(const std::string& zone, bool isEnter,
                          std::function<void(Interstitial::Result)> onClose) override {
        manager_.ShowInterstitial(zone, isEnter, std::move(onClose));
    }

  private:
    AdManager& manager_;
};

// --- construction and start-up -------------------------------------------------------------

AdManager::AdManager() : face_(std::make_shared<Face>(*this)) {
    // The callback holds its own copy of the flag, so it can test it without touching a destroyed
    // manager.
    std::shared_ptr<bool> alive = alive_;
    pauseToken_ = Platform::OnEnterFromApplicationPause().Add([this, alive] {
        if (*alive) OnEnterFromApplicationPause();
    });
}

AdManager::~AdManager() {
    *alive_ = false;
    // The event belongs to Platform and outlives the manager, so the subscription made in the
    // constructor has to be taken back.
    Platform::OnEnterFromApplicationPause().Remove(pauseToken_);
    ManagerState& state = State();
    if (state.instance == this) state.instance = nullptr;
    // Another manager may have been installed since Initialize. The comparison leaves that one in
    // place and removes only this manager's own Face.
    if (state.current == face_) state.current.reset();
    if (showing_) state.lock->Unlock();
}

// Must run after SetMediationHelper and SetVideoInstanceCount, because both are read here. Success
// does not mean that ads will show: a missing configuration, or a Google store device without
// ASTC, sets PROHIBITED and still returns Success. A missing helper returns Fail.
std::int32_t AdManager::Initialize() {
    return GuardRun(GuardStyle::Game, "AdManager.Initialize", TivraConstants::Fail, [&] {
        ManagerState& state = State();
        TivraLogger::Log("AdManager Initialize Start");
        // Published before the early returns below, so the game's static calls find a manager that
        // refuses properly even when ads are prohibited.
        state.instance = this;
        state.current = face_;

        bool astc = IsAstcSupported();
        SetFirebaseCustomKey("device_astc_supported", Bool(astc));
        SetFirebaseCustomKey("device_webview_version", WebViewVersion());

        state.config = Configuration::GetConfig();
        if (!state.config) {
            state.status = AdAllowedType::PROHIBITED;
            TivraLogger::LogWarning("[Promotion] AdManager will not run because Configuration is null.");
            SetFirebaseCustomKey("ads_status", "PROHIBITED");
            return TivraConstants::Success;
        }
        // Missing ASTC support only prohibits ads on the Google store; elsewhere it is reported in
        // the Crashlytics key and start-up goes on.
        if (!astc && ApplicationUtil::IsRuntimeGoogleStore()) {
            state.status = AdAllowedType::PROHIBITED;
            TivraLogger::LogWarning("[Promotion] AdManager will not run because ASTC is not supported.");
            SetFirebaseCustomKey("ads_status", "PROHIBITED");
            return TivraConstants::Success;
        }

        TivraLogger::Log("MediationHelper Initialize start");
        if (!state.helper) {
            TivraLogger::LogError("AdManager.Initialize mediationHelper is null");
            return TivraConstants::Fail;
        }
        state.helper->Initialize();
        TivraLogger::Log("MediationHelper Initialize end");

        CreateUnits();
        // Videos start loading now, before Run chooses a mode. CreateUnits has just set useVideo_
        // if the configuration orders a video. Forget lets the coroutine go on without anyone
        // waiting for its result.
        if (useVideo_) engine::Forget(RunVideoAds());
        TivraLogger::Log(fmt::format("AdManager Video Instance Count = {0}", videoList_.size()));
        // Runs in the background, so the trigger level and daily limit from the remote
        // configuration may be stored after Initialize has returned.
        engine::Forget(UpdateRemotePromotion());
        return TivraConstants::Success;
    });
}

AdManager* AdManager::Manager() {
    return State().instance;
}

// API level 30 is Android 11, so a level of 29 gives true and 30 gives false. If the level can't
// be read the answer is false, which means the device is not treated as old.
bool AdManager::IsAndroid10OrLower() {
    if (!ApplicationUtil::IsRuntimeAndroid()) return false;
    try {
        std::int32_t level = TivraPlatform::NativeInterface::GetAndroidAPILevel();
        // The native facade answers its failure code when the device could not be asked.
        if (level == TivraConstants::Fail) throw std::runtime_error("the API level could not be read");
        TivraLogger::Log(fmt::format("[promotion] AdManager.IsAndroid10OrLower apiLevel:{0}", level));
        return level < 30;
    } catch (const std::exception& failure) {
        TivraLogger::Log(std::string("[promotion] AdManager.IsAndroid10OrLower Error while checking: ") +
                         failure.what());
        return false;
    }
}

// Decides whether CreateUnits uses the fallback keys; only Google store builds can be limited. A
// memory size of 0 or less counts as unknown and is left to the Android version test, as is a size
// at or above the threshold.
bool AdManager::IsLimitedDevice() {
    try {
        if (!ApplicationUtil::IsRuntimeGoogleStore()) return false;
        std::int32_t memory = SystemMemorySize();
        if (memory >= 1 && memory < LOW_MEMORY_THRESHOLD) return true;
        return IsAndroid10OrLower();
    } catch (const std::exception& failure) {
        TivraLogger::Log(std::string("[promotion][exception] AdManager.IsLimitedDevice : ") + failure.what());
        return false;
    }
}

// Turns the order list of the configuration into ad units. An order with an empty key or "none" in
// any case is skipped. The use flags set here hold only until Run replaces them with the bits of
// its mode.
void AdManager::CreateUnits() {
    const std::shared_ptr<Configuration> config = State().config;
    const bool limited = IsLimitedDevice();
    std::vector<std::string> replaced;
    for (const Order& order : config->order) {
        if (order.primaryKey.empty() || EqualsIgnoreCase(order.primaryKey, "none")) continue;
        std::string key = order.primaryKey;
        // A limited device keeps its primary key when the order has no fallback key. Only real
        // replacements are noted, and they decide the reported status at the end.
        if (limited && !order.lowMemoryKey.empty()) {
            key = order.lowMemoryKey;
            replaced.emplace_back(ToString(order.adType));
        }
        switch (order.adType) {
            case AdType::INTERSTITIAL:
                // The flag is set before the unit is created, so it can be true while the unit is
                // null. That is why later code tests both.
                useInterstitial_ = true;
                interstitialInst_ = Interstitial::Create(order.adNetwork, key, order.placementID);
                break;
            case AdType::BANNER:
                useBanner_ = true;
                bannerInst_ = Banner::Create(order.adNetwork, key, config->bannerSize, true);
                break;
            case AdType::VIDEO: {
                useVideo_ = true;
                // With a count of 3 and "admob" mediation, an ordinary device gets three units and
                // a limited one gets one. Any other mediation, or none, reduces 3 to 1. A count of
                // 0 stays 0 and creates no video.
                std::int32_t count = VideoInstanceCount();
                if (count >= 2 && !EqualsIgnoreCase(config->mediation.value_or(""), "admob")) count = 1;
                if (limited) count = std::min(count, 1);
                for (std::int32_t i = 1; i <= count; ++i) {
                    std::shared_ptr<Video> unit = Video::Create(order.adNetwork, key, order.placementID);
                    if (!unit) {
                        TivraLogger::LogWarning("Video value is null");
                        continue;
                    }
                    // Numbers start at 1 within an order and a unit that could not be created
                    // leaves a gap, so videoNumber must not be used as an index into videoList_.
                    unit->videoNumber = i;
                    videoList_.push_back(std::move(unit));
                }
                break;
            }
            default:
                Assertion::Check(false, fmt::format("{0} is not supported", ToString(order.adType)));
                break;
        }
    }
    // A limited device whose orders had no fallback keys also ends here and is reported as "ALL".
    if (replaced.empty()) {
        SetFirebaseCustomKey("ads_status", "ALL");
        return;
    }
    std::string kinds;
    // The comma goes before an entry only when something is already there, so two kinds A and B
    // become "A,B".
    for (const std::string& kind : replaced) kinds += (kinds.empty() ? "" : ",") + kind;
    TivraLogger::LogWarning(
        "[Promotion] This device has low memory or older OS version. The fallback ad key will be used instead. "
        "Replaced targets: " +
        kinds);
    // Only the Crashlytics key says RESTRICTED. The stored status stays ALL, so interstitials
    // still start in Run and Prohibited() stays false.
    SetFirebaseCustomKey("ads_status", "RESTRICTED");
}

// --- run and stop --------------------------------------------------------------------------

std::int32_t AdManager::Run(std::int32_t m) {
    TivraLogger::Log("AdManager.Run");
    // This only bounds the value: 273 passes and 274 is refused. The masks below decide which
    // kinds are used.
    if (m < 1 || m > 273) {
        Assertion::Check(false, fmt::format("{0} is not AdType", m));
        return TivraConstants::Fail;
    }
    if (Prohibited()) {
        TivraLogger::Log("AdManager.Run Failed - Ad is Prohibited in this device.");
        return TivraConstants::Fail;
    }
    if (TivraPlatform::Profile::IsHollex()) {
        TivraLogger::Log("AdManager.Run - Stop because user is Hollex.");
        return TivraConstants::Fail;
    }
    if (!State().config) {
        Assertion::Check(false, "AdManager.Run configuration is null");
        return TivraConstants::Fail;
    }
    if (running_) {
        Assertion::Check(false, "AdManager.Run Already Running!");
        return TivraConstants::Fail;
    }
    mode_ = m;
    // Set before loading begins, because the interstitial test and BannerReload refuse while it is
    // false.
    running_ = true;
    TivraLogger::Log(fmt::format("AdManager.Run - Mode : {} Ads Type", m));
    // The mode overrides what CreateUnits found in the configuration. A bit may be set for a kind
    // that has no unit, so the calls below also test the instance.
    useVideo_ = (m & AdManagerMode::Video) != 0;
    useInterstitial_ = (m & AdManagerMode::Interstitial) != 0;
    useBanner_ = (m & AdManagerMode::Banner) != 0;
    TivraLogger::Log(fmt::format("AdManager.Run use Video : {}, Interstiial : {}, Banner : {}", Bool(useVideo_),
                                 Bool(useInterstitial_), Bool(useBanner_)));
    // Loading began in Initialize, before the mode was known, so a mode without video has to
    // destroy units that may be loading or loaded already.
    if (!useVideo_)
        for (const std::shared_ptr<Video>& unit : videoList_) unit->Destroy();
    if (useBanner_ && bannerInst_) RunBannerAds();
    if (State().status == AdAllowedType::ALL && useInterstitial_ && interstitialInst_) RunInterstitialAds();
    return TivraConstants::Success;
}

// Loads the banner and shows it from the load callback. A banner that is not loadable is no error
// and gives Success, so the return value does not tell whether a banner will appear.
std::int32_t AdManager::RunBannerAds() {
    TivraLogger::Log("AdManager.RunBannerAds");
    if (!bannerInst_) return TivraConstants::Fail;
    bannerInst_->Initialize();
    if (!bannerInst_->IsLoadable()) return TivraConstants::Success;
    std::shared_ptr<bool> alive = alive_;
    bannerInst_->Load([this, alive](bool success) {
        // The load may finish after the manager is gone. The flag must be tested first, since
        // reading bannerInst_ already needs a living manager.
        if (!*alive || !bannerInst_) return;
        bool loaded = bannerInst_->IsLoaded();
        bool hidden = bannerInst_->IsHidden();
        TivraLogger::Log(fmt::format("BannerInst.Load::Callback from AdManager.RunBannerAds::success:{0},"
                                     "BannerInst.IsLoaded:{1}, BannerInst.IsHidden:{2}",
                                     Bool(success), Bool(loaded), Bool(hidden)));
        // A banner that was hidden while it loaded stays hidden; it takes a later ShowBanner call
        // to bring it up.
        if (success && loaded && !hidden) ShowBanner();
    });
    return TivraConstants::Success;
}

std::int32_t AdManager::RunInterstitialAds() {
    if (Prohibited()) {
        TivraLogger::Log("AdManager.RunInterstitialAds - Ad is Prohibited in this device.");
        return TivraConstants::Fail;
    }
    if (!interstitialInst_) {
        TivraLogger::Log("AdManager.RunInterstitialAds - InterstitialInst is null");
        return TivraConstants::Fail;
    }
    TivraLogger::Log("AdManager.RunInterstitialAds");
    // No load callback is needed: IsPossibleToShowInterstitial asks the unit itself whether it is
    // loaded.
    if (interstitialInst_->IsLoadable()) interstitialInst_->Load(nullptr);
    return TivraConstants::Success;
}

// Destroys the banner and clears running_, which also blocks interstitials. Interstitial and video
// units are kept, and videos can still be shown because their checks don't look at running_.
std::int32_t AdManager::Stop() {
    TivraLogger::Log(kTag + " :: Stop");
    if (Prohibited()) return TivraConstants::Fail;
    if (!running_) {
        TivraLogger::LogWarning(kTag + " :: Stop :: AdManager is not running..");
        return TivraConstants::Fail;
    }
    if (useBanner_ && bannerInst_) {
        // A failing banner must not keep the manager marked as running, or a later Run would be
        // refused.
        try {
            bannerInst_->Destroy();
        } catch (const std::exception& failure) {
            Assertion::Check(false, std::string("BannerDestory failed msg:") + failure.what() +
                                        ", stack:" + engine::TypeNameOf(typeid(failure)));
        }
    }
    running_ = false;
    return TivraConstants::Success;
}

// --- banner --------------------------------------------------------------------------------

std::int32_t AdManager::ShowBanner() {
    TivraLogger::Log(kTag + " :: ShowBanner :: Start");
    if (Prohibited()) {
        TivraLogger::Log(kTag + " :: ShowBanner :: Ad is Prohibited in this device.");
        return TivraConstants::Fail;
    }
    if (!bannerInst_) {
        TivraLogger::LogWarning("Banner Instance is null");
        return TivraConstants::Fail;
    }
    if (bannerInst_->IsLoaded()) {
        bannerInst_->Show();
        return TivraConstants::Success;
    }
    TivraLogger::Log(kTag + " :: ShowBanner :: The banner hasn't loaded yet!");
    return TivraConstants::Fail;
}

std::int32_t AdManager::HideBanner() {
    TivraLogger::Log(kTag + " :: HideBanner :: Start");
    if (Prohibited()) {
        TivraLogger::Log(kTag + " :: HideBanner :: Ad is Prohibited in this device.");
        return TivraConstants::Fail;
    }
    if (!bannerInst_) {
        TivraLogger::LogWarning("Banner Instance is null");
        return TivraConstants::Fail;
    }
    // Unlike ShowBanner this doesn't ask for a loaded banner, so it can be called during loading;
    // the load callback in RunBannerAds checks IsHidden before showing.
    bannerInst_->Hide();
    return TivraConstants::Success;
}

std::int32_t AdManager::BannerReload() {
    if (Prohibited()) {
        TivraLogger::Log(kTag + " :: BannerReload :: Ad is Prohibited in this device.");
        return TivraConstants::Fail;
    }
    if (!running_) {
        TivraLogger::Log(kTag + " :: BannerReload :: Running is false");
        return TivraConstants::Fail;
    }
    if (!bannerInst_) {
        TivraLogger::LogWarning("Banner Instance is null");
        return TivraConstants::Fail;
    }
    bannerInst_->Reload();
    return TivraConstants::Success;
}

std::int32_t AdManager::SetAdsMuted(bool muted) {
    IMediationHelper* helper = MediationHelper();
    if (!helper) return Assertion::Check(false, "mediationHelper is null");
    return helper->SetAdsMuted(muted);
}

// --- interstitials -------------------------------------------------------------------------

bool AdManager::IsLowMemory(std::string& memoryText) {
    try {
        float available = TivraPlatform::NativeInterface::GetAvailableMemoryByMegabytes();
        // The native facade answers its failure value when the device could not be asked.
        if (available == TivraConstants::FailFloat) throw std::runtime_error("the available memory could not be read");
        memoryText = fmt::format("{}", available);
        if (available <= 0.0f) return false;
        return available < RUNTIME_LOW_MEMORY_THRESHOLD;
    } catch (const std::exception& failure) {
        TivraLogger::Log(std::string("[promotion][exception] AdManager.IsLowMemory : ") + failure.what());
        memoryText = "unknown size";
        return false;
    }
}

// Runs the checks from cheap to costly and stops at the first refusal. It is more than a query: it
// can use up the one-time skip, send an analytics event and set a Crashlytics key.
// ShowInterstitial calls it again, so an earlier true is no promise.
bool AdManager::IsPossibleToShowInterstitial(const std::string& zone, bool isEnter) {
    if (Prohibited()) return false;
    if (!running_) {
        TivraLogger::Log(kTag + " :: IsPossibleToShowInterstitial ::  Running is false");
        return false;
    }
    if (!useInterstitial_) {
        TivraLogger::Log(kTag + " :: IsPossibleToShowInterstitial :: useInterstitial is false");
        return false;
    }
    if (!interstitialInst_) {
        TivraLogger::Log("InterstitialInst is null");
        return false;
    }
    if (!State().config) {
        Assertion::Check(false, "Configuration is null");
        return false;
    }
    // An ad never interrupts a turn of play (or its lock).
    if (State().playBusy && State().playBusy()) {
        TivraLogger::Log("AdManager.IsPossibleToShowInterstitial turn in progress");
        return false;
    }
    if (!IsTimeToShow(zone, isEnter)) {
        TivraLogger::Log(fmt::format("{0} :: IsPossibleToShowInterstitial :: ({1}, {2}) not time to show", kTag,
                                     zone, Bool(isEnter)));
        return false;
    }
    // The skip is used up here, after the pacing test, so a request that came too early doesn't
    // spend it. Later requests go on to the memory and load tests.
    if (skipInterstitial_) {
        TivraLogger::Log(kTag + " :: IsPossibleToShowInterstitial :: Flag skipInterstitial is true.");
        skipInterstitial_ = false;
        return false;
    }
    if (ApplicationUtil::IsRuntimeGoogleStore()) {
        std::string memory;
        if (IsLowMemory(memory)) {
            TivraLogger::LogWarning("[promotion] AdManager.IsPossibleToShowInterstitial false with low memory size: " +
                                    memory);
            Analytics::AnalyticsHelper::LogEvent("memory_state", memory, TivraPlatform::Profile::UsedMemory(),
                                                 SystemMemorySize(), std::string(),
                                                 std::string("IsPossibleToShowInterstitial"));
            return false;
        }
        // Reached only when memory was not low, so the key holds the size, or "unknown size", from
        // the last check that passed.
        SetFirebaseCustomKey("ads_runtime_memory", memory);
    }
    if (!interstitialInst_->IsLoaded(zone)) {
        TivraLogger::Log(
            fmt::format("{0} :: IsPossibleToShowInterstitial :: ({1}, {2}) not loaded", kTag, zone, Bool(isEnter)));
        return false;
    }
    return true;
}

// Returns the matching zone when its pause has passed, and nothing otherwise; callers can use the
// result as a yes or no.
std::optional<InterstitialZone> AdManager::IsTimeToShow(const std::string& zoneName, bool isEnter) {
    if (zoneName.empty()) {
        Assertion::Check(false, "zoneName is null");
        return std::nullopt;
    }
    if (Prohibited()) return std::nullopt;
    const float now = Now();
    // A skip period set by SkipInterstitial blocks all zones, whatever their interval. The moment
    // it ends is already allowed.
    if (now < timeOfEndSkip_) return std::nullopt;
    const std::shared_ptr<Configuration> config = State().config;
    if (!config) {
        Assertion::Check(false, "Config is null");
        return std::nullopt;
    }
    std::optional<InterstitialZone> zone = config->GetZoneByCondition(zoneName, isEnter);
    if (!zone) {
        TivraLogger::Log(fmt::format("no zone({0},{1}) matched.", zoneName, Bool(isEnter)));
        return std::nullopt;
    }
    // The interval must be exceeded, not just reached. With the last ad at 100 and an interval of
    // 60, a request at 160 is refused and one at 160.5 passes. lastDisplayTime_ also moves when a
    // video closes, so a video delays the next interstitial.
    if (now - lastDisplayTime_ > static_cast<float>(zone->Interval)) return zone;
    TivraLogger::Log(fmt::format("{} :: IsTimeToSHow :: IsIntervalPassed fail. {} Wait for more {} seconds", kTag,
                                 zone->Name, lastDisplayTime_ + static_cast<float>(zone->Interval) - now));
    return std::nullopt;
}

// Success means that the show was scheduled, not that an ad is on screen. An empty zone is a
// caller's mistake and gets no callback; the other refusals answer onClose on the next frame.
std::int32_t AdManager::ShowInterstitial(const std::string& zone, bool isEnter, InterstitialCloseCallback onClose) {
    if (zone.empty()) {
        Assertion::Check(false, "zone is null");
        return TivraConstants::Fail;
    }
    // One full-screen ad at a time: never an interstitial over another ad.
    if (showing_) {
        TivraLogger::Log(kTag + " :: ShowInterstitial :: another ad is on screen");
        AnswerNextFrame(onClose, Interstitial::Result::NOT_POSSIBLE_TO_SHOW);
        return TivraConstants::Fail;
    }
    if (!IsPossibleToShowInterstitial(zone, isEnter)) {
        AnswerNextFrame(onClose, Interstitial::Result::NOT_POSSIBLE_TO_SHOW);
        return TivraConstants::Fail;
    }
    RaiseSafe(onPrevShow_, AdType::INTERSTITIAL);
    videoAdShown_ = false;
    // ShowInterstitialAd returns a failure only before it takes the lock, so there is nothing to
    // release here.
    if (ShowInterstitialAd(zone, onClose) != TivraConstants::Success) {
        AnswerNextFrame(onClose, Interstitial::Result::NOT_POSSIBLE_TO_SHOW);
        return TivraConstants::Fail;
    }
    return TivraConstants::Success;
}

// Locks the screen at once and asks the unit to show one second later. From the lock on, the
// function returns Success, and failures reach the caller through the close path, which also
// releases the lock.
std::int32_t AdManager::ShowInterstitialAd(const std::string& zone, InterstitialCloseCallback onClose) {
    if (zone.empty()) return Assertion::Check(false, "zone is null");
    PlatformContext* context = PlatformContext::Instance();
    if (context == nullptr) return Assertion::Check(false, "PlatformContext.Instance is null");
    if (!interstitialInst_) {
        TivraLogger::LogWarning("InterstitialInst is null");
        return TivraConstants::Fail;
    }
    State().lock->Lock(context->appDisplayName());
    // Set before the delay, so that a second request during that second is already refused.
    showing_ = true;
    // Identifies this show. OnInterstitialClosed compares it with the current count to drop a
    // repeated close.
    const std::int32_t shownAt = impressionCount_;
    std::shared_ptr<bool> alive = alive_;
    TaskManager::DoSecondsAfter(
        [this, alive, zone, onClose, shownAt] {
            if (!*alive) {
                // The manager went with its units: release the screen and answer anyway.
                State().lock->Unlock();
                AnswerNextFrame(onClose, Interstitial::Result::SHOW_FAILED);
                return;
            }
            // The one way a show ends while the manager lives, shared by the unit and by the
            // failure branch below. After the manager's destruction it does nothing.
            auto closed = [this, alive, onClose, shownAt](Interstitial::Result result) {
                if (*alive) OnInterstitialClosed(shownAt, result, onClose);
            };
            // Read now rather than before the delay, because the unit may have changed in between.
            // The local copy keeps it alive while Show runs.
            std::shared_ptr<Interstitial> unit = interstitialInst_;
            // Starts as Fail, so a missing unit takes the same way out as a refused show.
            std::int32_t shown = TivraConstants::Fail;
            if (unit) {
                shown = GuardRun(GuardStyle::Game, "AdManager.ShowInterstitial", TivraConstants::Fail, [&] {
                    return unit->Show(
                        zone,
                        [this, alive] {
                            if (!*alive) return;
                            RaiseSafe(onShown_, AdType::INTERSTITIAL);
                            TivraLogger::Log("ShownCallback");
                            interstitialAdShown_ = true;
                        },
                        closed);
                });
            } else {
                TivraLogger::LogWarning("InterstitialInst is null");
            }
            // A unit that is gone or refused the show never reports a close.
            if (shown != TivraConstants::Success)
                TaskManager::DoNextFrame([closed] { closed(Interstitial::Result::SHOW_FAILED); }, 1);
        },
        1.0f);
    return TivraConstants::Success;
}

// Ends an interstitial: frees the screen, answers the caller, restarts the ad pacing and raises
// the closed event.
void AdManager::OnInterstitialClosed(std::int32_t shownAt, Interstitial::Result result,
                                     const InterstitialCloseCallback& onClose) {
    // Comes before the repeat test, so a late second close marks the resolver too.
    AdManagerInterstitialClosedCallbackSafeResolver::SetResolved();
    // If a show started at count 4, its first close raises the count to 5. A second close still
    // carries 4, so it stops here and neither unlocks nor answers twice.
    if (impressionCount_ != shownAt) return;  // this show was closed already
    // A failed show adds nothing to the analytics value, yet it goes through the rest: the lock is
    // released and the interval starts again.
    if (result == Interstitial::Result::CLICKED || result == Interstitial::Result::CLOSED)
        Analytics::ActionEventManager::AddValue("AEO_INADS", 1);
    TivraLogger::Log("CloseCallback");
    State().lock->Unlock();
    showing_ = false;
    Platform::SafeCallback(onClose, result);
    SetImpressionCount(impressionCount_ + 1);
    SetLastDisplayTime(Now());
    RaiseSafe(onClosed_, AdType::INTERSTITIAL);
}

// The skip waits until an interstitial request passes the pacing test. Calling this twice still
// skips only one, because it is a flag and not a counter.
std::int32_t AdManager::SkipInterstitialOnce() {
    skipInterstitial_ = true;
    return TivraConstants::Success;
}

std::int32_t AdManager::ReserveKillAds(std::int32_t /*waitSeconds*/) {
    return TivraConstants::Success;
}

// Sets the end of the skip period and doesn't add to an earlier one. A call at 100 for 30 seconds
// blocks until 130, but another at 105 for 5 seconds shortens that to 110. Without an initialised
// manager nothing happens.
void AdManager::SkipInterstitial(float seconds) {
    TivraLogger::Log(fmt::format("SkipInterstitialForSeconds : {}", seconds));
    if (AdManager* manager = Manager()) manager->timeOfEndSkip_ = Now() + seconds;
}

// --- rewarded videos -----------------------------------------------------------------------

namespace {

// True once the unit loaded; false at the first check more than `timeoutSeconds` of the UTC
// wall clock after the start.
engine::Task<bool> WaitForLoad(std::shared_ptr<Video> unit, std::int32_t timeoutSeconds, std::int32_t intervalMs) {
    const engine::UtcTime start = engine::Clock::Current().UtcNow();
    for (;;) {
        if (unit->IsLoaded()) co_return true;
        if (engine::Clock::Current().UtcNow() - start > std::chrono::seconds(timeoutSeconds)) co_return false;
        co_await engine::DelayUnscaled(static_cast<double>(intervalMs) / 1000.0);
    }
}

}  // namespace

// Loads the videos in list order. Devices with more memory than the threshold start all loads
// without waiting; the others wait for one to finish or time out before starting the next. A
// timeout is only logged, so one slow unit doesn't keep the rest from loading.
engine::Task<std::int32_t> AdManager::RunVideoAds() {
    TivraLogger::Log(kTag + " :: RunVideoAds Start");
    if (Prohibited()) {
        TivraLogger::Log(kTag + " :: RunVideoAds :: Ad is Prohibited in this device.");
        co_return TivraConstants::Fail;
    }
    if (videoList_.empty()) {
        if (VideoInstanceCount() >= 2)
            TivraLogger::LogWarning(fmt::format("{0} :: RunVideoAds :: VideoInstanceCount is {1} but VideoInst is null",
                                                kTag, VideoInstanceCount()));
        co_return TivraConstants::Fail;
    }
    std::shared_ptr<bool> alive = alive_;
    // The flag is tested before the list, which belongs to the manager and may be gone after a
    // wait.
    for (std::size_t i = 0; *alive && i < videoList_.size(); ++i) {
        TivraLogger::Log(fmt::format("{} :: RunVideoAds :: Loading video {}", kTag, i));
        std::shared_ptr<Video> unit = videoList_[i];
        unit->Load(nullptr);
        // Small devices load one video at a time.
        if (SystemMemorySize() <= LowEndDeviceMemoryThreshold) {
            bool loaded = co_await WaitForLoad(unit, WaitForVideoLoadTimeOut, 5000);
            // The manager may have been destroyed during the wait, so its members must not be
            // touched before this test.
            if (!*alive) co_return TivraConstants::Fail;
            if (!loaded) TivraLogger::Log(kTag + " :: RunVideoAds :: Video failed to load within timeout");
        }
    }
    co_return TivraConstants::Success;
}

// The pointer is borrowed from videoList_, so use it at once and don't store it. Code that needs
// the unit for longer takes VideoInstShared.
Video* AdManager::VideoInst() {
    return VideoInstShared().get();
}

// Finds a loaded video, starting with the one used last. With three units and currentVideoNumber_
// at 2 the order is 2, 0, 1. If none is loaded the first unit is returned, so a non-null result
// still has to be asked whether it is loaded.
std::shared_ptr<Video> AdManager::VideoInstShared() {
    if (videoList_.empty()) return nullptr;
    const std::size_t count = videoList_.size();
    // Raises a negative number to 0 and wraps one beyond the list, so the index is valid for any
    // stored value.
    const std::size_t from = static_cast<std::size_t>(std::max(currentVideoNumber_, 0)) % count;
    for (std::size_t k = 0; k < count; ++k) {
        std::size_t index = (from + k) % count;
        if (videoList_[index]->IsLoaded()) {
            // Remembered so that the next call returns the same unit while it stays loaded.
            // ShowVideoAd relies on this when it checks one call's unit and shows another call's.
            currentVideoNumber_ = static_cast<std::int32_t>(index);
            return videoList_[index];
        }
    }
    return videoList_.front();
}

// Needs a configuration, a loaded unit and, on the Google store, enough free memory. Neither
// running_ nor the daily limit is looked at; ShowVideoAd handles the limit afterwards.
bool AdManager::IsPossibleToShowVideoNow() {
    if (Prohibited() || !State().config) return false;
    if (videoList_.empty()) {
        TivraLogger::Log(kTag + " :: IsPossibleToShowVideo :: video instance is null");
        return false;
    }
    if (ApplicationUtil::IsRuntimeGoogleStore()) {
        std::string memory;
        if (IsLowMemory(memory)) {
            TivraLogger::LogWarning("[promotion] AdManager.IsPossibleToShowVideo false with low memory size: " + memory);
            Analytics::AnalyticsHelper::LogEvent("memory_state", memory, TivraPlatform::Profile::UsedMemory(),
                                                 SystemMemorySize(), std::string(), std::string("IsPossibleToShowVideo"));
            return false;
        }
        SetFirebaseCustomKey("ads_runtime_memory", memory);
    }
    Video* unit = VideoInst();
    return unit != nullptr && unit->IsLoaded();
}

// Also explains the answer in result. True means that a video is loaded, even when the status is
// DAILY_LIMIT_REACHED, so callers must read the status before offering a video. Memory is not
// checked here.
bool AdManager::IsPossibleToShowVideo(Video::AdShowStatusResult& result) {
    Video* unit = VideoInst();
    if (unit == nullptr) {
        result = Video::AdShowStatusResult{};
        result.adShowStatus = Video::AdShowStatus::NOT_SHOWABLE;
        return false;
    }
    result = unit->SetDefaultAdShowStatusResult();
    if (Prohibited() || !State().config) {
        result.adShowStatus = Video::AdShowStatus::NOT_SHOWABLE;
        return false;
    }
    // The status stays as SetDefaultAdShowStatusResult left it.
    if (!unit->IsLoaded()) return false;
    result.adShowStatus = unit->videoLimitManager->IsAdExposureLimitReached() ? Video::AdShowStatus::DAILY_LIMIT_REACHED
                                                                              : Video::AdShowStatus::SHOWABLE;
    return true;
}

// An empty zone or a missing onClose is a caller's mistake and only gives an error code. The other
// refusals also answer onClose on the next frame. Success means that the show was started, and its
// outcome comes through onClose.
std::int32_t AdManager::ShowVideoAd(const std::string& zone, VideoCloseCallback onClose,
                                    DailyLimitCallback onDailyLimitReached) {
    if (zone.empty()) return Assertion::Check(false, "zone is null");
    if (!onClose) return Assertion::Check(false, "onClose is null");
    // One full-screen ad at a time: a second tap never starts a second video.
    if (showing_) {
        TivraLogger::Log(kTag + " :: ShowVideo :: another ad is on screen");
        AnswerNextFrame(onClose, Video::Result::NOT_POSSIBLE_TO_SHOW);
        return TivraConstants::Fail;
    }
    if (!IsPossibleToShowVideoNow()) {
        AnswerNextFrame(onClose, Video::Result::NOT_POSSIBLE_TO_SHOW);
        return TivraConstants::Fail;
    }
    Video* unit = VideoInst();
    if (unit == nullptr) {
        TivraLogger::Log("Video instance is null");
        AnswerNextFrame(onClose, Video::Result::NOT_POSSIBLE_TO_SHOW);
        return TivraConstants::Fail;
    }
    // Reached only with a loaded video, so a player at the limit with nothing loaded gets
    // NOT_POSSIBLE_TO_SHOW instead.
    if (unit->videoLimitManager->IsAdExposureLimitReached()) {
        TivraLogger::Log(kTag + " ShowVideo :: Daily ad limit reached");
        Video::AdShowStatusResult status = unit->GetAdShowStatusResult();
        if (onDailyLimitReached)
            TaskManager::DoNextFrame([onDailyLimitReached, status] { Platform::SafeCallback(onDailyLimitReached, status); },
                                     1);
        else
            unit->videoLimitManager->ShowDefaultAdLimitReachedDialog(status);
        // Sent in addition to the limit callback or dialog, so code that waits for onClose always
        // goes on after the limit.
        AnswerNextFrame(onClose, Video::Result::DAILY_LIMIT_REACHED);
        return TivraConstants::Fail;
    }
    RaiseSafe(onPrevShow_, AdType::VIDEO);
    if (ShowVideoInner(zone, onClose) != TivraConstants::Success) {
        AnswerNextFrame(onClose, Video::Result::NOT_POSSIBLE_TO_SHOW);
        return TivraConstants::Fail;
    }
    return TivraConstants::Success;
}

// Unlike an interstitial, the video is asked to show in the same call. Errors are returned only
// before the lock is taken; from then on a failure ends through the close path and the function
// returns Success.
std::int32_t AdManager::ShowVideoInner(const std::string& zone, VideoCloseCallback onClose) {
    TivraLogger::Log(kTag + " :: ShowVideoAd");
    if (zone.empty()) return Assertion::Check(false, "zone is null");
    if (!onClose) return Assertion::Check(false, "innerOnClose is null");
    PlatformContext* context = PlatformContext::Instance();
    if (context == nullptr) return Assertion::Check(false, "PlatformContext.Instance is null");
    std::shared_ptr<Video> unit = VideoInstShared();
    if (!unit) {
        TivraLogger::LogWarning("Video instance is null");
        return TivraConstants::Fail;
    }
    State().lock->Lock(context->appDisplayName());
    showing_ = true;
    // Taken before Show is called, so the watched time in OnVideoClosed includes the time the ad
    // needs to open.
    const float showTime = Now();
    // As with interstitials, the count identifies the show, so only the first of the unit's close,
    // the forced stop and the failure answer has an effect.
    const std::int32_t shownAt = impressionCount_;
    // Whether the unit reported this show on screen: only such a show pays.
    auto opened = std::make_shared<bool>(false);
    std::shared_ptr<bool> alive = alive_;
    // The unit keeps this callback until it closes, so the callback must not keep the unit.
    std::weak_ptr<Video> weakUnit = unit;
    auto closed = [this, alive, shownAt, weakUnit, zone, showTime, opened, onClose](Video::Result result) {
        if (*alive) OnVideoClosed(shownAt, weakUnit.lock(), zone, showTime, *opened, result, onClose);
    };
    AdStopper::AdStopperAndroid::PrepareForAdShow();
    // The forced stop reports COMPLETE_SHOW, but OnVideoClosed pays that only if the video had
    // opened. If the unit has already closed, the count no longer matches and the stop changes
    // nothing.
    AdStopper::AdStopperAndroid::StopAds(60, [closed] {
        TivraLogger::Log("CloseCallback [ForceStop 60] Force to stop reward's AD by somewhat reason.");
        closed(Video::Result::COMPLETE_SHOW);
    });
    std::int32_t shown = GuardRun(GuardStyle::Game, "AdManager.ShowVideo", TivraConstants::Fail, [&] {
        return unit->Show(
            zone,
            [this, alive, opened] {
                *opened = true;
                if (!*alive) return;
                TivraLogger::Log("ShownCallback");
                RaiseSafe(onShown_, AdType::VIDEO);
            },
            closed);
    });
    // A unit that refused the show never reports a close.
    if (shown != TivraConstants::Success)
        TaskManager::DoNextFrame([closed] { closed(Video::Result::SHOW_FAILED); }, 1);
    return TivraConstants::Success;
}

// Ends a video: settles the final result, counts a paid view, then frees the screen and answers
// the caller. The unit may be null, because the callback holds it only weakly.
void AdManager::OnVideoClosed(std::int32_t shownAt, const std::shared_ptr<Video>& unit, const std::string& zone,
                              float showTime, bool opened, Video::Result result, const VideoCloseCallback& onClose) {
    TivraLogger::Log("CloseCallback");
    AdManagerVideoClosedCallbackSafeResolver::SetResolved();
    if (impressionCount_ != shownAt) return;  // this show was closed already
    // A completion for a video that never reached the screen (a forced stop, the lost-close
    // fallback) is a failed show: nothing was watched, nothing is paid.
    if (result == Video::Result::COMPLETE_SHOW && !opened) result = Video::Result::SHOW_FAILED;
    // Shared by both paid outcomes, so each adds to the analytics value and to the daily limit
    // exactly once. Without a unit only the analytics value can be counted.
    auto count = [&] {
        Analytics::ActionEventManager::AddValue("AEO_RVADS", 1);
        if (!unit || !unit->videoLimitManager) return;  // a unit destroyed while it showed
        unit->videoLimitManager->IncrementVideoExposureCount();
        unit->videoLimitManager->RaiseOnVideoShowSuccess();
    };
    // A viewer who cancels late is still paid. A show started at 100 and cancelled at 130 becomes
    // COMPLETE_SHOW; cancelled at 129.5 it stays USER_CANCELED. The video must also have reached
    // the screen.
    if (result == Video::Result::USER_CANCELED && opened && Now() - showTime >= 30.0f) {
        Analytics::AnalyticsHelper::LogEvent("UserCanceledRewardAds", std::string("USER_CANCELED"),
                                             std::string(unit ? ToString(unit->adType) : "VIDEO"), zone,
                                             unit ? unit->GetNetworkAdapterName() : std::string());
        count();
        result = Video::Result::COMPLETE_SHOW;
    } else if (result == Video::Result::COMPLETE_SHOW) {
        count();
    }
    State().lock->Unlock();
    // Cleared before onClose runs, so the callback already sees that no ad is on screen.
    showing_ = false;
    Platform::SafeCallback(onClose, result);
    SetImpressionCount(impressionCount_ + 1);
    // Also paces interstitials, which measure their interval from this time.
    SetLastDisplayTime(Now());
    RaiseSafe(onClosed_, AdType::VIDEO);
}

// --- return from pause, promotion, state ---------------------------------------------------

void AdManager::OnEnterFromApplicationPause() {
    if (!IsRuntimeStoreBuild()) {
        TivraLogger::Log("OnEnterFromApplicationPauseEvent resume interstitial not available");
        return;
    }
    // Only the manager registered by Initialize reacts; one that was created but never
    // initialised, or was replaced, stays quiet.
    if (Manager() != this) return;
    TivraLogger::Log("AdManager :: OnEnterFromApplicationPauseEvent");
    if (videoAdShown_) {
        videoAdShown_ = false;  // the pause came from a rewarded video
        return;
    }
    std::shared_ptr<bool> alive = alive_;
    TaskManager::DoNextFrame(
        [this, alive] {
            // Goes through the usual checks for the zone "resume", so pacing, skips and a running
            // ad can all refuse it. Nobody waits for the outcome, hence no callback.
            if (*alive) ShowInterstitial("resume", true, nullptr);
        },
        1);
}

// Uses a remote value that is already present and fetches only when the value comes from another
// source. After a fetch whatever is there is applied, and an empty text ends in Fail without
// changing anything.
engine::Task<std::int32_t> AdManager::UpdateRemotePromotion() {
    Backend::ConfigValue value = Backend::WendoRemoteConfig::GetInstance().GetValue(RemotePromotionKey);
    if (value.Source == Backend::ValueSource::RemoteValue) co_return ApplyRemotePromotion(value.StringValue.value_or(""));
    co_await Backend::WendoRemoteConfig::GetInstance().FetchAndActivateAsync(std::chrono::milliseconds(0));
    value = Backend::WendoRemoteConfig::GetInstance().GetValue(RemotePromotionKey);
    co_return ApplyRemotePromotion(value.StringValue.value_or(""));
}

// Copies the remote settings into the stored preferences. A setting of 0 means leave as it is:
// with a trigger level of 12 and a daily limit of 0, only the level is written. So a limit of 0
// can't be set this way.
std::int32_t AdManager::ApplyRemotePromotion(const std::string& text) {
    if (text.empty()) {
        TivraLogger::Log(kTag + " :: GetRemotePromotion :: Remote Promotion JSON is empty");
        return TivraConstants::Fail;
    }
    if (!TivraPlatform::JsonValidator::Validate(text)) return TivraConstants::Fail;
    std::optional<RemotePromotion> promotion = RemotePromotion::FromJson(text);
    if (!promotion) {
        Assertion::Check(false, kTag + " :: GetRemotePromotion :: Promotion Setting ::  Exception : " +
                                    "not a promotion record: " + text);
        return TivraConstants::Fail;
    }
    TivraLogger::Log(kTag + " :: GetRemotePromotion :: Deserialized Remote Promotion from Remote Config: " +
                     promotion->ToString());
    if (promotion->interstitialTriggerLevel != 0) {
        TivraLogger::Log(fmt::format("{} :: GetRemotePromotion :: Interstitial Trigger Level Changed by Remote Config: {}",
                                     kTag, promotion->interstitialTriggerLevel));
        SetInterstitialTriggerLevel(promotion->interstitialTriggerLevel);
    } else {
        TivraLogger::Log(fmt::format(
            "{} :: GetRemotePromotion :: Interstitial Trigger Level not Changed by Remote Config: {}", kTag,
            InterstitialTriggerLevel()));
    }
    if (promotion->rewardDailyLimit != 0) {
        TivraLogger::Log(fmt::format("{} :: GetRemotePromotion :: Reward Daily Limit Changed by Remote Config: {}",
                                     kTag, promotion->rewardDailyLimit));
        SetRewardDailyLimit(promotion->rewardDailyLimit);
    } else {
        TivraLogger::Log(fmt::format("{} :: GetRemotePromotion :: Reward Daily Limit not Changed by Remote Config: {}",
                                     kTag, RewardDailyLimit()));
    }
    return TivraConstants::Success;
}

// The trigger level itself counts as reached: with a trigger of 10, level 9 gives false and level
// 10 gives true.
bool AdManager::IsReached(std::int32_t currentLevel) const {
    return InterstitialTriggerLevel() <= currentLevel;
}

void AdManager::SetImpressionCount(std::int32_t count) {
    impressionCount_ = count;
    TivraLogger::Log(fmt::format("{} :: ImpressionCount : {}", kTag, count));
}

// Expects a time from Now(), the same clock that IsTimeToShow subtracts it from.
void AdManager::SetLastDisplayTime(float seconds) {
    lastDisplayTime_ = seconds;
    TivraLogger::Log(fmt::format("LastDisplayTime : {}", seconds));
}

void AdManager::RaiseSafe(AdEvent& event, AdType type) {
    Platform::SafeCallback([&event](AdType kind) { event.Raise(kind); }, type);
}

// --- statics -------------------------------------------------------------------------------

std::int32_t AdManager::SetMediationHelper(std::shared_ptr<IMediationHelper> helper, MediationInitTiming timing) {
    ManagerState& state = State();
    if (!helper) Assertion::Check(false, "helper is null");
    if (state.helper) Assertion::Check(false, "Mediation Helper is already setted. Check Multi Mediation is included");
    state.helper = std::move(helper);
    state.timing = timing;
    return TivraConstants::Success;
}

IMediationHelper* AdManager::MediationHelper() {
    return State().helper.get();
}

std::shared_ptr<const Configuration> AdManager::Config() {
    return State().config;
}

AdManager::AdAllowedType AdManager::AdAllowedStatus() {
    return State().status;
}

std::shared_ptr<IScreenLock> AdManager::ScreenLock() {
    return State().lock;
}

void AdManager::SetScreenLock(std::shared_ptr<IScreenLock> lock) {
    // Refused here because shows and closes call the lock without a null test.
    if (!lock) throw std::invalid_argument("AdManager.ScreenLock: value is null");
    TivraLogger::Log(kTag + " :: ScreenLock setter :: " + engine::TypeNameOf(typeid(*lock)));
    // Change it only while no full-screen ad is up: a close calls Unlock on the lock that is
    // current then, not on the one that was locked.
    State().lock = std::move(lock);
}

// Asks the engine once and keeps the answer. A negative answer isn't kept as valid, so the next
// call asks again.
std::int32_t AdManager::SystemMemorySize() {
    ManagerState& state = State();
    if (state.systemMemorySize < 0) state.systemMemorySize = engine::SystemInfo::systemMemorySize();
    return state.systemMemorySize;
}

std::int32_t AdManager::SetFirebaseCustomKey(const std::string& key, const std::string& value) {
    // The strings are copied into the lambda, so it doesn't depend on the caller's arguments still
    // existing when it runs.
    return Analytics::FirebaseInitializer::InvokeWithInitSafety(
        [key, value] { FirebaseSdk::Crashlytics::SetCustomKey(key, value); });
}

std::int32_t AdManager::SetCustomKeyToHelpshift(const std::string& key, const std::string& value) {
    return Tools::Help::SetCustomMetaData(key, value);
}

void AdManager::SetPlayBusyCheck(std::function<bool()> check) {
    State().playBusy = std::move(check);
}

// A stored level wins over the defaults, including one written by the remote promotion. The pubid
// of the configuration table only picks the fallback, and if reading the table throws, the general
// default is used.
std::int32_t AdManager::InterstitialTriggerLevel() {
    std::int32_t fallback = DefaultTivraInterstitialTriggerLevel;
    try {
        auto table = PlatformContext::ConfigurationTable();
        if (table && table->pubid.value_or("") == "korvane") fallback = DefaultKorvaneInterstitialTriggerLevel;
    } catch (const std::exception& failure) {
        TivraLogger::LogWarning(std::string("AdManager.InterstitialTriggerLevel: ") + failure.what());
    }
    return engine::PlayerPrefs::GetInt(InterstitialTriggerLevelKey, fallback);
}

void AdManager::SetInterstitialTriggerLevel(std::int32_t level) {
    engine::PlayerPrefs::SetInt(InterstitialTriggerLevelKey, level);
    engine::PlayerPrefs::Save();
}

std::int32_t AdManager::VideoInstanceCount() {
    return State().videoInstanceCount;
}

// Takes effect only before Initialize, because CreateUnits reads the count there. Negative counts
// become 0, which creates no videos.
void AdManager::SetVideoInstanceCount(std::int32_t count) {
    State().videoInstanceCount = count < 0 ? 0 : count;
}

// -1 marks that nothing is stored, so it can't serve as a limit. In that case the value of
// AdconfigRewardDailyLimit applies.
std::int32_t AdManager::RewardDailyLimit() {
    std::int32_t saved = engine::PlayerPrefs::GetInt(RewardDailyLimitKey, -1);
    return saved == -1 ? AdconfigRewardDailyLimit : saved;
}

void AdManager::SetRewardDailyLimit(std::int32_t limit) {
    engine::PlayerPrefs::SetInt(RewardDailyLimitKey, limit);
    engine::PlayerPrefs::Save();
}

// The shared state owns the object, so the pointer is good only until Install or the manager's
// destructor replaces or removes it.
IAdManager* AdManager::Instance() {
    return State().current.get();
}

bool AdManager::IsPossibleToShowVideo() {
    // The local copy keeps the object alive during the call, even if Install replaces it
    // meanwhile.
    std::shared_ptr<IAdManager> manager = State().current;
    return manager ? manager->IsPossibleToShowVideo() : false;
}

std::int32_t AdManager::GetBannerHeightInPixel() {
    std::shared_ptr<IAdManager> manager = State().current;
    if (!manager) return 0;
    std::int32_t height = manager->GetBannerHeightInPixel();
    // Callers use the height for layout, so a negative answer becomes 0, the same as no banner.
    return height > 0 ? height : 0;
}

// In the three early returns onClose is not called, so a caller must not wait for it before a
// manager exists.
void AdManager::ShowVideo(const std::string& zone, VideoCloseCallback onClose,
                          std::function<void()> onDailyLimitReached) {
    if (zone.empty()) {
        Assertion::Check(false, "zone is null");
        return;
    }
    if (!onClose) {
        Assertion::Check(false, "onClose is null");
        return;
    }
    std::shared_ptr<IAdManager> manager = State().current;
    if (!manager) {
        TivraLogger::LogError("Video instance is null");
        return;
    }
    manager->ShowVideo(zone, std::move(onClose), std::move(onDailyLimitReached));
}

bool AdManager::HasVisibleBanner() {
    std::shared_ptr<IAdManager> manager = State().current;
    // A manager that isn't running counts as having no visible banner, whatever the banner itself
    // would say.
    if (!manager || !manager->Running()) return false;
    IBanner* banner = manager->BannerInst();
    return banner != nullptr && banner->IsVisible();
}

// Replaces only what the static calls use; Manager() still returns the initialised AdManager. Null
// removes the current one.
void AdManager::Install(std::shared_ptr<IAdManager> manager) {
    State().current = std::move(manager);
}

// Puts the state back to its starting values without destroying the manager, which belongs to its
// creator. AdconfigRewardDailyLimit lies outside ManagerState and is reset separately; stored
// preferences are not touched.
void AdManager::ResetForTests() {
    ManagerState& state = State();
    state.current.reset();
    state.instance = nullptr;
    state.helper.reset();
    state.timing = MediationInitTiming::OnCreate;
    state.config.reset();
    state.status = AdAllowedType::ALL;
    state.lock = std::make_shared<DefaultScreenLock>();
    state.videoInstanceCount = DefaultVideoInstanceCount;
    state.systemMemorySize = -1;
    state.playBusy = nullptr;
    AdconfigRewardDailyLimit = DefaultRewardDailyLimit;
}

}  // namespace Ads
