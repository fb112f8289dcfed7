/*
 * Starts a timer at each Reset that hands the coin back to the pool.
 */
#include "presentation/effects/PopCoin.h"

#include "engine/core/GameObject.h"
#include "engine/tasks/RoutineGenerator.h"
#include "presentation/effects/EffectsModule.h"
#include "presentation/pool/Pool.h"

namespace Screens {

namespace {

engine::RoutineGenerator ReturnLater(engine::Ref<PopCoin> coin) {
    co_yield engine::WaitSeconds{PopCoin::LifeSeconds};
    // The holder may have returned or destroyed the coin already; only one still taken out is
    // given back.
    if (coin && TivraModule::Pool::IsOccupied(coin->gameObject()))
        TivraModule::Pool::Abandon(coin->gameObject());
}

}  // namespace

PopCoin::PopCoin() {
    EffectsModule::RegisterTypes();
}

void PopCoin::Reset() {
    Recycler::Reset();
    Run();
}

void PopCoin::Run() {
    // An old timer would cut a reused coin's life short.
    engine::StopRoutine(routine_);
    routine_ =
        engine::StartRoutine(engine::Ref<engine::Object>(this), ReturnLater(engine::Ref<PopCoin>(this)));
}

}  // namespace Screens
