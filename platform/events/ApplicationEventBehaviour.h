#pragma once
// The component on the persistent helper object: receives the engine's focus, pause, quit
// and GUI calls and hands them to ApplicationEventHelper's listeners.
#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace TivraPlatform {

class ApplicationEventBehaviour final : public engine::Behaviour {
  protected:
    void Awake() override;
    void OnDestroy() override;
    void OnGUI() override;

  private:
    engine::EventToken focusToken_ = 0;
    engine::EventToken pauseToken_ = 0;
    engine::EventToken quitToken_ = 0;
};

}  // namespace TivraPlatform
