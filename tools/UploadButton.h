#pragma once
// The log-upload button: shown only while the diagnostic capture is on (it follows the
// uploader's state from the moment it is first active), and a press starts the upload without
// waiting for it; the uploader's screen lock covers the screen until the upload has ended.
// Binds its own object's button.
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"

namespace Tools {

class LogFileUploader;

class UploadButton : public engine::Behaviour {
  public:
    static constexpr const char* TypeName = "UploadButton";
    // The template type, once.
    static void RegisterTemplateType();

    void OnClickButton();
    void RefreshButton(bool active);

  protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    engine::Ref<LogFileUploader> uploader_;
    std::optional<engine::EventToken> token_;
};

}  // namespace Tools
