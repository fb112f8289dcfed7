/*
 * Shows one board cell and plays its effects: number, bomb badge, pads, shadow, hammer and
 * explosion pieces. ReadProperties fills the references first, and most methods tolerate a part
 * that was not found. Changing the number through SetTile also takes any bomb away, so a bomb has
 * to be set after the number. The flags isHaveBomb and useHammer steer which effects run, and
 * tween ids built from object instances let a later call stop or finish an earlier animation. The
 * explosion methods return their tweens so that the caller can time them.
 */
#include "puzzle/view/BoardTile.h"

#include <fmt/format.h>

#include "engine/core/Random.h"
#include "engine/core/TemplateProperties.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/widgets/Button.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "navigation/core/PopupManager.h"
#include "presentation/effects/Fireworks.h"
#include "presentation/messages/MessageManager.h"
#include "presentation/sound/KVSoundHelper.h"
#include "presentation/ui/SceneObjectExt2Ui.h"
#include "puzzle/data/DataRoot.h"
#include "puzzle/data/GameData.h"
#include "puzzle/view/ConstData.h"

namespace Puzzle::View {

namespace {

using TivraModule::GuardRun;
using TivraModule::GuardStyle;

// Runs a method body through the shared guard in the game's style, passing the method's name
// along.
template <typename F>
void Guarded(const char* name, F&& body) {
    GuardRun(GuardStyle::Game, name, std::forward<F>(body));
}

void Show(const engine::Ref<engine::GameObject>& go, bool active) {
    if (go) go->SetActive(active);
}

// Same as the overload above for a component: the switch is made on the object that owns it, and
// an unset reference is ignored.
template <typename T>
void Show(const engine::Ref<T>& component, bool active) {
    if (component) component->gameObject()->SetActive(active);
}

template <typename T>
bool Shown(const engine::Ref<T>& component) {
    // A GameObject answers for itself while a component has to ask its owner, so the branch is
    // chosen at compile time. Only the object's own flag is read, not those of its parents.
    if constexpr (std::is_same_v<T, engine::GameObject>)
        return component && component->activeSelf();
    else
        return component && component->gameObject()->activeSelf();
}

// The help flags live in the saved record and are saved at once.
void SaveRecord() {
    auto root = Root::Data();
    if (root && root->gameData) root->gameData->SaveContext();
}

const engine::Color kRed{1, 0, 0, 1};
const engine::Color kBlack{0, 0, 0, 1};

}  // namespace

std::string BoardTile::ToString() const {
    return "x : " + std::to_string(PT.x) + ", y : " + std::to_string(PT.y) +
           ", type : " + Puzzle::Tile::Name(type_);
}

std::string BoardTile::CountdownText(std::int32_t count) {
    // At least two digits, the sign outside them, as the format's D2 writes it ("-01"); a
    // pooled cell's reset writes one, so no formatting library here.
    const std::int64_t value = count;
    // The value was widened to 64 bits first, so negating the smallest 32-bit number cannot
    // overflow.
    std::uint64_t magnitude = static_cast<std::uint64_t>(value < 0 ? -value : value);
    char buffer[24];
    char* const end = buffer + sizeof buffer;
    char* p = end;
    // Digits come out lowest first and are therefore written backwards from the end of the buffer.
    // The loop runs at least once, so 0 still gives a digit: 0 becomes "00", 7 becomes "07" and 12
    // stays "12".
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (end - p < 2) *--p = '0';
    if (value < 0) *--p = '-';
    return std::string(p, end);
}

// Directions are numbered around the hexagon, so three steps on is the facing side: R (1) gives L
// (4), and LU (5) gives RD (2). MAX or any other value gives -1, which callers must test before
// indexing.
std::int32_t BoardTile::OppositeSide(DIR dir) {
    std::int32_t d = ToInt(dir);
    if (d < 0 || d >= 6) return -1;
    return (d + 3) % 6;
}

BoardTile* BoardTile::Item(DIR dir) const {
    std::int32_t d = ToInt(dir);
    if (d < 0 || d >= 6) return nullptr;
    return neighbours[static_cast<std::size_t>(d)].Get();
}

// Brings a reused cell back to a bare background. The bomb goes through SetBomb so that the flag,
// the countdown text and the warning marks are cleared together.
void BoardTile::Reset() {
    Guarded("Reset", [&] {
        useHammer = false;
        Show(tile7, false);
        Show(tileImg, false);
        Show(numberText, false);
        Show(bg, true);
        Show(animationImg, false);
        Show(explodeImg, false);
        Show(shadowImg, false);
        gameObject()->SetActive(true);
        SetBomb(-1, false);
    });
}

void BoardTile::InitBoardTile() {
    Guarded("InitBoardTile", [&] {
        for (auto& pad : pads) Show(pad, false);
        Show(mergeAni, false);
        SetSevenHelpInfo();
        SetBombHelpInfo();
    });
}

void BoardTile::UpdateNeighbours(DIR dir, BoardTile* cell) {
    Guarded("UpdateNeighbours", [&] {
        std::int32_t d = ToInt(dir);
        if (d < 0 || d >= 6) return;
        neighbours[static_cast<std::size_t>(d)] = cell;
    });
}

// The old bomb is dealt with while isHaveBomb and the old number are still in place. InitBomb then
// clears the bomb for every new type, and useHammer is dropped last because the x3 test needs it.
// InitBomb does not hide the removal particles; the next SetBomb or SetBombNotAnimate does.
void BoardTile::SetTile(TYPE type, bool isEffectFor) {
    Guarded("SetTile", [&] {
        // Before the type changes, so the x3 glow takes the colour of the number removed.
        if (isHaveBomb) {
            Show(removeParticle, true);
            if (!useHammer) Animatex3();
        }
        Tile::SetTile(type, isEffectFor);
        SetSevenHelpInfo();
        InitBomb();
        useHammer = false;
    });
}

// The tile image and the number are switched on again because the merge animations leave them
// hidden.
void BoardTile::PlaceBlock(TYPE type) {
    Guarded("PlaceBlock", [&] {
        SetActualTileActive(true);
        SetNumberTextActive(true);
        SetTile(type, false);
    });
}

// Also takes down what the merge and hammer animations left on screen, whichever way the tile
// itself is switched.
void BoardTile::SetActualTileActive(bool active) {
    Show(tileImg, active);
    Show(mergeAni, false);
    if (hammerAniImg) hammerAniImg->SetEnabled(false);
}

void BoardTile::SetNumberTextActive(bool active) {
    Show(numberText, active);
}

void BoardTile::SetActualTile7Active(bool active) {
    Show(tile7, active);
}

void BoardTile::ActiveTileAndNumber() {
    if (type_ == TYPE::EMPTY) return;
    Show(tileImg, true);
    Show(numberText, true);
}

// The pad used is the one facing dir: a call with R switches the pad on the L side. An empty cell
// has no colour of its own, so its pad keeps the one it had.
void BoardTile::SetPadActive(DIR dir, bool active) {
    Guarded("SetPadActive", [&] {
        std::int32_t side = OppositeSide(dir);
        if (side < 0) return;
        auto& pad = pads[static_cast<std::size_t>(side)];
        if (!pad) return;
        pad->gameObject()->SetActive(active);
        engine::Color color;
        if (type_ != TYPE::EMPTY && ConstData::ColorOf(Number(), color)) pad->SetColor(color);
    });
}

void BoardTile::ShowShadow(const Tile* blockTile) {
    Guarded("ShowShadow", [&] {
        if (!shadowImg || blockTile == nullptr) return;
        engine::Color color;
        if (ConstData::ColorOf(blockTile->Number(), color)) {
            // About 39 percent opaque, so the cell stays visible under the preview of the dragged
            // tile.
            color.a = 100.0f / 255.0f;
            shadowImg->SetColor(color);
        }
        Show(shadowImg, true);
    });
}

void BoardTile::HideShadow() {
    Show(shadowImg, false);
}

// Repeated calls do not pile up, because AnimateBombMark ends its earlier run before it starts a
// new one.
void BoardTile::SetWarning(bool warn) {
    if (bombCountTxT) bombCountTxT->SetColor(warn ? kRed : kBlack);
    if (warn)
        AnimateBombMark();
    else
        StopAnimateBombMark();
}

// Sets the flag, the countdown and the display together. A count of 3 or less starts the warning
// at once, while a bomb with 7 begins calm. The help hint comes last because it looks at
// isHaveBomb.
void BoardTile::SetBomb(std::int32_t count, bool isBomb) {
    Guarded("SetBomb", [&] {
        if (isBomb)
            AnimateAppearBomb();
        else
            Show(bombObj, false);
        isHaveBomb = isBomb;
        bombCountDown = count;
        if (bombCountTxT) bombCountTxT->SetText(CountdownText(count));
        Show(removeParticle, false);
        SetWarning(isBomb && count <= 3);
        SetBombHelpInfo();
    });
}

// Puts the badge up at once, without the flip, its sound or the first-bomb hint. The text is set
// to black first and SetWarning follows, so a bomb with 3 or less still ends up red.
void BoardTile::SetBombNotAnimate(std::int32_t count, bool isBomb) {
    Guarded("SetBombNotAnimate", [&] {
        if (isBomb) {
            Show(bombObj, true);
        } else {
            Show(bombObj, false);
        }
        isHaveBomb = isBomb;
        bombCountDown = count;
        if (bombCountTxT) {
            bombCountTxT->SetText(CountdownText(count));
            bombCountTxT->SetColor(kBlack);
        }
        Show(removeParticle, false);
        SetWarning(isBomb && count <= 3);
    });
}

void BoardTile::InitBomb() {
    Guarded("InitBomb", [&] {
        Show(bombObj, false);
        Show(bombHelpInfo, false);
        // A bomb explosion grows and hides the marks: a cell's next bomb needs them back.
        std::string blast = ExplosionBombTag();
        // The growing animation must be stopped before the scale is reset, or it would go on
        // enlarging the marks.
        if (!blast.empty()) engine::Tweens::Kill(blast);
        for (auto& mark : warnings) {
            if (!mark) continue;
            mark->transform()->SetLocalScale({1, 1, 1});
            mark->gameObject()->SetActive(true);
        }
        StopAnimateBombMark();
        isHaveBomb = false;
        // A countdown of -1 goes with having no bomb; a live bomb's countdown stops at 0.
        bombCountDown = -1;
        if (bombCountTxT) bombCountTxT->SetColor(kBlack);
    });
}

// Takes one off and holds at 0. The warning is started only on the step from 4 to 3, so the
// running pulse is not restarted on later steps, while the sound plays on each step that ends at 3
// or less.
void BoardTile::UpdateBombCountDown() {
    Guarded("UpdateBombCountDown", [&] {
        if (!isHaveBomb) return;
        std::int32_t before = bombCountDown;
        bombCountDown = before > 0 ? before - 1 : 0;
        if (before == 4 && bombCountDown == 3) SetWarning(true);
        if (bombCountDown <= 3) TivraModule::KVSoundHelper::Play("ready_explode");
        if (bombCountTxT) bombCountTxT->SetText(CountdownText(bombCountDown));
    });
}

void BoardTile::SetBombActive(bool active) {
    Show(bombObj, active);
}

// Marks the cell as a hammer target. useHammer stays set until the number changes or the blinking
// is turned off, and it tells SetTile that a bomb removed this way earns no x3 effect. The visible
// hammer image also blocks the help taps.
void BoardTile::BlinkBlock(bool active) {
    Guarded("BlinkBlock", [&] {
        if (active) {
            if (hammerImg) {
                hammerImg->gameObject()->SetActive(true);
                TivraModule::SceneObjectExt2Ui::Blink(hammerImg->gameObject(), 1.0f);
            }
            useHammer = true;
        } else {
            useHammer = false;
            StopBlinkAnimation();
        }
    });
}

void BoardTile::StopBlinkAnimation() {
    Guarded("StopBlinkAnimation", [&] {
        if (!hammerImg) return;
        TivraModule::SceneObjectExt2Ui::StopBlink(hammerImg->gameObject());
        // Blinking can stop at any transparency, so full opacity is restored before the image is
        // hidden; otherwise the next use could start faint.
        engine::Color color = hammerImg->color();
        color.a = 1.0f;
        hammerImg->SetColor(color);
        hammerImg->gameObject()->SetActive(false);
    });
}

// The colour is taken from the number before SetTile empties the cell. StopBlinkAnimation leaves
// useHammer alone, so SetTile still sees it and skips the x3 effect. The reset message goes out
// last, when the cell is already empty.
void BoardTile::UseHammer(bool isEffectFor) {
    Guarded("UseHammer", [&] {
        TivraModule::KVSoundHelper::Play("hammer");
        StopBlinkAnimation();
        engine::Color color;
        if (hammerAniImg && ConstData::ColorOf(Number(), color)) {
            hammerAniImg->SetEnabled(true);
            hammerAniImg->SetColor(color);
            if (hammerAnimator) hammerAnimator->Play("Hammer", -1, 0);
        }
        SetTile(TYPE::EMPTY, isEffectFor);
        Flow::MessageManager::Send(Flow::MessageKey::ResetHammer);
    });
}

// A set isFirstSeven means the hint has already been given. The first 7 sets and saves the flag
// and shows the hint; later calls hide it, so it lasts until the cell's next number change.
void BoardTile::SetSevenHelpInfo() {
    Guarded("SetSevenHelpInfo", [&] {
        Show(sevenHelpInfo, false);
        if (type_ != TYPE::S) return;
        auto record = GameData::Record();
        if (!record || record->isFirstSeven) return;
        record->isFirstSeven = true;
        SaveRecord();
        Show(sevenHelpInfo, true);
    });
}

// Works like the seven's hint, but with no bomb it returns without touching the marker, which
// InitBomb hides. A second call for the same bomb finds the flag set and takes the hint away.
void BoardTile::SetBombHelpInfo() {
    Guarded("SetBombHelpInfo", [&] {
        if (!isHaveBomb) return;
        auto record = GameData::Record();
        if (!record) return;
        if (record->isFirstBomb) {
            Show(bombHelpInfo, false);
            return;
        }
        record->isFirstBomb = true;
        SaveRecord();
        Show(bombHelpInfo, true);
    });
}

namespace {

// The member pointer picks which flag of the saved record to set, so both help buttons share this
// code. The flag is written only when the marker was showing; the popup opens either way.
void OpenHelp(const engine::Ref<engine::GameObject>& marker, bool SaveData::*seen, const std::string& popup) {
    TivraModule::KVSoundHelper::Play("button_popup");
    if (marker && marker->activeSelf()) {
        if (auto record = GameData::Record()) {
            (*record).*seen = true;
            SaveRecord();
        }
        marker->SetActive(false);
    }
    auto* top = Navlor::PopupManager::CurrentPopup();
    // A further tap while this popup is on top does not open a second copy.
    if (top != nullptr && top->GetName() == popup) return;
    Navlor::PopupManager::Show(popup);
}

}  // namespace

void BoardTile::OnClickSeven() {
    Guarded("OnClickSeven", [&] {
        // While the hammer image is up, a tap is meant for the hammer and must not open help.
        if (Shown(hammerImg)) return;
        OpenHelp(sevenHelpInfo, &SaveData::isSawSevenHelpPopup, "SevenHelpPopup");
    });
}

void BoardTile::OnClickBomb() {
    Guarded("OnClickBomb", [&] {
        if (Shown(hammerImg)) return;
        if (!isHaveBomb) return;
        OpenHelp(bombHelpInfo, &SaveData::isSawBombHelpPopup, "BombHelpPopup");
    });
}

// The instance number keeps cells apart, and the prefix keeps the flip apart from the blast and
// from the mark pulse, which belong to the same bomb object.
std::string BoardTile::AppearTag() const {
    return bombObj ? "Appear" + std::to_string(bombObj->transform()->GetInstanceID()) : std::string();
}

std::string BoardTile::ExplosionBombTag() const {
    return bombObj ? "explosionbomb" + std::to_string(bombObj->transform()->GetInstanceID()) : std::string();
}

void BoardTile::AnimateAppearBomb() {
    Guarded("AnimateAppearBomb", [&] {
        std::string tag = AppearTag();
        // An earlier flip is run to its end first, so the new one starts from a cell lying flat.
        if (!tag.empty()) engine::Tweens::Complete(tag);
        engine::Ref<BoardTile> self(this);
        engine::Transform* face = transform();
        // Half-way, edge-on, the bomb's countdown badge appears beside the number, which stays
        // readable; a content change made during the first half took the bomb away, so then
        // nothing is shown.
        engine::Sequence flip = engine::Tweens::CreateSequence();
        flip.SetId(tag);
        flip.Append(engine::Tweens::LocalRotate(face, {0, 90, 0}, 0.3f)
                        .SetEase(engine::Ease::InQuad)
                        .OnComplete([self] {
                            if (!self || !self->isHaveBomb) return;
                            Show(self->bombObj, true);
                            TivraModule::KVSoundHelper::Play("spark");
                        }));
        flip.Append(engine::Tweens::LocalRotate(face, {0, 0, 0}, 0.3f).SetEase(engine::Ease::OutQuad));
        flip.Play();
    });
}

// Each mark fades in over 0.25 seconds and starts 0.1 after the one before, so three marks take
// 0.45 seconds one way. The loop has no end of its own: it runs until something kills its id.
void BoardTile::AnimateBombMark() {
    Guarded("AnimateBombMark", [&] {
        if (!bombObj) return;
        int id = bombObj->transform()->GetInstanceID();
        engine::Tweens::Kill(id);
        // One after the other, then back in reverse: the yoyo plays the same timeline backwards.
        engine::Sequence marks = engine::Tweens::CreateSequence();
        marks.SetId(id).SetLoops(-1, engine::LoopType::Yoyo);
        float at = 0;
        for (auto& mark : warnings) {
            if (mark) {
                mark->SetColor({1, 1, 1, 0});
                marks.Insert(at, engine::Tweens::ColorTo(mark.Get(), {1, 1, 1, 1}, 0.25f));
            }
            // Moves on for a missing mark too, so the others keep their places in time.
            at += 0.1f;
        }
        marks.Play();
        bombMarkRunning_ = true;
    });
}

// The pulse is killed before the marks are made transparent, since a running fade would write
// their colour again.
void BoardTile::StopAnimateBombMark() {
    Guarded("StopAnimateBombMark", [&] {
        if (bombObj) engine::Tweens::Kill(bombObj->transform()->GetInstanceID());
        bombMarkRunning_ = false;
        for (auto& mark : warnings)
            if (mark) mark->SetColor({1, 1, 1, 0});
    });
}

void BoardTile::AnimateExplosionBomb() {
    Guarded("AnimateExplosionBomb", [&] {
        if (!bombObj) return;
        // The pulse drives the colour of the same marks, so it has to end before they are made
        // fully opaque for the blast.
        engine::Tweens::Kill(bombObj->transform()->GetInstanceID());
        bombMarkRunning_ = false;
        std::string tag = ExplosionBombTag();
        engine::Tweens::Kill(tag);
        engine::Sequence blast = engine::Tweens::CreateSequence();
        blast.SetId(tag);
        for (auto& mark : warnings) {
            if (!mark) continue;
            mark->SetColor({1, 1, 1, 1});
            engine::Transform* t = mark->transform();
            engine::Ref<engine::GameObject> go = mark->gameObject();
            engine::Vector3 scale = t->localScale();
            // All marks start at time 0 and grow together to 30 times their scale. They are left
            // large and hidden; InitBomb brings them back for the next bomb.
            blast.Insert(0, engine::Tweens::Scale(t, {scale.x * 30, scale.y * 30, scale.z * 30}, 0.7f)
                                .SetEase(engine::Ease::InQuart)
                                .OnComplete([go] {
                                    if (go) go->SetActive(false);
                                }));
        }
        TivraModule::KVSoundHelper::Play("explode");
        blast.Play();
    });
}

// Returns an empty tween when there is no flash image. The image is switched on in OnStart and not
// here, so a caller that delays the tween does not show it early. At the end ResetExplodeImg hides
// it and restores the opacity the fade used up.
engine::Tween BoardTile::AnimateExplodeMAX() {
    engine::Tween tween;
    Guarded("AnimateExplodeMAX", [&] {
        if (!explodeImg) return;
        const engine::Object* tag = explodeImg->transform();
        engine::Tweens::Complete(tag);
        engine::Ref<engine::Image> flash = explodeImg;
        engine::Ref<BoardTile> self(this);
        tween = engine::Tweens::Fade(explodeImg.Get(), 0.0f, 0.5f)
                    .SetEase(engine::Ease::InQuad)
                    .SetId(tag)
                    .OnStart([flash] {
                        if (flash) flash->gameObject()->SetActive(true);
                    })
                    .OnComplete([self] {
                        if (self) self->ResetExplodeImg();
                    });
    });
    return tween;
}

namespace {

// The copy image takes the look of the tile it copies, so the thrown piece reads as it.
void DressCopy(const engine::Ref<engine::Image>& copy, std::int32_t number) {
    engine::Color color;
    if (copy && ConstData::ColorOf(number, color)) copy->SetColor(color);
}

}  // namespace

// Throws a copy of the tile up and to the left. The move is relative, so it counts on the copy
// standing at its rest position, where ResetAnimationImg puts it after each flight.
engine::Tween BoardTile::AnimateAfterExplode5() {
    engine::Tween tween;
    Guarded("AnimateAfterExplode5", [&] {
        if (!animationImg) return;
        auto* rect = animationImg->rectTransform();
        if (rect == nullptr) return;
        engine::Tweens::Complete(static_cast<const engine::Object*>(rect));
        engine::Ref<BoardTile> self(this);
        tween = engine::Tweens::AnchorPos(rect, {-400, 300}, 0.3f)
                    .SetRelative()
                    .SetEase(engine::Ease::InExpo)
                    .OnStart([self] {
                        if (!self) return;
                        // The number is read when the flight starts, not when the tween is built,
                        // so the copy takes the colour the cell has at that moment.
                        DressCopy(self->animationImg, self->Number());
                        Show(self->animationImg, true);
                        if (self->fireWork) {
                            self->fireWork->Play();
                            self->fireWork->SetColor({1, 1, 1, 1});
                        }
                    })
                    .OnComplete([self] {
                        if (self) self->ResetAnimationImg();
                    });
    });
    return tween;
}

namespace {

// Shared by the tile image and the number text. The offset starts at zero and the move is
// relative, so R shifts the graphic by 69.5 to the right from where it stands. A missing graphic
// gives an empty tween.
template <typename G>
engine::Tween PushOut(G* graphic, BoardTile::DIR dir) {
    if (graphic == nullptr) return {};
    auto* rect = graphic->rectTransform();
    if (rect == nullptr) return {};
    engine::Tweens::Complete(static_cast<const engine::Object*>(rect));
    engine::Vector2 offset{0, 0};
    BoardTile::CalcExplodeAnimationDistance(dir, offset);
    return engine::Tweens::AnchorPos(rect, offset, 0.15f).SetRelative().SetEase(engine::Ease::InExpo);
}

}  // namespace

// Pushes only the tile image; the next method pushes the number, and the same dir keeps the two
// together. Neither moves its part back: ResetBlockImg does that when the last flight ends.
engine::Tween BoardTile::AnimateAfterExplode6(DIR dir) {
    engine::Tween tween;
    Guarded("AnimateAfterExplode6", [&] { tween = PushOut(tileImg.Get(), dir); });
    return tween;
}

engine::Tween BoardTile::AnimateAfterExplode7(DIR dir) {
    engine::Tween tween;
    Guarded("AnimateAfterExplode7", [&] { tween = PushOut(numberText.Get(), dir); });
    return tween;
}

// The final throw, to a fixed position and not by an offset. The direction plays no part in it.
engine::Tween BoardTile::AnimateAfterExplode8(DIR /*dir*/, bool isEffectFor) {
    engine::Tween tween;
    Guarded("AnimateAfterExplode8", [&] {
        if (!animationImg) return;
        auto* rect = animationImg->rectTransform();
        if (rect == nullptr) return;
        engine::Tweens::Complete(static_cast<const engine::Object*>(rect));
        engine::Ref<BoardTile> self(this);
        tween =
            engine::Tweens::AnchorPos(rect, {-720, 1280}, 0.3f)
                .SetEase(engine::Ease::InExpo)
                .OnStart([self, isEffectFor] {
                    if (!self) return;
                    // The copy must be coloured before SetTile empties the cell a few lines below,
                    // or the number it copies would be gone.
                    DressCopy(self->animationImg, self->Number());
                    Show(self->animationImg, true);
                    if (self->animationImg) {
                        // Two full turns, with the sense drawn at random. They take 2 seconds
                        // against a flight of 0.3, so ResetBlockImg has to cut them short.
                        float turn = engine::Random::Range(0, 2) == 0 ? 720.0f : -720.0f;
                        TivraModule::SceneObjectExt2Ui::Rotate(self->animationImg->gameObject(), turn, 2.0f);
                    }
                    if (self->fireWork) self->fireWork->SetColor({1, 1, 1, 1});
                    self->SetTile(TYPE::EMPTY, isEffectFor);
                })
                .OnComplete([self] {
                    if (self) self->ResetBlockImg();
                });
    });
    return tween;
}

void BoardTile::ResetExplodeImg() {
    Guarded("ResetExplodeImg", [&] {
        if (!explodeImg) return;
        explodeImg->gameObject()->SetActive(false);
        explodeImg->SetColor({1, 1, 1, 1});
    });
}

void BoardTile::ResetAnimationImg() {
    Guarded("ResetAnimationImg", [&] {
        if (!animationImg) return;
        animationImg->gameObject()->SetActive(false);
        if (auto* rect = animationImg->rectTransform()) rect->SetAnchoredPosition({0, 0});
    });
}

// Undoes the push of the tile and number as well as the flight of the copy. The number rests 10
// below the centre, so it must not be set to zero like the others. Both are restored even when
// there is no copy image.
void BoardTile::ResetBlockImg() {
    Guarded("ResetBlockImg", [&] {
        if (tileImg)
            if (auto* rect = tileImg->rectTransform()) rect->SetAnchoredPosition({0, 0});
        if (numberText)
            if (auto* rect = numberText->rectTransform()) rect->SetAnchoredPosition({0, -10});
        if (!animationImg) return;
        engine::GameObject* copy = animationImg->gameObject();
        // The spin outlives the flight; at rest the copy stands upright, so it ends here.
        engine::Tweens::Kill(copy->GetInstanceID());
        copy->SetActive(false);
        if (auto* rect = animationImg->rectTransform()) rect->SetAnchoredPosition({0, 0});
        copy->transform()->SetLocalRotation(engine::Quaternion::identity());
    });
}

void BoardTile::Animatex3() {
    Guarded("Animatex3", [&] {
        if (!x3Effect) return;
        auto* rect = x3Effect->GetComponent<engine::RectTransform>();
        x3Effect->SetActive(true);
        engine::Color color;
        if (x3Glow && ConstData::ColorOf(Number(), color)) x3Glow->SetColor(color);
        if (rect == nullptr) return;
        // A running rise ends first, so the remembered position is always the rest one.
        engine::Tweens::Complete(static_cast<const engine::Object*>(rect));
        // The position is remembered so that OnComplete can put the label back; without this each
        // climb of 80 would start higher than the last.
        engine::Vector2 rest = rect->anchoredPosition();
        engine::Ref<engine::GameObject> label = x3Effect;
        engine::Ref<engine::RectTransform> target = rect;
        engine::Tweens::AnchorPos(rect, {rest.x, rest.y + 80.0f}, 1.0f)
            .SetEase(engine::Ease::Linear)
            .SetId(static_cast<const engine::Object*>(rect))
            .OnComplete([label, target, rest] {
                if (label) label->SetActive(false);
                if (target) target->SetAnchoredPosition(rest);
            });
    });
}

// Adds to the position it is given, so the caller has to clear it first. Half a tile width, 69.5,
// is used on both axes: RU adds (69.5, 69.5) and L adds (-69.5, 0). MAX leaves the position
// unchanged.
void BoardTile::CalcExplodeAnimationDistance(DIR dir, engine::Vector2& position) {
    constexpr float kHalf = ConstData::TILE_WIDTH / 2.0f;
    switch (dir) {
        case DIR::RU:
            position = {position.x + kHalf, position.y + kHalf};
            break;
        case DIR::R:
            position = {position.x + kHalf, position.y};
            break;
        case DIR::RD:
            position = {position.x + kHalf, position.y - kHalf};
            break;
        case DIR::LD:
            position = {position.x - kHalf, position.y - kHalf};
            break;
        case DIR::L:
            position = {position.x - kHalf, position.y};
            break;
        case DIR::LU:
            position = {position.x - kHalf, position.y + kHalf};
            break;
        default:
            break;
    }
}

void BoardTile::Initx3Effect() {
    Show(x3Effect, false);
}

// The animator and the pad are both taken from the side facing dir, so the two belong together.
// The number is hidden even when the direction is not valid.
void BoardTile::AnimateMergeSource(DIR dir, bool isFinish) {
    Guarded("AnimateMergeSource", [&] {
        std::int32_t side = OppositeSide(dir);
        if (side >= 0) {
            auto index = static_cast<std::size_t>(side);
            AnimateMerge(moveAnis[index].Get(), pads[index].Get(), isFinish);
        }
        Show(numberText, false);
    });
}

void BoardTile::AnimateMerge(engine::Animator* controller, engine::Image* pad, bool isFinish) {
    Guarded("AnimateMerge", [&] {
        if (controller == nullptr) return;
        controller->gameObject()->SetActive(true);
        engine::Color color;
        if (ConstData::ColorOf(Number(), color))
            if (auto* image = controller->gameObject()->GetComponent<engine::Image>()) image->SetColor(color);
        controller->Play(isFinish ? "NewHorizontal2" : "NewHorizontal3", -1, 0);
        // The still pad gives way to the moving piece on the same side.
        if (pad != nullptr && pad->gameObject()->activeSelf()) pad->gameObject()->SetActive(false);
    });
}

// Expects the cell to hold the merged number already. The animation therefore begins in the colour
// one below: for a new 4 it starts with the colour of 3, and OnMergeAniTrigger changes it on the
// way.
void BoardTile::AnimateMergeResult() {
    Guarded("AnimateMergeResult", [&] {
        Show(tileImg, false);
        Show(numberText, false);
        Show(mergeAni, true);
        engine::Color color;
        if (mergeAniImg && ConstData::ColorOf(Number() - 1, color)) mergeAniImg->SetColor(color);
        if (mergeAnimator) mergeAnimator->Play("Merge2", -1, 0);
    });
}

// Frame 6 turns the animated piece to the cell's own colour, and frame 15 brings the real tile
// back under it; other frames do nothing. A 7 gets its tile but no number text, and an empty cell
// gets neither.
void BoardTile::OnMergeAniTrigger(std::int32_t frame) {
    Guarded("OnMergeAniTrigger", [&] {
        std::int32_t n = Number();
        if (frame == 6) {
            engine::Color color;
            if (mergeAniImg && ConstData::ColorOf(n, color)) mergeAniImg->SetColor(color);
        } else if (frame == 15) {
            Show(tileImg, n >= 1 && n <= 7);
            Show(numberText, n >= 1 && n <= 6);
        }
    });
}

// A property that is absent leaves the present reference alone, so values set earlier survive.
void BoardTile::ReadProperties(const engine::TemplateProperties& properties) {
    Tile::ReadProperties(properties);
    // The names must stay in the order of DIR, since the pads, like the move animations below, are
    // indexed by direction number.
    static const char* kPads[] = {"pad_RU", "pad_R", "pad_RD", "pad_LD", "pad_L", "pad_LU"};
    for (std::size_t i = 0; i < 6; ++i)
        if (auto* pad = properties.GetReference<engine::Image>(kPads[i])) pads[i] = pad;
    if (auto* p = properties.GetReference<engine::Image>("animationImg")) animationImg = p;
    if (auto* p = properties.GetReference<engine::Image>("explodeImg")) explodeImg = p;
    if (auto* p = properties.GetReference<engine::Image>("shadowImg")) shadowImg = p;
    if (auto* p = properties.GetReference<engine::Image>("hammerImg")) hammerImg = p;
    if (auto* p = properties.GetReference<engine::GameObject>("sevenHelpInfo")) sevenHelpInfo = p;
    if (auto* p = properties.GetReference<engine::GameObject>("bombHelpInfo")) bombHelpInfo = p;
    if (auto* p = properties.GetReference<engine::GameObject>("bombObj")) bombObj = p;
    if (auto* p = properties.GetReference<engine::Text>("bombCountTxT")) bombCountTxT = p;
    if (auto* p = properties.GetReference<engine::GameObject>("removeParticle")) removeParticle = p;
    if (auto* p = properties.GetReference<engine::GameObject>("x3Effect")) x3Effect = p;
    if (auto* p = properties.GetReference<engine::Image>("x3Glow")) x3Glow = p;
    if (auto* p = properties.GetReference<engine::GameObject>("mergeAni")) mergeAni = p;
    static const char* kMoves[] = {"moveAni_RU", "moveAni_R", "moveAni_RD",
                                   "moveAni_LD", "moveAni_L", "moveAni_LU"};
    for (std::size_t i = 0; i < 6; ++i)
        if (auto* ani = properties.GetReference<engine::Animator>(kMoves[i])) moveAnis[i] = ani;
    // The same property is read as an object, an animator and an image, because different methods
    // need different parts of it.
    if (auto* p = properties.GetReference<engine::Animator>("mergeAni")) mergeAnimator = p;
    if (auto* p = properties.GetReference<engine::Image>("mergeAni")) mergeAniImg = p;
    if (auto* p = properties.GetReference<engine::Animator>("hammerAni")) {
        hammerAnimator = p;
        if (auto* image = p->gameObject()->GetComponent<engine::Image>()) hammerAniImg = image;
    }
    if (properties.Has("warnings")) {
        // Emptied first, so reading the properties again replaces the marks and does not add to
        // them.
        warnings.clear();
        for (auto* mark : properties.GetReferences<engine::Image>("warnings")) warnings.emplace_back(mark);
    }
    if (auto* p = properties.GetReference<Screens::Fireworks>("fireWork")) fireWork = p;
    if (auto* p = properties.GetReference<engine::Button>("sevenButton")) sevenButton = p;
    if (auto* p = properties.GetReference<engine::Button>("bombButton")) bombButton = p;
    // Has to follow the two button lookups above, as it skips a button that is not yet set.
    BindButtons();
    canPlaceBlock = properties.Get<bool>("canPlaceBlock", canPlaceBlock);
}

// The handlers hold a checked reference to the cell, so a click that arrives after the cell is
// gone does nothing.
void BoardTile::BindButtons() {
    engine::Ref<BoardTile> self(this);
    if (sevenButton)
        sevenButton->onClick.Add([self] {
            if (self) self->OnClickSeven();
        });
    if (bombButton)
        bombButton->onClick.Add([self] {
            if (self) self->OnClickBomb();
        });
}

}  // namespace Puzzle::View
