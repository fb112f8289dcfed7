// The gift-inbox step: once the account start-up has ended and the platform is up, the
// server's notices are shown one by one and its gifts together in one alert, claimed on the
// server and only then paid into the wallet.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backend/VarnokHelper.h"
#include "engine/core/Startup.h"
#include "engine/tasks/Awaitables.h"
#include "engine/tasks/TaskCompletionSource.h"
#include "flow/facades/Director.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/tasks/AwaitableGuard.h"
#include "navigation/core/ScreenLock.h"
#include "platform/core/Platform.h"
#include "store/Wallet.h"
#include "store/YulenHelper.h"

namespace Flow {

using Store::DefaultReceiveItemsResult;
using Store::ItemInfo;
using Store::YulenHelper;
using TivraModule::GuardStyle;

namespace {

struct Subscription {
    bool added = false;
    engine::EventToken token = 0;
};

Subscription& CompleteInitSubscription() {
    static Subscription subscription;
    return subscription;
}

// A one-button alert; true for its button. The callback holds the only completion, so an
// alert that drops it unanswered cancels the wait instead of holding it forever.
engine::Task<bool> AskAlert(const std::string& title, const std::string& text) {
    engine::TaskCompletionSource<bool> source;
    engine::Task<bool> answer = source.Task();
    TivraPlatform::Platform::SystemAlert(title, text, "OK", "", [source = std::move(source)](bool positive) {
        source.TrySetResult(positive);
    });
    const bool positive = co_await answer;
    co_return positive;
}

}  // namespace

void Director::SetVarnokCallback() {
    TivraModule::GuardRun(GuardStyle::Game, "Director.SetVarnokCallback", [] {
        TivraModule::Debugger::SetCurrentLogLevel(TivraModule::LogLevel::Verbose);
        auto& completed = Backend::VarnokHelper::OnCompleteInit();
        Subscription& subscription = CompleteInitSubscription();
        if (subscription.added) completed.Remove(subscription.token);
        subscription.token = completed.Add([](Backend::LoginResult result, Backend::LoginBridge::TYPE type) {
            engine::Forget(OnCompleteInitVarnok(result, type));
        });
        subscription.added = true;
    });
}

void Director::RegisterStartupHooks() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    engine::Startup::Register(engine::LoadPhase::AfterAssembliesLoaded, "Director.SetVarnokCallback",
                              [] { SetVarnokCallback(); });
}

engine::Task<void> Director::OnCompleteInitVarnok(Backend::LoginResult, Backend::LoginBridge::TYPE) {
    return TivraModule::GuardAsync(
        GuardStyle::Game, "Director.OnCompleteInitVarnok", []() -> engine::Task<void> {
            // The account start-up may end before the platform's: no alert before the platform is up.
            while (!TivraPlatform::Platform::IsInitialized()) co_await engine::NextFrame();
            engine::Task<DefaultReceiveItemsResult> step = ShowCustomReceiveItemsPopup();
            co_await step;
        });
}

engine::Task<DefaultReceiveItemsResult> Director::ShowCustomReceiveItemsPopup() {
    // A failure part-way is reported as a failed claim: whatever was shown, nothing was paid.
    return TivraModule::GuardAsync(
        GuardStyle::Game, "Director.ShowCustomReceiveItemsPopup", DefaultReceiveItemsResult::ReceiveItemFail,
        []() -> engine::Task<DefaultReceiveItemsResult> {
            // Held for the whole step; its end releases it on every way out, a failure included.
            Navlor::ScreenLock lock;
            engine::Task<bool> waitReady = Backend::VarnokHelper::WaitReady();
            const bool ready = co_await waitReady;
            if (!ready) co_return DefaultReceiveItemsResult::LoadItemFail;

            engine::Task<std::optional<YulenHelper::Items>> load = YulenHelper::LoadItems();
            std::optional<YulenHelper::Items> items = co_await load;
            if (!items) co_return DefaultReceiveItemsResult::LoadItemFail;
            if (items->empty()) co_return DefaultReceiveItemsResult::Empty;

            YulenHelper::Items notices;
            YulenHelper::Items rewards;
            for (ItemInfo& item : *items)
                (item.itemId == GiftNoticeItemId ? notices : rewards).push_back(std::move(item));

            for (const ItemInfo& notice : notices) {
                const std::string title =
                    notice.inGameNotiTitle.empty() ? YulenHelper::GetDefaultTitle() : notice.inGameNotiTitle;
                engine::Task<bool> alert = AskAlert(title, notice.inGameNotiMsg);
                const bool pressed = co_await alert;
                // Unanswered, the notice stays in the inbox for the next run.
                if (!pressed) continue;
                engine::Task<bool> claim = YulenHelper::ReceiveMultipleItems(YulenHelper::Items{notice});
                co_await claim;
            }

            if (rewards.empty()) co_return DefaultReceiveItemsResult::Success;
            const std::string title = YulenHelper::GetTitle(rewards).value_or(YulenHelper::GetDefaultTitle());
            std::string text;
            for (const ItemInfo& reward : rewards) {
                if (reward.inGameNotiMsg.empty()) continue;
                text = reward.inGameNotiMsg + "\n";
                break;
            }
            text += YulenHelper::GetDefaultDescription(rewards);
            engine::Task<bool> alert = AskAlert(title, text);
            const bool pressed = co_await alert;
            if (!pressed) co_return DefaultReceiveItemsResult::UserCancelled;
            engine::Task<bool> claim = YulenHelper::ReceiveMultipleItems(rewards);
            const bool claimed = co_await claim;
            // Paid only once the server has taken the claim, so a failed claim pays nothing.
            if (!claimed) co_return DefaultReceiveItemsResult::ReceiveItemFail;
            for (const ItemInfo& reward : rewards) reward.Gain();
            Store::Wallet::Save(false);
            co_return DefaultReceiveItemsResult::Success;
        });
}

}  // namespace Flow
