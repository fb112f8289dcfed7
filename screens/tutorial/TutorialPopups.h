#pragma once
// The popups that host the scripted tutorials over whatever page is open:
// "TutorialPopup" (the classic tutorial's board and controller), "BombTutorialPopup" (the
// bomb tutorial's, with a tap-to-close layer once it is solved) and "TutorialClearPopup"
// (the crown, the confetti and, the first time, the reward; closing it closes the classic
// tutorial too). Each has a full-screen dim, so only the tutorial's own blocks take a drag.
#include <any>

#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/tasks/Task.h"
#include "engine/ui/RectTransform.h"
#include "flow/tutorial/BombTutorialManager.h"
#include "flow/tutorial/TutorialManager.h"
#include "navigation/core/PopupHandler.h"

namespace Screens {

class TutorialPopupHandler : public Navlor::CanvasPopupHandler {
  public:
    static constexpr const char* Name = "TutorialPopup";

    engine::Ref<engine::Transform> limitPosition;
    engine::Ref<Flow::TutorialManager> tutorialManager;

    // The first-time flag is read from the classic mode's tutorial count before the board
    // is laid; rotations of the tutorial's block reach the controller while it is open.
    void OnWillEnter(const std::any& param) override;
    void OnWillLeave() override;
    // "button", then closed with no result: no count, coins or achievement are written.
    void OnEscape() override;
    void OnClickRotate();

    // True when the classic mode has not counted a solved tutorial yet.
    static bool IsFirstClassicTutorial();

    // "limitPosition" (a transform), "tutorialManager".
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Awake() override;
};

class BombTutorialPopupHandler : public Navlor::CanvasPopupHandler {
  public:
    static constexpr const char* Name = "BombTutorialPopup";

    engine::Ref<Flow::BombTutorialManager> tutorialManager;
    engine::Ref<engine::GameObject> closeTap;
    engine::Ref<engine::Transform> closeMask;
    engine::Ref<engine::Transform> x3;
    engine::Ref<engine::Transform> limitPosition;

    void OnWillEnter(const std::any& param) override;
    void OnWillLeave() override;
    void OnEscape() override;
    // Closes without a sound.
    void OnClickCloseTap();
    // The merged cell's world position: the mask and the x3 go there, the way out shows.
    void OnCompletedTutorial(engine::Vector3 position);

    // Whether the controller's completion event still reaches this popup.
    bool IsListening() const { return listening_; }

    // "tutorialManager", "closeTap" (the button's object), "closeMask", "x3", "limitPosition".
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    void StopListening();

    engine::EventToken completed_ = 0;
    bool listening_ = false;
};

class TutorialClearPopupHandler : public Navlor::CanvasPopupHandler {
  public:
    static constexpr const char* Name = "TutorialClearPopup";
    static constexpr float kCrownRise = 300.0f;
    static constexpr float kCrownDelay = 0.3f;
    static constexpr float kCrownSeconds = 0.5f;

    engine::Ref<engine::RectTransform> crown;
    engine::Ref<engine::GameObject> coloredPaper;
    engine::Ref<engine::GameObject> reward;

    // The parameter is the first-time flag (a bool): it decides whether the reward shows.
    void OnWillEnter(const std::any& param) override;
    void OnWillLeave() override;
    void OnEscape() override;
    void OnClickPlayGame();
    // The crown falls 300 units into its place with a bounce (the result popup's drop).
    void AnimateCrown();

    // Closes this popup, waits while popups change, then closes "TutorialPopup". It holds
    // nothing of this popup, which is gone by then.
    static void CloseTutorial();

    // "crown", "coloredPaper", "reward".
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Awake() override;

  private:
    static engine::Task<void> CloseTutorialAsync();
};

}  // namespace Screens
