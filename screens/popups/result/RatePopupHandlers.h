#pragma once
// "RatePopup" asks for a rating after a game: rate opens the store's review page and answers
// true; close and the back key answer false, which brings the feedback offer.
// "SendFeedbackPopup" offers customer support to a player who declined: OK opens support
// with the paying-user flag and the device memory attached; close and the back key only close.
#include "navigation/core/PopupHandler.h"

namespace Screens {

class RatePopupHandler : public Navlor::PopupHandler {
  public:
    static constexpr const char* Name = "RatePopup";

    void OnClickRate();
    void OnClickClose();
    void OnEscape() override;

  protected:
    void Awake() override;
};

class SendFeedbackPopupHandler : public Navlor::PopupHandler {
  public:
    static constexpr const char* Name = "SendFeedbackPopup";

    void OnClickOk();
    void OnClickClose();
    void OnEscape() override;

  protected:
    void Awake() override;
};

}  // namespace Screens
