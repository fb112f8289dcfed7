#pragma once
// The desktop's alert as an in-game dialog drawn with the engine's UI in the game's look: an
// overlay canvas above everything, a dimming curtain that traps input, a panel with the
// title, the message, the link texts (each opens its page through ApplicationInfo::OpenURL)
// and one or two buttons. A button answers, the back key answers Cancel, and the dialog is
// destroyed. Main thread only.
#include <functional>
#include <string>

#include "engine/core/Object.h"
#include "platform/native/DesktopAlertPresenter.h"

namespace engine {
class GameObject;
}

namespace TivraPlatform {

class DesktopAlertDialog final : public IDesktopAlertPresenter {
  public:
    // Node names under the dialog's root, for tests and the headless driver.
    static constexpr const char* RootName = "DesktopAlert";
    static constexpr int SortingOrder = 32000;

    void Present(const Alert& alert, std::function<void(Reply)> answer) override;
};

}  // namespace TivraPlatform
