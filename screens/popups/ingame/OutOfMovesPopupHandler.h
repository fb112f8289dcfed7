#pragma once
// "OutOfMovesPopup": the notice that no block fits; closes itself after 2 s of game time,
// or at once on its button or the back key. No result.
#include <any>

#include "engine/core/Object.h"
#include "engine/tasks/Routine.h"
#include "engine/tasks/RoutineGenerator.h"
#include "navigation/core/PopupHandler.h"

namespace Screens {

class OutOfMovesPopupHandler : public Navlor::PopupHandler {
  public:
    static constexpr const char* Name = "OutOfMovesPopup";
    static constexpr double AutoCloseSeconds = 2.0;

    // Hosted on this popup and stopped whenever it closes, so an old timer never closes
    // a later popup.
    engine::RoutineHandle autoCloseRoutine;

    void OnWillEnter(const std::any& param) override;
    void OnWillLeave() override;
    engine::RoutineGenerator coClosePopup();
    void OnClickClose();
    void OnEscape() override;

  protected:
    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    void StopAutoClose();
};

}  // namespace Screens
