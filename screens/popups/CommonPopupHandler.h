#pragma once
// "CommonPopup": a title, a description and one labelled button from a CommonPopupTexts
// parameter. The button answers true; the close button and the back key answer false.
#include <any>
#include <string>

#include "engine/core/Object.h"
#include "engine/ui/Text.h"
#include "navigation/core/PopupHandler.h"
#include "screens/CommonPopupTexts.h"

namespace Screens {

class CommonPopupHandler : public Navlor::PopupHandler {
  public:
    using CommonPopupTexts = Screens::CommonPopupTexts;
    static constexpr const char* Name = "CommonPopup";

    engine::Ref<engine::Text> title;
    engine::Ref<engine::Text> description;
    engine::Ref<engine::Text> button;

    // Sets the three labels from the parameter; any other parameter fails under the guard
    // and the template's own texts stay.
    void OnWillEnter(const std::any& param) override;
    void OnEscape() override;
    void OnClickOK();
    void OnClickClose();

    // "title", "description", "button": references to the labels.
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Awake() override;
};

// Plays the press sound, then closes the popup of that name with the answer.
void ClosePopupWith(const std::string& popupName, std::any result);

}  // namespace Screens
