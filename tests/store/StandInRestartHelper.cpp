// Buys "coins" from the purchasing stand-in in the data folder the environment names, answers
// the delivery pending, confirms it when asked ("confirm"), prints "ready <transaction>" and
// waits to be killed.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/MainThread.h"
#include "sdk/iap/Purchasing.h"
#include "sdk/iap/StandInStore.h"

namespace {
// Keeps just what main polls: controller stays null until the store is ready and delivered stays
// empty until a purchase arrives. Both failure callbacks are left empty, so a failure reaches main
// as a RunUntil that runs out.
struct Listener final : Purchasing::IStoreListener {
    Purchasing::IStoreController* controller = nullptr;
    std::string delivered;
    void OnInitializeFailed(Purchasing::InitializationFailureReason) override {}
    void OnInitializeFailed(Purchasing::InitializationFailureReason, const std::string&) override {}
    Purchasing::PurchaseProcessingResult ProcessPurchase(const Purchasing::PurchaseEventArgs& args) override {
        delivered = args.purchasedProduct->transactionID;
        // Pending leaves the purchase open, so main's mode alone decides whether it is confirmed.
        return Purchasing::PurchaseProcessingResult::Pending;
    }
    void OnPurchaseFailed(Purchasing::Product*, Purchasing::PurchaseFailureReason) override {}
    void OnInitialized(Purchasing::IStoreController* c, Purchasing::IExtensionProvider*) override {
        controller = c;
    }
};

// Runs at most 600 frames of 1/60 s, ten seconds of game time, and sleeps a millisecond after
// each. The condition is tested before every frame and once more after the last.
bool RunUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 600; ++i) {
        if (done()) return true;
        engine::FrameLoop::RunFrame(1.0 / 60.0);
        usleep(1000);
    }
    return done();
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: iap_standin_helper pending|confirm\n");
        return 2;
    }
    const std::string mode = argv[1];
    engine::MainThread::Capture();
    engine::Application::SetPlaying(true);
    auto& settings = Purchasing::StandInStore::Settings();
    settings.initDelay = settings.purchaseDelay = 0;
    settings.purchaseOutcome = "success";
    auto listener = std::make_shared<Listener>();
    Purchasing::ConfigurationBuilder builder =
        Purchasing::ConfigurationBuilder::Instance(Purchasing::StandardPurchasingModule::Instance());
    builder.AddProduct("coins", Purchasing::ProductType::Consumable, {{"", "p.coins"}});
    Purchasing::Store::Initialize(listener, builder);
    if (!RunUntil([&] { return listener->controller != nullptr; })) return 1;
    Purchasing::Product* coins = listener->controller->products().WithID("coins");
    listener->controller->InitiatePurchase(coins);
    if (!RunUntil([&] { return !listener->delivered.empty(); })) return 1;
    // Confirming comes before the ready line, because the parent may kill this process as soon as
    // it reads that line.
    if (mode == "confirm") listener->controller->ConfirmPendingPurchase(coins);
    std::printf("ready %s\n", listener->delivered.c_str());
    // Output to a pipe is buffered, so without the flush the line would never leave the killed
    // process.
    std::fflush(stdout);
    // pause returns after a handled signal, hence the loop.
    for (;;) pause();
}
