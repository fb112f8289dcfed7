#pragma once
// The cheat pad's "Solver" tab: a tester sets the level list and the run's options, then starts
// and stops SolverManager's run. SheetNameHandler composes the run's sheet name from the date,
// the job number, a label and the operator. The fields keep their values under their keys.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"

namespace engine {
class Button;
class InputField;
class Slider;
class Text;
}  // namespace engine

namespace Tools {
class CheatPadElement;
class CheatPadInputField;
class CheatPadSliderField;
class CheatPadToggle;
}  // namespace Tools

namespace Tools::Solver {

class SheetNameHandler : public engine::Behaviour {
  public:
    engine::Ref<engine::Text> sheetName;
    engine::Ref<engine::InputField> date;
    engine::Ref<engine::InputField> jobNumber;
    engine::Ref<CheatPadInputField> customLabel;
    engine::Ref<CheatPadInputField> operatorName;

    // The label's text.
    std::string GetSheetName() const;
    void OnEndEdit();
    // Stores the job-number input as the job number when it is a whole number, then recomposes.
    void OnEndEditJobNumber();

    // "sheetName", "date", "jobNumber", "customLabel", "operatorName" as references.
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

  private:
    void Recompose();
    std::vector<std::pair<engine::Ref<engine::InputField>, engine::EventToken>> subscriptions_;
};

class SolverView : public engine::Behaviour {
  public:
    static constexpr const char* TemplateName = "SolverView";
    static constexpr const char* JobNumberKey = "SolverJobNumber";
    static void RegisterTemplateTypes();

    // The preference "SolverJobNumber", 1 when unset.
    static std::int32_t JobNumber();
    static void SetJobNumber(std::int32_t value);

    engine::Ref<SheetNameHandler> sheetNameHandler;
    engine::Ref<CheatPadInputField> customLabel;
    engine::Ref<CheatPadInputField> operatorName;
    engine::Ref<CheatPadInputField> levels;
    engine::Ref<CheatPadToggle> randomMode;
    engine::Ref<CheatPadSliderField> randomModeCount;
    engine::Ref<CheatPadToggle> advanceAfterWinning;
    engine::Ref<CheatPadInputField> playCountText;
    engine::Ref<CheatPadSliderField> allowedMoveMultiplier;
    engine::Ref<engine::Button> solveButton;
    engine::Ref<engine::Button> stopButton;
    engine::Ref<engine::Slider> timeScale;
    const std::vector<engine::Ref<CheatPadElement>>& elements() const { return elements_; }

    void OnClickSolve();
    void OnClickStop();
    void OnChangedTimeScale(float scale);
    // Elements and the start button usable exactly while no run is active, stop while one is.
    void Refresh();

    // The fields above as references (timeScale: the time-scale slider).
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

  private:
    std::vector<engine::Ref<CheatPadElement>> elements_;
    std::vector<std::pair<engine::Ref<engine::InputField>, engine::EventToken>> inputs_;
    engine::EventToken timeScaleToken_ = 0;
};

}  // namespace Tools::Solver
