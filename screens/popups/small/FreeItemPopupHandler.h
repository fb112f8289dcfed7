#pragma once
// "FreeItemPopup": the free booster a new player gets after an early game. Claim pays 100
// coins, saves the wallet, logs the gain and closes. The back key does nothing.
#include "navigation/core/PopupHandler.h"

namespace Screens {

class FreeItemPopupHandler : public Navlor::PopupHandler {
  public:
    static constexpr const char* Name = "FreeItemPopup";
    static constexpr int Coins = 100;
    static constexpr const char* GainReason = "UX_freeBooster";

    void OnClickClaim();

  protected:
    void Awake() override;
};

}  // namespace Screens
