/*
 * Builds banner, interstitial and video units through factories that network implementations
 * register, and holds the logic the kinds share. Each Create checks its arguments, asks the latest
 * factory of its kind, then attaches a fresh listener object before handing the unit out. Creation
 * and the interstitial and video load queries run under the common guard, so a failure in network
 * code becomes a null unit or false. Closed callbacks go on to a separate resolver for each
 * full-screen kind.
 */
#include "ads/AdUnits.h"

#include "ads/ClosedCallbackSafeResolvers.h"
#include "ads/VideoLimitManager.h"
#include "engine/core/TypeName.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"

namespace Ads {

using TivraModule::Assertion;
using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

namespace {
// The full-screen units' creation checks, each failure asserted by name.
bool CheckUnitArguments(const std::string& stype, const std::string& key1,
                        const std::optional<std::vector<std::string>>& pID) {
    // Only the first problem is reported: with both type and key empty, the message is "stype is
    // null". The texts say null, but for the two strings the test is for emptiness.
    const char* missing = stype.empty()  ? "stype is null"
                          : key1.empty() ? "key1 is null"
                          : !pID         ? "pID is null"
                                         : nullptr;
    if (missing != nullptr) Assertion::Check(false, missing);
    return missing == nullptr;
}
}  // namespace

// Each kind has its own event, so a banner factory is never asked for another kind of unit.
CreationEvent<Banner::Factory>& Banner::CreateInstance() {
    static auto* event = new CreationEvent<Factory>();  // factories outlive static destructors
    return *event;
}

std::shared_ptr<Banner> Banner::Create(const std::string& stype, const std::string& key1, AdSize bannerSize,
                                       bool bannerOnBottom) {
    // The third argument is the answer when the body throws, here a null pointer, so callers test
    // for null alone.
    return GuardRun(
        GuardStyle::Game, "Banner.Create", std::shared_ptr<Banner>(), [&]() -> std::shared_ptr<Banner> {
            if (stype.empty()) {
                Assertion::Check(false, "Fail - stype is null");
                return nullptr;
            }
            if (key1.empty()) {
                Assertion::Check(false, "Fail - key1 is null");
                return nullptr;
            }
            // Last returns a copy made under the event's lock, and the lock is released before the
            // factory runs. A factory may therefore add or remove factories itself.
            Factory factory = CreateInstance().Last();
            // Calling an empty std::function would throw, so having no factory is turned into a
            // null unit and takes the same path as a factory that refuses.
            std::shared_ptr<Banner> unit =
                factory ? factory(stype, bannerOnBottom, key1, bannerSize) : nullptr;
            if (!unit) {
                Assertion::Check(false, "Fail - UnknownType " + stype);
                return nullptr;
            }
            // Replaces any listener the factory may have set. Its callbacks start empty.
            unit->admanagerCallback = std::make_shared<AdManagerCallbackListener>();
            unit->bannerOnBottom = bannerOnBottom;
            // Banner is polymorphic, so typeid on the reference yields the network's derived class
            // and the log shows which implementation answered.
            TivraLogger::Log(std::string(TAG) + " :: " +
                             engine::TypeNameOf(typeid(static_cast<Banner&>(*unit))) + "] Banner.Create");
            return unit;
        });
}

CreationEvent<Interstitial::Factory>& Interstitial::CreateInstance() {
    static auto* event = new CreationEvent<Factory>();
    return *event;
}

std::shared_ptr<Interstitial> Interstitial::Create(const std::string& stype, const std::string& key1,
                                                   const std::optional<std::vector<std::string>>& pID) {
    return GuardRun(GuardStyle::Game, "Interstitial.Create", std::shared_ptr<Interstitial>(),
                    [&]() -> std::shared_ptr<Interstitial> {
                        if (!CheckUnitArguments(stype, key1, pID)) return nullptr;
                        Factory factory = CreateInstance().Last();
                        // Dereferencing pID relies on CheckUnitArguments having refused a missing
                        // list just above. An empty list passes and reaches the factory.
                        std::shared_ptr<Interstitial> unit = factory ? factory(stype, key1, *pID) : nullptr;
                        if (!unit) {
                            Assertion::Check(false, "Fail - UnknownType " + stype + " or key " + key1);
                            return nullptr;
                        }
                        unit->admanagerCallback = std::make_shared<CallbackListener>();
                        return unit;
                    });
}

std::int32_t Interstitial::RegisterClosedCallbackSafeResolver(ClosedCallback callback, Result result,
                                                              float delay) {
    return AdManagerInterstitialClosedCallbackSafeResolver::SetCallback(std::move(callback), result, delay);
}

bool Interstitial::IsLoaded(const std::string& zone) {
    // IsLoadedImpl belongs to the network class. An exception there reads as not loaded.
    return GuardRun(GuardStyle::Game, "Interstitial.IsLoaded", false, [&] { return IsLoadedImpl(zone); });
}

const char* ToString(Interstitial::Result result) {
    // Without a default case, compilers can warn when a new enumerator has no name here. The
    // return after the switch covers values outside the enumeration.
    switch (result) {
        case Interstitial::Result::CLICKED:
            return "CLICKED";
        case Interstitial::Result::CLOSED:
            return "CLOSED";
        case Interstitial::Result::SHOW_FAILED:
            return "SHOW_FAILED";
        case Interstitial::Result::NOT_POSSIBLE_TO_SHOW:
            return "NOT_POSSIBLE_TO_SHOW";
        case Interstitial::Result::NOT_LOADED:
            return "NOT_LOADED";
    }
    return "UNKNOWN";
}

CreationEvent<Video::Factory>& Video::CreateInstance() {
    static auto* event = new CreationEvent<Factory>();
    return *event;
}

// The constructor and destructor are defined here because the header only forward-declares
// VideoLimitManager, and unique_ptr needs the complete type to delete it.
Video::Video() : videoLimitManager(std::make_unique<VideoLimitManager>()) {}

Video::~Video() = default;

std::shared_ptr<Video> Video::Create(const std::string& stype, const std::string& key1,
                                     const std::optional<std::vector<std::string>>& pID) {
    return GuardRun(
        GuardStyle::Game, "Video.Create", std::shared_ptr<Video>(), [&]() -> std::shared_ptr<Video> {
            if (!CheckUnitArguments(stype, key1, pID)) return nullptr;
            Factory factory = CreateInstance().Last();
            std::shared_ptr<Video> unit = factory ? factory(stype, key1, *pID) : nullptr;
            if (!unit) {
                Assertion::Check(false, "Fail - UnknownType " + stype);
                return nullptr;
            }
            // The listener and the zone are set only after the factory returns, so a derived
            // constructor can't rely on either.
            unit->admanagerCallback = std::make_shared<CallbackListener>();
            unit->zoneId = key1;
            TivraLogger::Log(std::string(TAG) + " :: " + stype + ":" + key1 + "] Video.Create Done");
            return unit;
        });
}

bool Video::IsLoaded() {
    return GuardRun(GuardStyle::Game, "Video.IsLoaded", false, [&] { return IsLoadedImpl(); });
}

// A snapshot taken at the call: the counts and the remaining time don't update afterwards. The
// status is fixed and independent of the counts. With 5 views of a limit of 5,
// IsVideoExposureLimitReached answers true while the status stays NOT_SHOWABLE.
Video::AdShowStatusResult Video::SetDefaultAdShowStatusResult() {
    AdShowStatusResult result;
    result.todayAdExposureCount = videoLimitManager->TodayVideoExposureCount();
    result.maxAdExposureCount = videoLimitManager->DailyAdViewLimit();
    result.adShowStatus = AdShowStatus::NOT_SHOWABLE;
    result.timeToNextAdReset = videoLimitManager->GetTimeRemainingUntilMidnight();
    return result;
}

Video::AdShowStatusResult Video::GetAdShowStatusResult() {
    AdShowStatusResult result = SetDefaultAdShowStatusResult();
    // Set without comparing the counts, so the caller must already know that the limit is reached.
    result.adShowStatus = AdShowStatus::DAILY_LIMIT_REACHED;
    return result;
}

// The callback is moved on to the resolver with the result and delay, so this class keeps no copy.
std::int32_t Video::RegisterClosedCallbackSafeResolver(ClosedCallback onClosed, Result result, float delay) {
    return AdManagerVideoClosedCallbackSafeResolver::SetCallback(std::move(onClosed), result, delay);
}

const char* ToString(Video::Result result) {
    switch (result) {
        case Video::Result::COMPLETE_SHOW:
            return "COMPLETE_SHOW";
        case Video::Result::USER_CANCELED:
            return "USER_CANCELED";
        case Video::Result::SHOW_FAILED:
            return "SHOW_FAILED";
        case Video::Result::NOT_POSSIBLE_TO_SHOW:
            return "NOT_POSSIBLE_TO_SHOW";
        case Video::Result::LOAD_TIMEOUT:
            return "LOAD_TIMEOUT";
        case Video::Result::DAILY_LIMIT_REACHED:
            return "DAILY_LIMIT_REACHED";
    }
    // As for interstitials, only a value cast from outside the enumeration gets here.
    return "UNKNOWN";
}

}  // namespace Ads
