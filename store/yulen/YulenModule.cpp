/*
 * Connects the inbox client to YulenHelper and runs the packaged receive flow. Install hands over
 * three functions that load, claim and name the account, each of which first asks whether the
 * account is ready. The popup flow then works through YulenHelper: it waits for the account, loads
 * the items, waits for the platform, shows the alert, claims, and only after an accepted claim
 * adds the items and saves the wallet. Each step that fails ends the flow with its own result, and
 * the screen lock spans all of them.
 */
#include "store/yulen/YulenModule.h"

#include <memory>

#include "backend/VarnokHelper.h"
#include "engine/core/Startup.h"
#include "engine/tasks/Awaitables.h"
#include "engine/tasks/TaskCompletionSource.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/tasks/AwaitableGuard.h"
#include "navigation/core/ScreenLock.h"
#include "platform/core/Platform.h"
#include "store/Wallet.h"
#include "store/yulen/YulenBackend.h"

namespace Store::Yulen {

using TivraModule::GuardStyle;
using TivraModule::TivraLogger;
using Items = YulenHelper::Items;

namespace {

// None means the load failed or the answer had no item list; an empty list is passed on as such,
// and the popup flow tells the two apart. An answer without a result field is not a failure here.
engine::Task<std::optional<Items>> Load() {
    if (!::Backend::VarnokHelper::IsReady()) co_return std::nullopt;
    engine::Task<std::optional<LoadItemsResult>> request = Backend::LoadItems(::Backend::VarnokHelper::AccessToken());
    std::optional<LoadItemsResult> answer = co_await request;
    if (!answer || answer->result == std::optional<std::string>("failure")) co_return std::nullopt;
    co_return answer->items;
}

// The ids are taken by value because the caller's vector may be gone before the request ends. The
// single-item request is used only for exactly one id: single with two ids, or with an empty list,
// goes to the multiple-items request.
engine::Task<ClaimAnswer> Claim(std::vector<std::string> ids, bool single) {
    // Nothing is sent for an account that is not ready: the server took nothing.
    if (!::Backend::VarnokHelper::IsReady()) co_return ClaimAnswer::Refused;
    // One variable serves both branches because ReceiveMultipleItemsResult is an alias of
    // ReceiveItemsResult.
    std::optional<ReceiveItemsResult> answer;
    if (single && ids.size() == 1) {
        engine::Task<std::optional<ReceiveItemsResult>> request =
            Backend::ReceiveItems(::Backend::VarnokHelper::AccessToken(), ReceiveItemsParam{ids.front()});
        answer = co_await request;
    } else {
        engine::Task<std::optional<ReceiveMultipleItemsResult>> request = Backend::ReceiveMultipleItems(
            ::Backend::VarnokHelper::AccessToken(), ReceiveMultipleItemsParam{ids});
        answer = co_await request;
    }
    if (Backend::Accepted(answer)) co_return ClaimAnswer::Accepted;
    // Only an explicit "failure" says the server kept the entries; anything else is unknown.
    if (answer && answer->result == std::optional<std::string>("failure")) co_return ClaimAnswer::Refused;
    co_return ClaimAnswer::NoAnswer;
}

std::optional<std::string> Account() {
    if (!::Backend::VarnokHelper::IsReady()) return std::nullopt;
    return ::Backend::VarnokHelper::UserId();
}

// Unlocks on every way out, when the flow took the lock.
struct LockScope {
    // Stays false when someone else already held the lock, so that holder's lock is not released
    // here.
    bool locked = false;
    ~LockScope() {
        if (locked) Navlor::ScreenLock::Unlock();
    }
};

}  // namespace

void YulenModule::Install() {
    YulenHelper::SetLoadPort([] { return Load(); });
    YulenHelper::SetClaimPort([](const std::vector<std::string>& ids, bool single) { return Claim(ids, single); });
    YulenHelper::SetAccountPort([] { return Account(); });
}

void YulenModule::RegisterStartupHooks() {
    engine::Startup::Register(engine::LoadPhase::AfterAssembliesLoaded, "YulenModule.Install", [] {
        YulenConfig::AfterAssembliesLoaded();
        Install();
    });
}

engine::Task<bool> YulenModule::WaitUntilPlatformInit() {
    TivraLogger::Log("Yulen :: WaitUntilPlatformInit");
    // The check comes before each wait, so a platform that is already up costs no delay. The
    // checks fall at about 0, 1, ... 14 seconds; after the fifteenth wait the answer is false
    // without another check.
    for (std::int32_t waited = 0; waited < TimeOutForPlatformInit; ++waited) {
        if (TivraPlatform::Platform::IsInitialized()) {
            TivraLogger::Log("Yulen :: WaitUntilPlatformInit : wait complete");
            co_return true;
        }
        TivraLogger::Log("Yulen :: WaitUntilPlatformInit : wait ..");
        co_await engine::Delay(1.0);
    }
    TivraLogger::Log("--------------------- Yulen :: WaitUntilPlatformInit : timeout !!");
    co_return false;
}

engine::Task<DefaultReceiveItemsResult> YulenModule::ShowDefaultReceiveItemsPopup() {
    LockScope lock;
    if (!Navlor::ScreenLock::IsLock()) {
        Navlor::ScreenLock::Lock(true, "Loading...", false);
        lock.locked = true;
    }
    engine::Task<DefaultReceiveItemsResult> flow = TivraModule::GuardAsync(
        GuardStyle::Game, "YulenHelper.ShowDefaultReceiveItemsPopup", DefaultReceiveItemsResult::ReceiveItemFail,
        []() -> engine::Task<DefaultReceiveItemsResult> {
            engine::Task<bool> waitReady = ::Backend::VarnokHelper::WaitReady();
            const bool ready = co_await waitReady;
            if (!ready) co_return DefaultReceiveItemsResult::LoadItemFail;
            engine::Task<std::optional<Items>> load = YulenHelper::LoadItems();
            std::optional<Items> items = co_await load;
            // Missing items are a load failure, an empty list is an ordinary empty inbox. Both end
            // the flow before the platform wait, so neither costs up to 15 seconds more.
            if (!items) co_return DefaultReceiveItemsResult::LoadItemFail;
            if (items->empty()) co_return DefaultReceiveItemsResult::Empty;
            const std::string title = YulenHelper::GetTitle(*items).value_or(YulenHelper::GetDefaultTitle());
            const std::string text = YulenHelper::GetDescription(*items).value_or("");
            engine::Task<bool> platform = WaitUntilPlatformInit();
            const bool initialized = co_await platform;
            if (!initialized) co_return DefaultReceiveItemsResult::PlatformInitFail;

            // Shared between this coroutine and the alert's callback, so the source stays alive
            // for whichever of them finishes last.
            auto answered = std::make_shared<engine::TaskCompletionSource<bool>>();
            const std::int32_t shown = TivraPlatform::Platform::SystemAlert(
                title, text, "OK", "", [answered](bool pressed) { answered->TrySetResult(pressed); });
            // A refused alert never calls back: answered as a dismissal.
            if (shown != TivraModule::TivraConstants::Success) answered->TrySetResult(false);
            engine::Task<bool> answer = answered->Task();
            const bool pressed = co_await answer;
            if (!pressed) co_return DefaultReceiveItemsResult::UserCancelled;
            // The claim has to succeed before anything is granted: granting first would leave the
            // player with items the server still holds and could hand out again.
            engine::Task<bool> claim = YulenHelper::ReceiveMultipleItems(*items);
            const bool claimed = co_await claim;
            if (!claimed) co_return DefaultReceiveItemsResult::ReceiveItemFail;
            for (const ItemInfo& item : *items) item.Gain();
            // Saved once after the loop, so the whole gift is handed to a single save instead of
            // one for each item.
            Wallet::Save(false);
            co_return DefaultReceiveItemsResult::Success;
        });
    // Awaited here rather than returned as a task, so that lock lives in this coroutine and is
    // released only after the flow has ended.
    const DefaultReceiveItemsResult result = co_await flow;
    co_return result;
}

}  // namespace Store::Yulen
