/*
 * Plays an endless merge-and-explode demonstration on a small board of real cells. ReadProperties
 * keeps the slot objects, Awake makes one cell in each, and entering schedules a delayed message
 * that builds and starts the tween sequence. The sequence resets the board at the start of each
 * cycle, then combines timed callbacks, which change tiles and images, with tweens made by the
 * cells. The sequence handle is kept so that leaving, destroying or restarting can kill the loop.
 * Cells are addressed by fixed indexes, so the order of the slots matters.
 */
#include "screens/help/SevenHelpPopupHandler.h"

#include <string>

#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/TemplateProperties.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/tween/Tweens.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "presentation/effects/Fireworks.h"
#include "puzzle/view/ConstData.h"
#include "puzzle/view/ViewModule.h"
#include "screens/help/HelpPopups.h"
#include "screens/kit/ScreenKit.h"
#include "screens/popups/CommonPopupHandler.h"

namespace Screens {

using TivraModule::GuardRun;
using TivraModule::GuardStyle;

namespace {

// One string ties RegisterMessage, Invoke and CancelInvoke together; if they differed, the delayed
// start would not fire or could not be cancelled.
constexpr const char* kAnimateExplode = "AnimateExplode";

void ShowImage(const engine::Ref<engine::Image>& image) {
    if (image) image->gameObject()->SetActive(true);
}

// The thrown copy looks like the tile it stands for, also after the cell has emptied.
void DressCopy(const engine::Ref<Puzzle::View::BoardTile>& cell, Puzzle::View::BoardTile::TYPE type) {
    // The type is passed in because the cell may no longer hold it: cell 3 is emptied at 0.47 but
    // its copy is dressed as S at 1.02. When ColorOf finds no colour, the image keeps the one it
    // has.
    engine::Color color;
    if (cell && cell->animationImg &&
        Puzzle::View::ConstData::ColorOf(static_cast<std::int32_t>(type), color))
        cell->animationImg->SetColor(color);
}

// Returns null for a missing slot, and logs and returns null when the template yields no cell.
// Awake stores that null too, so later cells keep their indexes.
Puzzle::View::BoardTile* MakeCell(engine::GameObject* slot) {
    if (slot == nullptr) return nullptr;
    engine::GameObject* go =
        engine::Instantiate(Puzzle::View::ViewModule::BoardTileTemplate, slot->transform());
    auto* cell = go != nullptr ? go->GetComponent<Puzzle::View::BoardTile>() : nullptr;
    if (cell == nullptr) {
        engine::Console::LogError("SevenHelpPopupHandler: no board cell could be made in " + slot->GetName());
        return nullptr;
    }
    cell->InitBoardTile();
    // Cells begin empty, so the board stays blank until the first cycle's reset fills it.
    cell->SetTile(Puzzle::View::BoardTile::TYPE::EMPTY, true);
    return cell;
}

}  // namespace

void SevenHelpPopupHandler::ReadProperties(const engine::TemplateProperties& properties) {
    // Cleared first so that reading the properties again replaces the slots and does not append a
    // second set.
    cellSlots_.clear();
    for (auto* slot : properties.GetReferences<engine::GameObject>("cells")) cellSlots_.emplace_back(slot);
}

void SevenHelpPopupHandler::Awake() {
    GuardRun(GuardStyle::Game, "SevenHelpPopupHandler.Awake", [&] {
        boardTiles.clear();
        for (const auto& slot : cellSlots_) boardTiles.emplace_back(MakeCell(slot.Get()));
        // Has to follow the loop above, because it only reaches cells that already exist.
        MakeDemoCellsQuiet(gameObject());
        RegisterMessage(kAnimateExplode, [this](const std::any&) { AnimateExplode(); });
        TivraModule::Assertion::Check(
            Kit::ScreenKit::OnClick(gameObject(), "CloseButton", [this] { OnClickClose(); }),
            "SevenHelpPopupHandler.CloseButton");
        TivraModule::Assertion::Check(
            Kit::ScreenKit::OnClick(gameObject(), "OKButton", [this] { OnClickOk(); }),
            "SevenHelpPopupHandler.OKButton");
        // CheckInspectorMember: the demo board has to be there.
        bool bound = !boardTiles.empty();
        // One missing cell is enough to fail the check, and so is an empty slot list, through the
        // starting value.
        for (const auto& cell : boardTiles) bound = bound && static_cast<bool>(cell);
        TivraModule::Assertion::Check(bound, "SevenHelpPopupHandler.boardTiles");
    });
}

void SevenHelpPopupHandler::OnDestroy() {
    seq.Kill();
}

// Null means either an index past the end or a cell that could not be made; callers handle both
// alike.
SevenHelpPopupHandler::BoardTile* SevenHelpPopupHandler::Cell(std::size_t index) const {
    return index < boardTiles.size() ? boardTiles[index].Get() : nullptr;
}

void SevenHelpPopupHandler::SetCell(std::size_t index, TYPE type) const {
    if (BoardTile* cell = Cell(index)) cell->SetTile(type, true);
}

// Wraps a timed callback so that it does nothing once the popup is gone. The body may hold a plain
// this, because self is tested before it runs. The name is kept as a pointer, so it must outlive
// the sequence, as the string literals passed here do.
engine::TweenCallback SevenHelpPopupHandler::Step(const char* name, std::function<void()> body) {
    engine::Ref<SevenHelpPopupHandler> self(this);
    return [self, name, body = std::move(body)] {
        if (!self) return;
        GuardRun(GuardStyle::Game, name, body);
    };
}

void SevenHelpPopupHandler::OnWillEnter(const std::any& param) {
    GuardRun(GuardStyle::Game, "SevenHelpPopupHandler.OnWillEnter", [&] {
        PopupHandler::OnWillEnter(param);
        // Drops a start still pending from an earlier entry, so that two entries in quick
        // succession leave one start waiting.
        CancelInvoke(kAnimateExplode);
        Invoke(kAnimateExplode, kStartDelay);
    });
}

void SevenHelpPopupHandler::OnWillLeave() {
    GuardRun(GuardStyle::Game, "SevenHelpPopupHandler.OnWillLeave", [&] {
        PopupHandler::OnWillLeave();
        // A start still waiting would otherwise begin a loop on a closed popup.
        CancelInvoke(kAnimateExplode);
        // If the popup is left 0.3 seconds after its first entry, the start due at 0.5 has just
        // been cancelled and no sequence exists, so there is nothing to reset.
        if (!seq.Valid()) return;
        // Killed before the reset, so that no running tween changes the cells after they are put
        // back.
        seq.Kill();
        InitAnimateBlock();
    });
}

void SevenHelpPopupHandler::OnEscape() {
    ClosePopupWith(Name, std::any());
}
void SevenHelpPopupHandler::OnClickClose() {
    ClosePopupWith(Name, std::any());
}
void SevenHelpPopupHandler::OnClickOk() {
    ClosePopupWith(Name, std::any());
}

void SevenHelpPopupHandler::ResetImages() {
    GuardRun(GuardStyle::Game, "SevenHelpPopupHandler.ResetImages", [&] {
        // These are the cells whose images the sequence animates; 0 and 6 only change their tile
        // type.
        for (std::size_t i : {2u, 3u, 4u}) {
            if (BoardTile* cell = Cell(i)) {
                cell->ResetExplodeImg();
                cell->ResetBlockImg();
            }
        }
    });
}

// Images are reset before the tiles are set. The sevens go to 0, 3 and 6 and the sixes to 2 and 4;
// cells 1 and 5 are not touched and stay empty as MakeCell left them.
void SevenHelpPopupHandler::InitAnimateBlock() {
    GuardRun(GuardStyle::Game, "SevenHelpPopupHandler.InitAnimateBlock", [&] {
        ResetImages();
        SetCell(0, TYPE::S);
        SetCell(2, TYPE::NO6);
        SetCell(3, TYPE::S);
        SetCell(4, TYPE::NO6);
        SetCell(6, TYPE::S);
    });
}

void SevenHelpPopupHandler::AnimateExplode() {
    GuardRun(GuardStyle::Game, "SevenHelpPopupHandler.AnimateExplode", [&] {
        // Two sequences must not drive the same cells, so an earlier one ends before a new one is
        // built.
        seq.Kill();
        BoardTile* c2 = Cell(2);
        BoardTile* c3 = Cell(3);
        BoardTile* c4 = Cell(4);
        // All five cells are required before anything is built, so a partly made board starts no
        // loop.
        if (c2 == nullptr || c3 == nullptr || c4 == nullptr || Cell(0) == nullptr || Cell(6) == nullptr)
            throw TivraModule::NullReferenceException("SevenHelpPopupHandler.boardTiles");
        // The plain pointers serve only while the sequence is being built. Callbacks run later and
        // capture these references, which they test first.
        engine::Ref<BoardTile> r2(c2), r3(c3), r4(c4);

        engine::Sequence s = engine::Tweens::CreateSequence();
        // Placed at time 0 inside the sequence, so each restart sets the board up again before the
        // merge.
        s.InsertCallback(0.0f,
                         Step("SevenHelpPopupHandler.InitAnimateBlock", [this] { InitAnimateBlock(); }));
        // The two outer sevens disappear from their own cells, and cell 3 plays their movement in
        // from LD and RU.
        s.InsertCallback(0.3f, Step("SevenHelpPopupHandler.Merge", [this, r3] {
                             SetCell(0, TYPE::EMPTY);
                             SetCell(6, TYPE::EMPTY);
                             if (r3) {
                                 r3->AnimateMergeSource(DIR::LD, true);
                                 r3->AnimateMergeSource(DIR::RU, true);
                             }
                         }));
        // Cell 3 gives up its tile 0.05 seconds before its explosion image is shown at 0.52.
        s.InsertCallback(0.47f, Step("SevenHelpPopupHandler.Merged", [this] { SetCell(3, TYPE::EMPTY); }));
        s.InsertCallback(0.52f, Step("SevenHelpPopupHandler.Explode", [r3] {
                             if (r3) ShowImage(r3->explodeImg);
                         }));
        // The tween is created now, while the sequence is built, but starts at 0.52, together with
        // the callback that shows its image.
        s.Insert(0.52f, c3->AnimateExplodeMAX());
        s.InsertCallback(1.02f, Step("SevenHelpPopupHandler.Fireworks", [r3] {
                             if (!r3) return;
                             DressCopy(r3, TYPE::S);
                             ShowImage(r3->animationImg);
                             if (r3->fireWork) r3->fireWork->Play();
                         }));
        s.Insert(1.02f, c3->AnimateAfterExplode5());
        // The neighbours react 0.05 seconds after the centre's step at 1.02. Each gets two tweens
        // that start together, with L for cell 2 and R for cell 4.
        s.Insert(1.07f, c2->AnimateAfterExplode6(DIR::L));
        s.Insert(1.07f, c4->AnimateAfterExplode6(DIR::R));
        s.Insert(1.07f, c2->AnimateAfterExplode7(DIR::L));
        s.Insert(1.07f, c4->AnimateAfterExplode7(DIR::R));
        // The sixes leave their cells here and their copies take over, dressed as NO6, for the
        // tweens that start at the same moment.
        s.InsertCallback(1.22f, Step("SevenHelpPopupHandler.Ring", [r2, r4] {
                             for (const engine::Ref<BoardTile>& cell : {r2, r4}) {
                                 if (!cell) continue;
                                 DressCopy(cell, TYPE::NO6);
                                 cell->SetTile(TYPE::EMPTY, true);
                                 ShowImage(cell->animationImg);
                                 if (cell->fireWork) cell->fireWork->Play();
                             }
                         }));
        s.Insert(1.22f, c2->AnimateAfterExplode8(DIR::L, true));
        s.Insert(1.22f, c4->AnimateAfterExplode8(DIR::R, true));
        // One stop serves all three cells: the centre's fireworks have then run for 0.5 seconds
        // (from 1.02) and the neighbours' for 0.3 (from 1.22).
        s.InsertCallback(1.52f, Step("SevenHelpPopupHandler.FireworksStop", [r2, r3, r4] {
                             for (const engine::Ref<BoardTile>& cell : {r2, r3, r4})
                                 if (cell && cell->fireWork) cell->fireWork->Stop();
                         }));
        // The pause after the last step fills the cycle.
        const float built = s.Duration(false);
        // The length is taken for a single pass, before looping is set. If the steps last 1.82
        // seconds, 0.70 is added to reach 2.52; if they last 2.52 or longer, nothing is added and
        // the cycle takes as long as its steps.
        if (kCycle > built) s.AppendInterval(kCycle - built);
        s.SetLoops(-1, engine::LoopType::Restart);
        // Without this handle, OnWillLeave and OnDestroy could not stop the endless loop.
        seq = s;
    });
}

}  // namespace Screens
