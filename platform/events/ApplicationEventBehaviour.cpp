/*
 * Subscribes to the engine's focus, pause and quit events in Awake, forwards them and the GUI call
 * to ApplicationEventHelper's static deliveries, and unsubscribes on destroy with the tokens kept
 * from Awake.
 */
#include "platform/events/ApplicationEventBehaviour.h"

#include <string>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/events/ApplicationEventHelper.h"

namespace TivraPlatform {

void ApplicationEventBehaviour::Awake() {
    int id = gameObject() != nullptr ? gameObject()->GetInstanceID() : 0;
    TivraModule::TivraLogger::Log("ApplicationEventBehaviour.Awake: " + std::to_string(id));
    // The handlers hold this Ref and test it before delivering, so a call that arrives once the
    // component is gone does nothing.
    engine::Ref<ApplicationEventBehaviour> self(this);
    focusToken_ = engine::Application::focusChanged().Add([self](bool focus) {
        if (self) ApplicationEventHelper::DeliverFocus(focus);
    });
    pauseToken_ = engine::Application::pauseChanged().Add([self](bool pause) {
        if (self) ApplicationEventHelper::DeliverPause(pause);
    });
    quitToken_ = engine::Application::quitting().Add([self] {
        if (self) ApplicationEventHelper::DeliverQuit();
    });
}

void ApplicationEventBehaviour::OnDestroy() {
    // Without the removal the application-wide events would keep these handlers after the
    // component is gone.
    engine::Application::focusChanged().Remove(focusToken_);
    engine::Application::pauseChanged().Remove(pauseToken_);
    engine::Application::quitting().Remove(quitToken_);
}

void ApplicationEventBehaviour::OnGUI() {
    ApplicationEventHelper::DeliverGui();
}

}  // namespace TivraPlatform
