#pragma once
// A flying coin, pooled under "PopCoin": every take-out returns it to the pool 1.1 s of
// game time later, whatever its holder does with it meanwhile.
#include "engine/tasks/Routine.h"
#include "presentation/pool/Recycler.h"

namespace Screens {

class PopCoin : public TivraModule::Recycler {
  public:
    static constexpr double LifeSeconds = 1.1;

    PopCoin();
    // Shown, then Run.
    void Reset() override;
    void Run();

  private:
    engine::RoutineHandle routine_;
};

}  // namespace Screens
