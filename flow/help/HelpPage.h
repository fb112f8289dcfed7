#pragma once
// The animated help pages: self-running demonstrations of the coin items and the bomb rule
// on real board cells. Each page loops one tween sequence without end while it is in view;
// its popup or tab starts it on entering and stops it on leaving. A stopped page rests in
// its reset state.
//
// The cells are made from the packaged "BoardTile" template, one in each slot object the
// page's template names, when the page wakes.
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/render/Color32.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "puzzle/game/Wastebasket.h"
#include "puzzle/view/BoardTile.h"

namespace Flow {

class HelpPage : public engine::Behaviour {
  public:
    using BoardTile = Puzzle::View::BoardTile;
    using TYPE = BoardTile::TYPE;
    using DIR = BoardTile::DIR;

    // Builds the page's sequence and plays it from time 0.
    virtual void StartAnimation() {}
    // Stops a started sequence at once and puts the page into its rest state; nothing
    // before the first start.
    virtual void StopAnimation() {}

    // Template references: "cells", the slot objects of the demo board (index order).
    void ReadProperties(const engine::TemplateProperties& properties) override;

    // The looping sequence: invalid until the first start; after a stop, the stopped one.
    engine::Sequence seq;
    std::vector<engine::Ref<BoardTile>> boardTiles;

  protected:
    void Awake() override;
    // A destroyed page takes its loop with it, so no step reaches a destroyed cell.
    void OnDestroy() override;

    // Kills a running sequence and starts a new endless one of `cycle` seconds, filled by
    // `build` (which inserts the steps at their times).
    void StartLoop(const char* name, float cycle, const std::function<void(engine::Sequence&)>& build);
    // Kills the sequence and runs `reset`; nothing when the page never started.
    void StopLoop(const char* name, const std::function<void()>& reset);
    // A step that runs only while the page is alive.
    engine::TweenCallback Step(const char* name, std::function<void()> body);

    BoardTile* Cell(std::size_t index) const;
    void SetCell(std::size_t index, TYPE type) const;
    // A cell from the packaged template in the slot (null, logged, when it cannot be made).
    static BoardTile* MakeCell(engine::GameObject* slot);
    // The same without the board's well under it: a block's tile.
    static BoardTile* MakeBlockCell(engine::GameObject* slot);

    // The two finger moves. They run on their own: stopping the sequence leaves them going.
    static void Press(engine::GameObject* finger);
    static void Release(engine::GameObject* finger);

  private:
    std::vector<engine::Ref<engine::GameObject>> cellSlots_;
};

// Merging tiles that carry bombs: a block slides in beside four bombed 2s and the merge
// clears their bombs.
class BombPage : public HelpPage {
  public:
    static constexpr float kCycle = 2.3f;
    static constexpr float kSlide = 200.0f;

    void StartAnimation() override;
    void StopAnimation() override;
    void InitAnimateBlock();
    void TileMergeAnimate1();
    void TileMergeAnimate2();

    // Also "BlockAniObj" and "blockSlot" (the slot of the cell drawn inside the block).
    void ReadProperties(const engine::TemplateProperties& properties) override;

    engine::Ref<engine::RectTransform> BlockAniObj;
    engine::Ref<BoardTile> block;
    engine::Vector3 originalPos{1, 1, 1};

  protected:
    void Awake() override;

  private:
    engine::Ref<engine::GameObject> blockSlot_;
};

// Aiming the hammer and smashing one tile.
class HammerPage : public HelpPage {
  public:
    static constexpr float kCycle = 5.3f;
    static constexpr engine::Color32 kDark{52, 58, 80, 255};
    static constexpr engine::Color32 kTeal{0, 191, 175, 255};

    void StartAnimation() override;
    void StopAnimation() override;
    void InitAnimateBlock();

    // Also "finger1", "finger2" and "hammerBg" (an Image).
    void ReadProperties(const engine::TemplateProperties& properties) override;

    engine::Ref<engine::GameObject> finger1;
    engine::Ref<engine::GameObject> finger2;
    engine::Ref<engine::Image> hammerBg;
};

// Taking back the last placed tile.
class UndoPage : public HelpPage {
  public:
    static constexpr float kCycle = 3.8f;

    void StartAnimation() override;
    // The curtain stays as it is; the next start hides it at time 0.
    void StopAnimation() override;
    void InitAnimateBlock();
    void ResetImages();

    // Also "finger" and "undoCurtain".
    void ReadProperties(const engine::TemplateProperties& properties) override;

    engine::Ref<engine::GameObject> finger;
    engine::Ref<engine::GameObject> undoCurtain;
};

// A block thrown into the wastebasket while a new one comes out.
class WastebasketPage : public HelpPage {
  public:
    static constexpr float kCycle = 2.9f;

    void StartAnimation() override;
    void StopAnimation() override;
    void InitAnimateBlock();

    // "inBlockAni", "inBlockRoot", "outBlockAni", "outBlockRoot", "wastebasket", and the
    // slots "inBlockSlot" and "outBlockSlot" of the cells drawn inside the two blocks.
    void ReadProperties(const engine::TemplateProperties& properties) override;

    engine::Ref<engine::RectTransform> inBlockAni;
    engine::Ref<engine::RectTransform> inBlockRoot;
    engine::Ref<engine::RectTransform> outBlockAni;
    engine::Ref<engine::RectTransform> outBlockRoot;
    engine::Ref<Puzzle::View::Wastebasket> wastebasket;
    engine::Ref<BoardTile> inBlock;
    engine::Ref<BoardTile> outBlock;

  protected:
    void Awake() override;

  private:
    engine::Ref<engine::GameObject> inBlockSlot_;
    engine::Ref<engine::GameObject> outBlockSlot_;
};

}  // namespace Flow
