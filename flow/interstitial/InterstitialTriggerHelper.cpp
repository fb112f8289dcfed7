/*
 * Brings ads up in one of two modes, or leaves them off for a paying player, and can move a
 * running game from the smaller mode to the larger. Run waits for what the decision needs and
 * hands over to AfterInitCoffero. If the saved count is not yet past the level, OnStartGame is
 * subscribed to Zentra::OnNewGame, and each new game then adds one and decides again. The
 * subscription ends once the count passes the level or the player turns out to be rich. The shared
 * state is the token in CheckToken and the count in PlayerPrefs.
 */
#include "flow/interstitial/InterstitialTriggerHelper.h"

#include <fmt/format.h>

#include <exception>
#include <limits>
#include <optional>

#include "ads/AdManager.h"
#include "engine/core/Event.h"
#include "engine/core/TestResets.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/tasks/Awaitables.h"
#include "flow/quality/QualitySettingHandler.h"
#include "flow/remoteconfig/TivraRemoteConfigHelper.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "puzzle/game/Zentra.h"
#include "store/Coffero.h"

namespace Flow {
namespace {

using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TivraLogger;

// Holds the OnNewGame subscription; an empty optional means no check is registered. Both statics
// are built on first use, so the test reset is added once, before the token can be set.
std::optional<engine::EventToken>& CheckToken() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Flow::InterstitialTriggerHelper", &InterstitialTriggerHelper::ResetForTests);
    static std::optional<engine::EventToken> token;
    return token;
}

void RunAds(std::int32_t mode) {
    if (Ads::IAdManager* manager = Ads::AdManager::Instance()) manager->Run(mode);
}

void StopAds() {
    if (Ads::IAdManager* manager = Ads::AdManager::Instance()) manager->Stop();
}

}  // namespace

engine::Task<void> InterstitialTriggerHelper::Run() {
    // An exception from any step below ends the whole start-up: it is logged, the later steps are
    // skipped and AfterInitCoffero is not reached.
    try {
        while (!Store::Coffero::IsInitialized()) {
            engine::Task<void> frame = engine::NextFrame();
            co_await frame;
        }
        engine::Task<std::int32_t> remoteConfig = TivraRemoteConfigHelper::InitializeAsync();
        co_await remoteConfig;
        QualitySettingHandler::Initialize();
        // Without this wait CanTriggerInterstitial would answer false for lack of a manager, even
        // with a high count, and RunAds would silently drop the chosen mode.
        while (Ads::AdManager::Instance() == nullptr) {
            engine::Task<void> frame = engine::NextFrame();
            co_await frame;
        }
        AfterInitCoffero();
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
    }
}

std::int32_t InterstitialTriggerHelper::GetPlayCount() {
    return engine::PlayerPrefs::GetInt(PlayCountKey, 0);
}

void InterstitialTriggerHelper::AddPlayCount(std::int32_t amount) {
    GuardRun(GuardStyle::Game, "AddPlayCount", [amount] {
        const std::int32_t count = GetPlayCount();
        std::int32_t sum = 0;
        // An overflow needs both numbers to have the same sign, so the sign of amount picks the
        // limit. A wrapped sum would be negative and would put a frequent player back below the
        // trigger level.
        if (__builtin_add_overflow(count, amount, &sum))
            sum = amount > 0 ? std::numeric_limits<std::int32_t>::max()
                             : std::numeric_limits<std::int32_t>::min();
        engine::PlayerPrefs::SetInt(PlayCountKey, sum);
    });
}

bool InterstitialTriggerHelper::CanTriggerInterstitial() {
    return GuardRun(GuardStyle::Game, "CanTriggerInterstitial", false, [] {
        if (Store::Coffero::IsRich()) return false;
        if (Ads::AdManager::Instance() == nullptr) return false;
        // Strictly above: with a level of 5, a count of 5 still holds interstitials back and 6
        // lets them through.
        return GetPlayCount() > Ads::AdManager::InterstitialTriggerLevel();
    });
}

void InterstitialTriggerHelper::AfterInitCoffero() {
    GuardRun(GuardStyle::Game, "AfterInitCoffero", [] {
        // This path neither runs the manager nor registers the check, so new games are not counted
        // for a paying player.
        if (Store::Coffero::IsRich()) {
            TivraLogger::Log("InterstitialTriggerHelper::User Is Rich. Stop AdManager");
            return;
        }
        if (!CanTriggerInterstitial()) {
            TivraLogger::Log("InterstitialTriggerHelper::Stop AdManager");
            // Subscribed before the ads run, so the check is already in place if running them
            // throws.
            RegisterCheckTrigger();
            RunAds(ModeBannerAndVideo);
            return;
        }
        TivraLogger::Log("InterstitialTriggerHelper::Run AdManager");
        // The count is already past the level, so no check is registered here and the count stops
        // growing. A limited device gets the smaller mode although its count has passed.
        RunAds(QualitySettingHandler::isMyDeviceLimitInterstitial ? ModeBannerAndVideo
                                                                  : ModeBannerInterstitialAndVideo);
    });
}

void InterstitialTriggerHelper::RegisterCheckTrigger() {
    GuardRun(GuardStyle::Game, "RegisterCheckTrigger", [] {
        TivraLogger::Log("InterstitialTriggerHelper::Register Check Trigger Called");
        // A second subscription would count each game twice, and its token would overwrite the
        // first, which could then no longer be removed.
        if (CheckToken()) return;  // one check per run
        CheckToken() = Puzzle::View::Zentra::OnNewGame.Add([] { OnStartGame(); });
    });
}

void InterstitialTriggerHelper::UnregisterCheckTrigger() {
    GuardRun(GuardStyle::Game, "UnregisterCheckTrigger", [] {
        TivraLogger::Log("InterstitialTriggerHelper::UnRegister Check Trigger Called");
        if (!CheckToken()) return;
        Puzzle::View::Zentra::OnNewGame.Remove(*CheckToken());
        // Emptied after the removal, so that RegisterCheckTrigger can subscribe again.
        CheckToken().reset();
    });
}

bool InterstitialTriggerHelper::IsCheckTriggerRegistered() {
    return CheckToken().has_value();
}

void InterstitialTriggerHelper::OnStartGame() {
    GuardRun(GuardStyle::Game, "OnStartGame", [] {
        TivraLogger::Log("InterstitialTriggerHelper::On Start Game Called");
        // Counted before the check, so the game now starting is included: with a level of 5 and a
        // saved count of 5, this start makes it 6 and switches interstitials on.
        AddPlayCount(1);
        CheckInterstitialTrigger();
    });
}

void InterstitialTriggerHelper::CheckInterstitialTrigger() {
    GuardRun(GuardStyle::Game, "CheckInterstitialTrigger", [] {
        // Asked again at each new game because the player may have paid since the check was
        // registered; the ads already running are then stopped.
        if (Store::Coffero::IsRich()) {
            TivraLogger::Log("InterstitialTriggerHelper::User is rich, stop ads and trigger check");
            StopAds();
            UnregisterCheckTrigger();
            return;
        }
        if (CanTriggerInterstitial()) {
            TivraLogger::Log(
                "InterstitialTriggerHelper::User is Over Trigger Level. Run ads and stop trigger check");
            // On a limited device the running ads are left as they are, but the check is still
            // removed, since a higher count would change nothing.
            if (!QualitySettingHandler::isMyDeviceLimitInterstitial) {
                // A running manager refuses a second run, so it is stopped first.
                StopAds();
                RunAds(ModeBannerInterstitialAndVideo);
            }
            UnregisterCheckTrigger();
            return;
        }
        TivraLogger::Log(fmt::format("InterstitialTriggerHelper::Not Triggered ({})", GetPlayCount()));
    });
}

void InterstitialTriggerHelper::ResetForTests() {
    if (CheckToken()) Puzzle::View::Zentra::OnNewGame.Remove(*CheckToken());
    CheckToken().reset();
}

}  // namespace Flow
