#pragma once
// "PushNotiPopup": one server message with its gift. Opening it shows the message, the
// gift's icon and amount line, and marks the message used (which grants the gift); OK,
// close and the back key close it.
#include <any>
#include <string>
#include <string_view>

#include "backend/ControlCenter.h"
#include "engine/core/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "navigation/core/PopupHandler.h"

namespace Screens {

class PushNotiPopupHandler : public Navlor::PopupHandler {
  public:
    static constexpr const char* Name = "PushNotiPopup";

    engine::Ref<engine::Text> desc;
    engine::Ref<engine::Text> amount;
    engine::Ref<engine::Image> icon;

    // The parameter is a Backend::ControlCenter::Msg; anything else fails under the guard
    // and nothing is used.
    void OnWillEnter(const std::any& param) override;
    void OnEscape() override;
    void OnClickOK();
    void OnClickClose();

    // The server's text as the player reads it: percent escapes decoded ("%41" is "A"); a
    // malformed escape stays as written; invalid UTF-8 becomes U+FFFD.
    static std::string DecodeDescription(std::string_view escaped);

    // "desc", "amount", "icon": references.
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Awake() override;
};

}  // namespace Screens
