#pragma once
// The shared part of the scripted tutorials: a game controller on its own small board and
// tray that keeps no score, no undo and no end-of-game test. A release on the board runs a
// short placement-and-merge routine under the screen lock, which ends in ProcessTutorial,
// where each tutorial advances its script. The finger image shows where to drag or tap.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/tasks/Routine.h"
#include "engine/tasks/RoutineGenerator.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "puzzle/board/BaseGameManager.h"
#include "puzzle/rules/RuleTypes.h"

namespace Flow {

class BaseTutorialManager : public Puzzle::View::BaseGameManager {
  public:
    using Block = Puzzle::View::Block;
    using TYPE = Puzzle::Tile::TYPE;

    static constexpr std::int32_t CAN_MERGE_MIN_COUNT = 3;
    // How far a single tile rides above the finger on press, and half that on a shrunk tray.
    static constexpr float kPressLift = 161.8f;
    static constexpr float kPressLiftSmall = 80.9f;
    static constexpr float kLimitOffset = 0.5f;
    static constexpr float kFingerSeconds = 1.0f;
    static constexpr float kTapScaleFrom = 1.2f;
    static constexpr float kTapScaleTo = 0.8f;
    static constexpr float kCaptionBlinkFrequency = 1.0f;  // one blink a second

    // What the last placement did: the pivots it tested, in order, and each merge it ran.
    struct PlacementTrace {
        struct Merge {
            TYPE number = TYPE::EMPTY;
            std::int32_t size = 0;
            int pivot = -1;
            bool isFinal = false;
            std::int32_t index = 0;
        };
        std::vector<int> pivots;
        std::vector<Merge> merges;
    };

    std::int32_t HandleBlockMouseDown(Block& block) override;
    std::int32_t HandleBlockMouseDrag(Block& block) override;
    std::int32_t HandleBlockMouseUp(Block& block) override;

    // The placement of `block` on the cells (tile i on cell i); ends in ProcessTutorial.
    virtual engine::RoutineGenerator coPlaceBlock(engine::Ref<Block> block,
                                                  std::optional<std::vector<int>> targetTiles);
    virtual void ProcessTutorial() {}

    // Starts the placement routine on this controller (the release does it with its targets).
    std::int32_t StartPlacement(Block& block, std::vector<int> cells);
    bool IsPlacing() const { return placing_; }
    const PlacementTrace& LastPlacement() const { return trace_; }

    // Finger hints; both restart without end from fingerStartPos.
    void AnimateMoveFinger(engine::Vector3 target);
    void AnimateTapFinger();
    void StopFinger();
    engine::Tween FingerTween() const { return fingerTween_; }

    // The world position of a board cell, or fingerStartPos when it has no view.
    engine::Vector3 CellPosition(int cell) const;
    // The tray's current block (the last one offered), or null.
    Block* TrayBlock() const;

    engine::Vector3 TutoLimitPosition() const { return tutoLimitPosition_; }
    void SetTutoLimitPosition(engine::Vector3 position) { tutoLimitPosition_ = position; }

    // Template references: those of the base plus "finger" (Image), "tapText" and "desc" (Text).
    void ReadProperties(const engine::TemplateProperties& properties) override;

    // Sees each step of the placement ("Lock", "PlaceBlock", "Merge", "ProcessTutorial",
    // "Unlock") for tests.
    static void SetStepObserver(std::function<void(std::string_view)> observer);

    engine::Ref<engine::Image> finger;
    engine::Ref<engine::Text> tapText;
    engine::Ref<engine::Text> desc;
    engine::Vector3 fingerStartPos{};

  protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // The merge of one group; a test may make it fail.
    virtual engine::RoutineGenerator RunMerge(std::vector<Puzzle::MergedOrder> group, int pivot, bool isFinal,
                                              std::int32_t index);
    // Unit scale for the finger and the caption.
    void ResetHintScales();
    void SetDesc(const char* text);
    void ShowTapCaption(bool show);
    static void Step(std::string_view step);

  private:
    engine::Vector3 tutoLimitPosition_{};
    engine::Tween fingerTween_;
    engine::RoutineHandle placement_;
    bool placing_ = false;
    PlacementTrace trace_;
};

}  // namespace Flow
