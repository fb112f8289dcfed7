/*
 * Runs four looping demonstrations on real board cells. ReadProperties collects the slots and
 * Awake fills them with cells, so it must run first. StartAnimation hands timed steps to
 * StartLoop, which builds and repeats one sequence; StopAnimation goes through StopLoop, which
 * kills it and runs the page's InitAnimateBlock. The bomb, hammer and undo pages also run that
 * reset at time 0 of each pass, because their steps change tiles that no tween would rewind.
 */
#include "flow/help/HelpPage.h"

#include <stdexcept>
#include <string>

#include "engine/core/Console.h"
#include "engine/core/Template.h"
#include "engine/core/TemplateProperties.h"
#include "engine/tween/Tweens.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "presentation/sound/KVSoundHelper.h"
#include "puzzle/view/ViewModule.h"

namespace Flow {

namespace {

using TivraModule::GuardRun;
using TivraModule::GuardStyle;

constexpr float kFingerUp = 1.2f;
constexpr float kFingerDown = 0.8f;
constexpr float kFingerTime = 0.5f;

void Show(const engine::Ref<engine::GameObject>& object, bool active) {
    if (object) object->SetActive(active);
}

}  // namespace

// --- the common frame ---

void HelpPage::ReadProperties(const engine::TemplateProperties& properties) {
    // Cleared first, so a second read replaces the slots instead of appending to them and shifting
    // the indexes.
    cellSlots_.clear();
    for (auto* slot : properties.GetReferences<engine::GameObject>("cells")) cellSlots_.emplace_back(slot);
}

void HelpPage::Awake() {
    GuardRun(GuardStyle::Game, "HelpPage.Awake", [&] {
        boardTiles.clear();
        // A slot that yields no cell still adds an empty entry. This keeps the index of each cell
        // equal to that of its slot, which the fixed indexes in the pages rely on.
        for (const auto& slot : cellSlots_) boardTiles.emplace_back(MakeCell(slot.Get()));
    });
}

void HelpPage::OnDestroy() {
    seq.Kill();
}

HelpPage::BoardTile* HelpPage::MakeCell(engine::GameObject* slot) {
    if (slot == nullptr) return nullptr;
    engine::GameObject* go =
        engine::Instantiate(Puzzle::View::ViewModule::BoardTileTemplate, slot->transform());
    BoardTile* cell = go != nullptr ? go->GetComponent<BoardTile>() : nullptr;
    if (cell == nullptr) {
        engine::Console::LogError("HelpPage: no board cell could be made in " + slot->GetName());
        return nullptr;
    }
    cell->InitBoardTile();
    cell->SetTile(TYPE::EMPTY, true);
    return cell;
}

HelpPage::BoardTile* HelpPage::MakeBlockCell(engine::GameObject* slot) {
    BoardTile* cell = MakeCell(slot);
    // Only the background object is switched off; the cell itself is set up exactly as a board
    // cell.
    if (cell != nullptr && cell->bg) cell->bg->gameObject()->SetActive(false);
    return cell;
}

HelpPage::BoardTile* HelpPage::Cell(std::size_t index) const {
    // An index past the end gives null just like an empty entry, so a page with fewer slots skips
    // those cells instead of failing.
    return index < boardTiles.size() ? boardTiles[index].Get() : nullptr;
}

void HelpPage::SetCell(std::size_t index, TYPE type) const {
    if (BoardTile* cell = Cell(index)) cell->SetTile(type, true);
}

void HelpPage::StartLoop(const char* name, float cycle, const std::function<void(engine::Sequence&)>& build) {
    GuardRun(GuardStyle::Game, name, [&] {
        // The old loop ends before the new one is built, so two sequences never drive the same
        // cells.
        seq.Kill();
        engine::Sequence next = engine::Tweens::CreateSequence();
        build(next);
        // The pause after the last step fills the cycle to its full length.
        float built = next.Duration(false);
        // On the wastebasket page the last tween starts at 1.6 and lasts 1 second, so 2.6 of the
        // 2.9 seconds are built and 0.3 is appended. Steps that already reach the cycle get no
        // pause, and the loop then lasts as long as they do.
        if (cycle > built) next.AppendInterval(cycle - built);
        next.SetLoops(-1, engine::LoopType::Restart);
        // Stored only once complete: if build throws, seq still holds the killed sequence and not
        // a half-built one.
        seq = next;
    });
}

void HelpPage::StopLoop(const char* name, const std::function<void()>& reset) {
    GuardRun(GuardStyle::Game, name, [&] {
        if (!seq.Valid()) return;
        // Killed before the reset, so no later step can overwrite the rest state.
        seq.Kill();
        reset();
    });
}

engine::TweenCallback HelpPage::Step(const char* name, std::function<void()> body) {
    // The bodies capture a raw this, so the reference is tested before each run; a callback that
    // outlives the page then returns without touching it.
    engine::Ref<HelpPage> self(this);
    return [self, name, body = std::move(body)] {
        if (!self) return;
        GuardRun(GuardStyle::Game, name, body);
    };
}

void HelpPage::Press(engine::GameObject* finger) {
    if (finger == nullptr) return;
    engine::Transform* t = finger->transform();
    // Ends a release that may still be running on this finger, which would otherwise pull the
    // scale against the new press.
    engine::Tweens::Kill(static_cast<const engine::Object*>(t));
    // Every press starts from the large scale, whatever the last move left, and shrinks from 1.2
    // to 0.8 in half a second.
    t->SetLocalScale({kFingerUp, kFingerUp, kFingerUp});
    engine::Tweens::Scale(t, kFingerDown, kFingerTime).SetEase(engine::Ease::InQuad);
}

void HelpPage::Release(engine::GameObject* finger) {
    if (finger == nullptr) return;
    // No start scale is set, so the finger grows from wherever it is. The pages press at 0.3 and
    // release at 0.8, just when the half-second press ends.
    engine::Tweens::Scale(finger->transform(), kFingerUp, kFingerTime).SetEase(engine::Ease::OutQuad);
}

// --- the bomb page ---

void BombPage::ReadProperties(const engine::TemplateProperties& properties) {
    HelpPage::ReadProperties(properties);
    BlockAniObj = properties.GetReference<engine::RectTransform>("BlockAniObj");
    blockSlot_ = properties.GetReference<engine::GameObject>("blockSlot");
}

void BombPage::Awake() {
    HelpPage::Awake();
    GuardRun(GuardStyle::Game, "BombPage.Awake", [&] {
        // This cell belongs to the sliding block and is kept out of boardTiles, so Cell and
        // SetCell never reach it.
        if (blockSlot_) block = MakeBlockCell(blockSlot_.Get());
    });
}

void BombPage::StartAnimation() {
    GuardRun(GuardStyle::Game, "BombPage.StartAnimation", [&] {
        // Checked before StartLoop, so a missing block leaves the current sequence untouched.
        if (!BlockAniObj) throw std::runtime_error("BombPage.BlockAniObj is not bound");
        // The resting place is read at the start, because both the slide target and every later
        // reset are computed from it.
        engine::Vector2 at = BlockAniObj->anchoredPosition();
        originalPos = {at.x, at.y, 0};
        StartLoop("BombPage.StartAnimation", kCycle, [&](engine::Sequence& s) {
            s.InsertCallback(0.0f, Step("InitAnimateBlock", [this] { InitAnimateBlock(); }));
            // The slide runs from 0.5 to 1.0 and ends 200 units to the left, exactly when the next
            // step swaps the block for a board tile.
            s.Insert(0.5f, engine::Tweens::AnchorPos(BlockAniObj.Get(),
                                                     {originalPos.x - kSlide, originalPos.y}, 0.5f)
                               .SetEase(engine::Ease::InOutQuad));
            s.InsertCallback(1.0f, Step("TileMergeAnimate1", [this] { TileMergeAnimate1(); }));
            // The 0.3 second gap lets the placed tile be seen before it merges.
            s.InsertCallback(1.3f, Step("TileMergeAnimate2", [this] { TileMergeAnimate2(); }));
        });
    });
}

void BombPage::StopAnimation() {
    StopLoop("BombPage.StopAnimation", [this] { InitAnimateBlock(); });
}

void BombPage::InitAnimateBlock() {
    GuardRun(GuardStyle::Game, "BombPage.InitAnimateBlock", [&] {
        // Every cell is emptied first, since the previous pass leaves the merged NO3 in cell 3.
        for (const auto& cell : boardTiles)
            if (cell) cell->SetTile(TYPE::EMPTY, true);
        for (std::size_t i : {0u, 2u, 4u, 6u}) SetCell(i, TYPE::NO2);
        for (std::size_t i : {0u, 2u, 4u, 6u})
            if (BoardTile* cell = Cell(i)) cell->SetBombNotAnimate(7, true);
        if (block) block->SetTile(TYPE::NO2, true);
        // The merge step hides the block at the end of its slide, so each pass must move it back
        // and show it again.
        if (BlockAniObj) {
            BlockAniObj->SetAnchoredPosition({originalPos.x, originalPos.y});
            BlockAniObj->gameObject()->SetActive(true);
        }
    });
}

void BombPage::TileMergeAnimate1() {
    GuardRun(GuardStyle::Game, "BombPage.TileMergeAnimate1", [&] {
        // The moving block disappears in the same step that gives cell 3 the same tile, so the
        // block seems to settle on the board.
        if (BlockAniObj) BlockAniObj->gameObject()->SetActive(false);
        SetCell(3, TYPE::NO2);
    });
}

void BombPage::TileMergeAnimate2() {
    GuardRun(GuardStyle::Game, "BombPage.TileMergeAnimate2", [&] {
        static constexpr DIR kDirs[] = {DIR::R, DIR::L, DIR::RU, DIR::LD};
        // The four outer cells that merge into cell 3; cells 1 and 5 stay empty throughout.
        static constexpr std::size_t kRing[] = {0, 2, 4, 6};
        BoardTile* centre = Cell(3);
        if (centre != nullptr)
            for (DIR dir : kDirs) centre->SetPadActive(dir, true);
        for (std::size_t i : kRing)
            if (BoardTile* cell = Cell(i)) cell->SetActualTileActive(false);
        for (std::size_t i : kRing)
            if (BoardTile* cell = Cell(i)) cell->SetNumberTextActive(false);
        if (centre != nullptr) {
            for (DIR dir : kDirs) centre->AnimateMergeSource(dir, true);
            centre->SetNumberTextActive(false);
            centre->SetActualTile7Active(false);
            // The centre takes the merged result: the four outer NO2 tiles and its own become one
            // NO3.
            centre->SetTile(TYPE::NO3, true);
        }
        // The outer cells were only hidden above; this makes them truly empty, and it comes after
        // the centre's merge animation has been started.
        for (std::size_t i : kRing) SetCell(i, TYPE::EMPTY);
    });
}

// --- the hammer page ---

void HammerPage::ReadProperties(const engine::TemplateProperties& properties) {
    HelpPage::ReadProperties(properties);
    finger1 = properties.GetReference<engine::GameObject>("finger1");
    finger2 = properties.GetReference<engine::GameObject>("finger2");
    hammerBg = properties.GetReference<engine::Image>("hammerBg");
}

// The first finger presses at 0.3 and aiming begins at 0.8; the second finger presses at 1.8 and
// the tile is smashed at 2.8. The remaining 2.5 seconds of the 5.3 second cycle show the result.
void HammerPage::StartAnimation() {
    StartLoop("HammerPage.StartAnimation", kCycle, [&](engine::Sequence& s) {
        s.InsertCallback(0.0f, Step("InitAnimateBlock", [this] { InitAnimateBlock(); }));
        s.InsertCallback(0.3f, Step("HammerPage.Press1", [this] {
                             Show(finger1, true);
                             Press(finger1.Get());
                         }));
        s.InsertCallback(0.8f, Step("HammerPage.Aim", [this] {
                             if (hammerBg) hammerBg->SetColor(kTeal.ToColor());
                             // All five filled cells blink as possible targets while the
                             // background is teal.
                             for (std::size_t i : {0u, 2u, 3u, 4u, 6u})
                                 if (BoardTile* cell = Cell(i)) cell->BlinkBlock(true);
                             Release(finger1.Get());
                         }));
        s.InsertCallback(1.8f, Step("HammerPage.Press2", [this] {
                             Show(finger1, false);
                             Show(finger2, true);
                             Press(finger2.Get());
                         }));
        s.InsertCallback(2.8f, Step("HammerPage.Smash", [this] {
                             Show(finger2, false);
                             if (BoardTile* cell = Cell(3)) cell->UseHammer(true);
                             // Cell 3 is left out because UseHammer has just acted on it; its
                             // blinking is switched off by the reset at the start of the next
                             // pass.
                             for (std::size_t i : {0u, 2u, 4u, 6u})
                                 if (BoardTile* cell = Cell(i)) cell->BlinkBlock(false);
                             if (hammerBg) hammerBg->SetColor(kDark.ToColor());
                         }));
    });
}

void HammerPage::StopAnimation() {
    StopLoop("HammerPage.StopAnimation", [this] { InitAnimateBlock(); });
}

void HammerPage::InitAnimateBlock() {
    GuardRun(GuardStyle::Game, "HammerPage.InitAnimateBlock", [&] {
        static constexpr struct {
            std::size_t index;
            TYPE type;
        } kCells[] = {{0, TYPE::NO6}, {2, TYPE::NO6}, {3, TYPE::NO5}, {4, TYPE::NO6}, {6, TYPE::NO6}};
        for (const auto& c : kCells) {
            if (BoardTile* cell = Cell(c.index)) {
                cell->SetTile(c.type, true);
                // Needed when the page is stopped between aiming and smashing, while the cells
                // still blink.
                cell->BlinkBlock(false);
            }
        }
        if (hammerBg) hammerBg->SetColor(kDark.ToColor());
        // Only the second finger is hidden here; the first keeps the state its last step gave it.
        Show(finger2, false);
    });
}

// --- the undo page ---

void UndoPage::ReadProperties(const engine::TemplateProperties& properties) {
    HelpPage::ReadProperties(properties);
    finger = properties.GetReference<engine::GameObject>("finger");
    undoCurtain = properties.GetReference<engine::GameObject>("undoCurtain");
}

void UndoPage::StartAnimation() {
    StartLoop("UndoPage.StartAnimation", kCycle, [&](engine::Sequence& s) {
        s.InsertCallback(0.0f, Step("InitAnimateBlock", [this] {
                             InitAnimateBlock();
                             // Hidden in this step and not in InitAnimateBlock, which
                             // StopAnimation also runs, so stopping leaves the curtain alone.
                             Show(undoCurtain, false);
                         }));
        s.InsertCallback(0.3f, Step("UndoPage.Press", [this] { Press(finger.Get()); }));
        // Half a second after the press, so the finger lifts as the press completes and the
        // curtain appears at that moment.
        s.InsertCallback(0.8f, Step("UndoPage.Release", [this] {
                             Show(undoCurtain, true);
                             Release(finger.Get());
                         }));
        s.InsertCallback(1.8f, Step("UndoPage.Undo", [this] {
                             TivraModule::KVSoundHelper::Play("undo", false, 1.0f);
                             // Emptying cell 3 is the undo itself; cells 4, 5 and 6 keep their
                             // tiles, so only the last placed one seems to go.
                             SetCell(3, TYPE::EMPTY);
                         }));
    });
}

void UndoPage::StopAnimation() {
    StopLoop("UndoPage.StopAnimation", [this] { InitAnimateBlock(); });
}

void UndoPage::ResetImages() {
    // Only cell 3 needs this, being the one cell the loop empties and refills.
    if (BoardTile* cell = Cell(3)) {
        cell->ResetExplodeImg();
        cell->ResetBlockImg();
    }
}

void UndoPage::InitAnimateBlock() {
    GuardRun(GuardStyle::Game, "UndoPage.InitAnimateBlock", [&] {
        // The images are reset before SetCell gives the cell its new tile, so the reset cannot
        // disturb what the tile draws.
        ResetImages();
        SetCell(3, TYPE::NO5);
        SetCell(4, TYPE::NO6);
        SetCell(5, TYPE::NO5);
        SetCell(6, TYPE::NO6);
    });
}

// --- the wastebasket page ---

void WastebasketPage::ReadProperties(const engine::TemplateProperties& properties) {
    HelpPage::ReadProperties(properties);
    inBlockAni = properties.GetReference<engine::RectTransform>("inBlockAni");
    inBlockRoot = properties.GetReference<engine::RectTransform>("inBlockRoot");
    outBlockAni = properties.GetReference<engine::RectTransform>("outBlockAni");
    outBlockRoot = properties.GetReference<engine::RectTransform>("outBlockRoot");
    wastebasket = properties.GetReference<Puzzle::View::Wastebasket>("wastebasket");
    inBlockSlot_ = properties.GetReference<engine::GameObject>("inBlockSlot");
    outBlockSlot_ = properties.GetReference<engine::GameObject>("outBlockSlot");
}

void WastebasketPage::Awake() {
    HelpPage::Awake();
    GuardRun(GuardStyle::Game, "WastebasketPage.Awake", [&] {
        // The thrown block and the one that replaces it.
        if (inBlockSlot_) inBlock = MakeBlockCell(inBlockSlot_.Get());
        if (outBlockSlot_) outBlock = MakeBlockCell(outBlockSlot_.Get());
        // The two tiles are set once here. The loop and InitAnimateBlock only move and scale the
        // blocks and never change their tiles.
        if (inBlock) inBlock->SetTile(TYPE::NO4, true);
        if (outBlock) outBlock->SetTile(TYPE::NO2, true);
    });
}

void WastebasketPage::StartAnimation() {
    StartLoop("WastebasketPage.StartAnimation", kCycle, [&](engine::Sequence& s) {
        // This runs inside build, after StartLoop has killed the previous sequence. Throwing here
        // skips the assignment to seq, so no loop plays with a block missing.
        if (!inBlockAni || !inBlockRoot || !outBlockAni || !outBlockRoot)
            throw std::runtime_error("WastebasketPage: a block is not bound");
        const std::vector<engine::Vector3> curve = {{150, 0, 0}, {0, 67.5f, 0}, {-150, 0, 0}};
        // The same arc run backwards: the thrown block goes from x 150 to -150 and the new one
        // from -150 to 150, both passing through height 67.5.
        const std::vector<engine::Vector3> back(curve.rbegin(), curve.rend());
        s.Insert(
            0.0f,
            engine::Tweens::LocalPath(inBlockAni.Get(), curve, 1.0f, 10).SetEase(engine::Ease::InOutQuad));
        // Shrinking overlaps the flight: the path ends at 1.0 and the scale reaches 0 at 1.3.
        // Position and scale are tweened on two separate transforms.
        s.Insert(0.3f, engine::Tweens::Scale(inBlockRoot.Get(), 0.0f, 1.0f).SetEase(engine::Ease::OutQuad));
        s.InsertCallback(0.7f, Step("WastebasketPage.Open", [this] {
                             if (wastebasket) wastebasket->AnimateOpen();
                         }));
        // The lid is told to close 0.22 seconds after it is told to open, shortly before the
        // flight ends at 1.0.
        s.InsertCallback(0.92f, Step("WastebasketPage.Close", [this] {
                             if (wastebasket) wastebasket->AnimateClose(false);
                         }));
        s.Insert(
            1.5f,
            engine::Tweens::LocalPath(outBlockAni.Get(), back, 1.0f, 10).SetEase(engine::Ease::InOutQuad));
        // Only the end scale is given, so the growth shows only if outBlockRoot starts smaller, as
        // InitAnimateBlock leaves it at 0. No reset step is inserted on this page; the Restart
        // loop takes the tweens back to their beginning.
        s.Insert(1.6f, engine::Tweens::Scale(outBlockRoot.Get(), 1.0f, 1.0f).SetEase(engine::Ease::OutQuad));
    });
}

void WastebasketPage::StopAnimation() {
    StopLoop("WastebasketPage.StopAnimation", [this] { InitAnimateBlock(); });
}

void WastebasketPage::InitAnimateBlock() {
    GuardRun(GuardStyle::Game, "WastebasketPage.InitAnimateBlock", [&] {
        // The rest positions equal the starting points of the two paths, 150 and -150, so a new
        // start does not jump.
        if (inBlockAni) inBlockAni->SetAnchoredPosition({150, 0});
        if (outBlockAni) outBlockAni->SetAnchoredPosition({-150, 0});
        if (inBlockRoot) inBlockRoot->SetLocalScale({1, 1, 1});
        // Scale 0 hides the replacement block until its own tween grows it.
        if (outBlockRoot) outBlockRoot->SetLocalScale({0, 0, 0});
        if (wastebasket) wastebasket->AnimateClose(false);
    });
}

}  // namespace Flow
