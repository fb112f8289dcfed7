/*
 * Ties the store into start-up and saves the wallet on pause and quit. Install registers Start as
 * the starter; Start makes the context live, builds and loads the wallet, adds the event listener
 * and then launches InitCoffero without waiting for it. From there the network wait, store
 * initialisation, price update and Google restore run one after another in a coroutine. The
 * listener is the one piece of state held here, and it saves through SaveWallet, which does
 * nothing without a valid wallet.
 */
#include "store/connection/StoreContext.h"

#include <memory>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/Object.h"
#include "engine/core/Startup.h"
#include "engine/core/TestResets.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/tasks/Awaitables.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/config/ApplicationUtil.h"
#include "platform/events/ApplicationEventHelper.h"
#include "platform/events/ApplicationEventListeners.h"
#include "store/Coffero.h"
#include "store/Wallet.h"
#include "store/connection/IAPHelper.h"
#include "store/wallet/WalletInstance.h"

namespace Store {

using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

namespace {

// Pause and quit save the wallet; resume and focus do nothing.
class StoreContextListener final : public engine::Object, public TivraPlatform::IApplicationEventListener {
  public:
    std::int32_t callbackOrder() override { return 0; }
    std::int32_t OnApplicationFocus(bool) override { return TivraConstants::Success; }
    std::int32_t OnApplicationPause(bool pause) override {
        // A mobile system can end a paused app without a quit event, so the save cannot be left to
        // OnApplicationQuit alone.
        if (pause) StoreContext::SaveWallet();
        return TivraConstants::Success;
    }
    std::int32_t OnApplicationQuit() override { return StoreContext::SaveWallet(); }
};

std::shared_ptr<StoreContextListener>& Listener() {
    // A function-local static runs its initialiser once, so the reset hook is added on the first
    // use and not again.
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Store::StoreContext", &StoreContext::ResetForTests);
    static std::shared_ptr<StoreContextListener> listener;
    return listener;
}

}  // namespace

void StoreContext::Install() {
    CofferoInstance::SetStarter([](CofferoInstance& context) { return Start(context); });
    Coffero::SetConnection(std::make_shared<CofferoConnection>());
    if (!CofferoScriptable::HasLoader()) CofferoScriptable::SetLoader(CofferoScriptable::PackagedLoader());
    engine::Startup::Register(engine::LoadPhase::BeforeSceneLoad, "IAPHelper.InitIsRich",
                              [] { IAPHelper::InitIsRich(); });
}

std::int32_t StoreContext::Start(CofferoInstance& context) {
    TivraLogger::Log("tivraplatform.store :: CofferoContext >>>");
    context.LoadScriptable();
    context.MakeLive();
    if (!context.HasCatalogue()) {
        // The wallet needs the catalogue: no wallet, no listener, no connection.
        TivraLogger::LogError(
            "CofferoInstance.Initialize: no catalogue, so no wallet and no store connection");
        return TivraConstants::Fail;
    }
    auto wallet = std::make_shared<WalletInstance>(context);
    Wallet::SetPort(wallet);
    wallet->Load();
    // Listener() owns the object, while the event helper is given a plain pointer to it. A later
    // Start reuses the same object, so a pointer handed out earlier keeps its target.
    if (!Listener()) Listener() = std::make_shared<StoreContextListener>();
    TivraPlatform::ApplicationEventHelper::AddListener(Listener().get());
    TivraLogger::Log("tivraplatform.store :: CofferoContext <<<");
    // Success from Start says nothing about the connection: a Fail from InitCoffero is not seen
    // here.
    engine::Forget(InitCoffero());
    return TivraConstants::Success;
}

engine::Task<std::int32_t> StoreContext::InitCoffero() {
    co_await engine::NextFrame();
    TivraLogger::Log("tivraplatform.store :: TivraPlatform.Store.CofferoInstance InitCoffero Start");
    // There is no limit on attempts: while the device is offline the coroutine stays in this loop
    // and the store is not initialised.
    while (engine::ApplicationInfo::internetReachability() == engine::NetworkReachability::NotReachable)
        co_await engine::Delay(1.0);
    engine::Task<InitializationOutput> init = Coffero::Initialize();
    const InitializationOutput output = co_await init;
    if (!output.ok) co_return TivraConstants::Fail;
    // The one flush of the display prices the catalogue wrote unflushed.
    if (Coffero::UpdateServerPrices()) engine::PlayerPrefs::Save();
    if (TivraPlatform::ApplicationUtil::IsRuntimeGoogleStore()) {
        // The restore is waited for but its output is not read, so the Success below means that
        // the store was initialised, not that purchases were restored.
        engine::Task<RestoreOutput> restore = Coffero::Restore();
        co_await restore;
    }
    TivraLogger::Log("tivraplatform.store :: TivraPlatform.Store.CofferoInstance InitCoffero End");
    co_return TivraConstants::Success;
}

std::int32_t StoreContext::SaveWallet() {
    if (Wallet::IsValid()) Wallet::Save(false);
    return TivraConstants::Success;
}

// True from the first Start that gets past the catalogue check until ResetForTests, whatever
// became of the connection.
bool StoreContext::ListenerRegistered() {
    return Listener() != nullptr;
}

void StoreContext::ResetForTests() {
    // The listener is removed before the pointer is released, because the helper was given its
    // plain address and the reset can destroy the object.
    if (Listener()) TivraPlatform::ApplicationEventHelper::RemoveListener(Listener().get());
    Listener().reset();
}

}  // namespace Store
