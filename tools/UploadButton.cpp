/*
 * Ties a button's visibility and click to the log uploader. Awake hooks the click, Start finds the
 * uploader and registers for its state, and from then on each state callback shows or hides the
 * whole object. The token from that registration is what OnDestroy hands back.
 */
#include "tools/UploadButton.h"

#include <exception>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/tasks/Task.h"
#include "engine/ui/widgets/Button.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "tools/LogFileUploader.h"

namespace Tools {

using TivraModule::TivraLogger;

void UploadButton::RegisterTemplateType() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    engine::TemplateRegistry::RegisterComponent<UploadButton>(TypeName);
}

void UploadButton::Awake() {
    if (auto* button = gameObject()->GetComponent<engine::Button>()) {
        engine::Ref<UploadButton> self(this);
        button->onClick.Add([self] {
            if (self) self->OnClickButton();
        });
    } else {
        TivraLogger::LogError("LogFileUploadButton : no button on " + gameObject()->GetName());
    }
}

void UploadButton::Start() {
    try {
        // Found, never made: without the start-up's uploader there is no capture to send.
        LogFileUploader* uploader = engine::FindObjectOfType<LogFileUploader>();
        if (uploader == nullptr) {
            RefreshButton(false);
            return;
        }
        uploader_ = uploader;
        // The listener holds a Ref and tests it at each call, so a state change that arrives after
        // the button is gone does nothing.
        engine::Ref<UploadButton> self(this);
        // Registering answers at once with the current flag, which hides the button when off.
        token_ = uploader->RegisterUi([self](bool active) {
            if (self) self->RefreshButton(active);
        });
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
    }
}

// Unregistering waits for destruction because RefreshButton switches this very object off:
// dropping the listener at that point would leave nothing to show the button again.
void UploadButton::OnDestroy() {
    try {
        if (token_ && uploader_) uploader_->UnregisterUi(*token_);
        token_.reset();
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
    }
}

void UploadButton::OnClickButton() {
    try {
        if (uploader_) engine::Forget(uploader_->DispatchLogAsync());
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
    }
}

void UploadButton::RefreshButton(bool active) {
    TivraLogger::Log(std::string("LogFileUploadButton : Active (") + (active ? "True" : "False") + ")");
    gameObject()->SetActive(active);
}

}  // namespace Tools
