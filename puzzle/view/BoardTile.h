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
#include "engine/tween/Tween.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "foundation/tools/Point.h"
#include "puzzle/view/Tile.h"

namespace engine {
class Button;
}
namespace Screens {
class Fireworks;
}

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
    // The appear flip turns the cell edge-on in 0.3 s, swaps the number for the bomb, and
    // turns it back in 0.3 s; tagged AppearTag().
    void AnimateAppearBomb();
    void AnimateBombMark();
    void StopAnimateBombMark();
    // The warning marks blow up to 30 times their scale in 0.7 s and vanish; tagged
    // ExplosionBombTag().
    void AnimateExplosionBomb();
    void Animatex3();
    void Initx3Effect();
    bool BombMarkRunning() const { return bombMarkRunning_; }
    // "Appear{0}" and "explosionbomb{0}" with the bomb object's transform id; empty without one.
    std::string AppearTag() const;
    std::string ExplosionBombTag() const;

    // The seven's explosion, as tweens the caller places in its sequence: the flash fades
    // (5 on the seven's cell throws its copy up-left with fireworks); on each ring cell the
    // tile and number are pushed out towards `dir` (6, 7), then the copy flies to the
    // top-left corner spinning while the cell empties (8).
    engine::Tween AnimateExplodeMAX();
    engine::Tween AnimateAfterExplode5();
    engine::Tween AnimateAfterExplode6(DIR dir);
    engine::Tween AnimateAfterExplode7(DIR dir);
    engine::Tween AnimateAfterExplode8(DIR dir, bool isEffectFor);
    // Back to rest: flash hidden and opaque white; copy hidden at (0, 0); tile at (0, 0),
    // number at (0, -10), copy hidden, at (0, 0) and upright.
    void ResetExplodeImg();
    void ResetAnimationImg();
    void ResetBlockImg();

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
    engine::Ref<engine::Animator> hammerAnimator;
    engine::Ref<engine::GameObject> mergeAni;
    engine::Ref<engine::Image> mergeAniImg;
    engine::Ref<engine::Animator> mergeAnimator;
    // RU, R, RD, LD, L, LU; each with its image.
    std::array<engine::Ref<engine::Animator>, 6> moveAnis;
    engine::Ref<engine::GameObject> sevenHelpInfo;
    engine::Ref<Screens::Fireworks> fireWork;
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
    // The template's seven and bomb buttons; clicks run OnClickSeven / OnClickBomb.
    engine::Ref<engine::Button> sevenButton;
    engine::Ref<engine::Button> bombButton;

  private:
    void BindButtons();
    void SetWarning(bool warn);
    bool bombMarkRunning_ = false;
};

}  // namespace Puzzle::View
