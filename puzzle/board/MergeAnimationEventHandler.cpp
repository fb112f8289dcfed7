/*
 * Carries frame events of the merge animation from the animated object to the cell that owns it.
 * The constructor subscribes to the message, the argument is reduced to a whole frame number, and
 * the cell is found through a stored reference or, failing that, by a search up the hierarchy.
 */
#include "puzzle/board/MergeAnimationEventHandler.h"

#include <any>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/TemplateProperties.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "puzzle/view/BoardTile.h"

namespace Puzzle::View {

void MergeAnimationEventHandler::Install() {
    engine::TemplateRegistry::RegisterComponent<MergeAnimationEventHandler>("MergeAnimationEventHandler");
}

MergeAnimationEventHandler::MergeAnimationEventHandler() {
    // The animator sends its frame events as messages with the frame as argument.
    RegisterMessage(kMessage, [this](const std::any& argument) {
        // any_cast matches the exact type only, so each numeric type is tried in turn; 15.0f
        // becomes 15. An argument of another type is still forwarded, as frame -1.
        std::int32_t frame = -1;
        if (const auto* i = std::any_cast<int>(&argument))
            frame = *i;
        else if (const auto* f = std::any_cast<float>(&argument))
            frame = static_cast<std::int32_t>(*f);
        else if (const auto* d = std::any_cast<double>(&argument))
            frame = static_cast<std::int32_t>(*d);
        OnMergeAnimationTrigger(frame);
    });
}

BoardTile* MergeAnimationEventHandler::Target() {
    if (!boardTile) {
        if (gameObject() == nullptr) return nullptr;
        // The cell found is stored, so the search runs once and later events reuse it.
        if (auto* cell = GetComponentInParent<BoardTile>(true)) boardTile = cell;
    }
    return boardTile.Get();
}

void MergeAnimationEventHandler::OnMergeAnimationTrigger(std::int32_t frame) {
    BoardTile* cell = Target();
    if (cell == nullptr) {
        TivraModule::TivraLogger::LogError("MergeAnimationEventHandler: no cell for frame " +
                                           std::to_string(frame));
        return;
    }
    cell->OnMergeAniTrigger(frame);
}

void MergeAnimationEventHandler::ReadProperties(const engine::TemplateProperties& properties) {
    Behaviour::ReadProperties(properties);
    if (auto* cell = properties.GetReference<BoardTile>("boardTile")) boardTile = cell;
}

// Can be called repeatedly on the same pooled cell: an existing handler is reused, and its target
// is set again each time. Null means the cell has neither a merge animator nor a merge object.
MergeAnimationEventHandler* MergeAnimationEventHandler::EnsureOn(BoardTile& cell) {
    engine::GameObject* holder = nullptr;
    if (cell.mergeAnimator)
        holder = cell.mergeAnimator->gameObject();
    else if (cell.mergeAni)
        holder = cell.mergeAni.Get();
    if (holder == nullptr) return nullptr;
    auto* handler = holder->GetComponent<MergeAnimationEventHandler>();
    if (handler == nullptr) handler = holder->AddComponent<MergeAnimationEventHandler>();
    if (handler != nullptr) handler->boardTile = &cell;
    return handler;
}

}  // namespace Puzzle::View
