#pragma once
// "EscapeAlertPopup": asks whether to leave. Quit answers false (after the free-continue
// log hook); stay, close and the back key answer true.
#include "navigation/core/PopupHandler.h"

namespace Screens {

class EscapeAlertPopupHandler : public Navlor::PopupHandler {
  public:
    static constexpr const char* Name = "EscapeAlertPopup";

    void OnEscape() override;
    void OnClickStay();
    void OnClickClose();
    void OnClickQuit();

  protected:
    void Awake() override;
};

}  // namespace Screens
