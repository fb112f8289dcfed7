#pragma once
// One hexagon of the board on screen: its number (as a Tile), grid point and neighbours, and
// what only a board cell has: a bomb with its countdown, the hammer aim, the help markers and
// the placement shadow.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "foundation/tools/Point.h"
#include "puzzle/view/Tile.h"

namespace Puzzle::View {

class BoardTile : public Tile {
  public:
    using DIR = Puzzle::ConstData::DIR;

    virtual std::string ToString() const;
    void Reset() override;
    void SetTile(TYPE type, bool isEffectFor) override;

    void InitBoardTile();
    void UpdateNeighbours(DIR dir, BoardTile* cell);
    void PlaceBlock(TYPE type);
    void SetActualTileActive(bool active);
    void SetNumberTextActive(bool active);
    void SetActualTile7Active(bool active);
    void ActiveTileAndNumber();
    void SetPadActive(DIR dir, bool active);
    void ShowShadow(const Tile* blockTile);
    void HideShadow();

    void SetBomb(std::int32_t count, bool isBomb);
    void SetBombNotAnimate(std::int32_t count, bool isBomb);
    void InitBomb();
    void UpdateBombCountDown();
    void SetBombActive(bool active);
    bool IsExplosionBomb() const { return isHaveBomb && bombCountDown < 1; }

    void BlinkBlock(bool active);
    void StopBlinkAnimation();
    void UseHammer(bool isEffectFor);

    void SetSevenHelpInfo();
    void SetBombHelpInfo();
    void OnClickSeven();
    void OnClickBomb();

    // The bomb's look around its state (the warning marks run while `BombMarkRunning`).
    void AnimateAppearBomb();
    void AnimateBombMark();
    void StopAnimateBombMark();
    void Animatex3();
    void Initx3Effect();
    bool BombMarkRunning() const { return bombMarkRunning_; }

    // A merging member slides in from the side facing it: the opposite of `dir`.
    void AnimateMergeSource(DIR dir, bool isFinish);
    void AnimateMerge(engine::Animator* controller, engine::Image* pad, bool isFinish);
    // The merged number n arrives in the colour of n - 1; frames 6 and 15 finish it.
    void AnimateMergeResult();
    void OnMergeAniTrigger(std::int32_t frame);
    // Adds the outward push of `dir` (69.5 units, diagonals also 69.5 up or down).
    static void CalcExplodeAnimationDistance(DIR dir, engine::Vector2& position);

    // "{0,2:D2}": two digits at least, right-aligned in two ("07", "00", "10").
    static std::string CountdownText(std::int32_t count);
    // The pad (and slide) on this cell's side facing a cell that sees it in `dir`.
    static std::int32_t OppositeSide(DIR dir);

    bool CanPlaceBlock() const { return canPlaceBlock && type_ == TYPE::EMPTY; }
    void SetCanPlaceBlock(bool value) { canPlaceBlock = value; }
    bool IsHaveBomb() const { return isHaveBomb; }
    std::int32_t BombCountDown() const { return bombCountDown; }
    bool IsHiddenTile() const { return type_ == TYPE::HIDDEN; }
    // The neighbour in `dir`, or null at the board's edge or for a direction outside RU..LU.
    BoardTile* Item(DIR dir) const;

    void ReadProperties(const engine::TemplateProperties& properties) override;

    engine::Ref<engine::Image> animationImg;
    engine::Ref<engine::Image> explodeImg;
    engine::Ref<engine::Image> shadowImg;
    // RU, R, RD, LD, L, LU.
    std::array<engine::Ref<engine::Image>, 6> pads;
    engine::Ref<engine::Image> hammerImg;
    engine::Ref<engine::Image> hammerAniImg;
    engine::Ref<engine::GameObject> mergeAni;
    engine::Ref<engine::Image> mergeAniImg;
    engine::Ref<engine::Animator> mergeAnimator;
    // RU, R, RD, LD, L, LU; each with its image.
    std::array<engine::Ref<engine::Animator>, 6> moveAnis;
    engine::Ref<engine::GameObject> sevenHelpInfo;
    engine::Ref<engine::GameObject> bombHelpInfo;
    bool canPlaceBlock = true;
    Point PT{0, 0};
    std::int32_t Index = 0;
    engine::Ref<engine::GameObject> bombObj;
    std::vector<engine::Ref<engine::Image>> warnings;
    engine::Ref<engine::Text> bombCountTxT;
    engine::Ref<engine::GameObject> removeParticle;
    bool isHaveBomb = false;
    std::int32_t bombCountDown = -1;
    engine::Ref<engine::GameObject> x3Effect;
    engine::Ref<engine::Image> x3Glow;
    std::array<engine::Ref<BoardTile>, 6> neighbours;
    bool useHammer = false;

  private:
    void SetWarning(bool warn);
    bool bombMarkRunning_ = false;
};

}  // namespace Puzzle::View
