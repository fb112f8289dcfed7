#pragma once
// The random gift box timer behind RandomBoxManager: counts play time while no popup is
// open and, every ACTIVATION_TIME seconds of it, slides the play page's box button in for
// a few seconds, when a rewarded video can be shown and fewer than MAX_BOXES boxes were
// shown in the current 24-hour limit period.
#include <cstdint>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/tasks/Routine.h"
#include "engine/tasks/RoutineGenerator.h"
#include "flow/facades/RandomBoxManager.h"

namespace Flow {

class RandomBoxTimer final : public IRandomBoxManager, public std::enable_shared_from_this<RandomBoxTimer> {
  public:
    static constexpr float ACTIVATION_TIME = 150.0f;
    static constexpr std::int32_t MAX_BOXES = 15;
    static constexpr const char* BoxesSeenKey = "RANDOM_BOXES_SEEN";
    static constexpr const char* FinalDateKey = "RANDOM_BOX_FINAL_DATE";
    // The storage's culture default form.
    static constexpr const char* FinalDatePattern = "MM/dd/yyyy HH:mm:ss";

    // Where the box slides in to and out to, and how long it takes.
    static constexpr engine::Vector2 ShownPosition{56, -192};
    static constexpr engine::Vector2 HiddenPosition{-256, -192};
    static constexpr float SlideSeconds = 0.5f;
    static constexpr float ShownSeconds = 5.5f;  // from the start of the slide in

    // Makes a timer and installs it behind RandomBoxManager.
    static std::shared_ptr<RandomBoxTimer> Install();

    void Init(engine::GameObject* randomBox) override;
    bool IsTimerActive() const override { return isTimerActive_; }
    void ResetTime() override;
    void StopTimer() override;
    void ShowRandomBox() override;
    void ResetRandomBoxRestrictions() override;

    bool IsShowing() const { return isShowing_; }
    float ElapsedTime() const { return elapsedTime_; }
    engine::GameObject* RandomBox() const { return randomBox_.Get(); }

  private:
    static engine::RoutineGenerator TimerRoutine(std::weak_ptr<RandomBoxTimer> weak);
    // Holds the box weakly: the play page may be left and destroyed while it runs.
    static engine::RoutineGenerator BoxRoutine(std::weak_ptr<RandomBoxTimer> weak,
                                               engine::Ref<engine::GameObject> box);

    engine::Ref<engine::GameObject> randomBox_;
    bool isShowing_ = false;
    float elapsedTime_ = 0;
    bool isTimerActive_ = true;
    engine::RoutineHandle timerRoutine_;
};

}  // namespace Flow
