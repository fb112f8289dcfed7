#pragma once
// "SharedNoticePopup": the notice before sharing. OK answers nothing; the back key leaves
// it open (the base hook does nothing).
#include "navigation/core/PopupHandler.h"

namespace Screens {

class SharedNoticePopupHandler : public Navlor::PopupHandler {
  public:
    static constexpr const char* Name = "SharedNoticePopup";

    void OnClickOK();

  protected:
    void Awake() override;
};

}  // namespace Screens
