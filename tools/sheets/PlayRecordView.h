#pragma once
// The cheat pad's "PlayRecord" tab: the tab-name field (the product name without blanks and
// today's date) and the start and stop buttons of PlayRecordManager. The field is editable
// only while no record runs.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class InputField;
}

namespace TivraModule::GoogleSpreadSheet {

class PlayRecordView : public engine::Behaviour {
  public:
    static constexpr const char* TemplateName = "PlayRecordView";
    static constexpr const char* StartPath = "StartButton";
    static constexpr const char* StopPath = "StopButton";
    // The template type, once.
    static void RegisterTemplateType();
    // "AB:2026-12-18" for the product "A B" on that local day.
    static std::string DefaultSheetName();

    void OnClickStartRecord();
    void OnClickStopRecord();

    engine::Ref<engine::InputField> sheetName;

    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Awake() override;
    void OnEnable() override;

  private:
    void UpdateUI();
};

}  // namespace TivraModule::GoogleSpreadSheet
