/*
 * Keeps a list of cheat operations per caller and turns it into buttons. AddCheatButtons copies a
 * caller's bound declarations into the registry; CheatView flattens the registry when it is
 * enabled, takes one pooled button per operation, and hands the buttons back when it is disabled.
 * A change to the registry while the view is open therefore shows only at its next enabling.
 */
#include "tools/devtools/CheatManager.h"

#include <algorithm>

#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/TemplateProperties.h"
#include "engine/core/TestResets.h"
#include "engine/ui/Text.h"
#include "engine/ui/widgets/Button.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "presentation/pool/Pool.h"
#include "tools/devtools/DeveloperDeclarations.h"

namespace Tools {

using TivraModule::TivraConstants;

// Process-wide like every singleton: put back after each test case.
CheatManager::CheatManager() {
    engine::TestResets::Add("Tools::CheatManager", [] { Instance().ResetForTests(); });
}

bool CheatManager::Has(const void* caller) const {
    return std::any_of(cheatInfos_.begin(), cheatInfos_.end(),
                       [caller](const auto& e) { return e.first == caller; });
}

// The caller's address is the key. A caller without bound declarations is still recorded, with an
// empty list, so Has answers true for it and a later call does not look again until
// RemoveCheatButtons has dropped the entry.
std::int32_t CheatManager::AddCheatButtons(const void* caller) {
    if (Has(caller)) return TivraConstants::Success;
    std::vector<CheatInfo> infos;
    if (const BoundDeclarations* bound = DeveloperDeclarations::Find(caller)) {
        for (const BoundDeclarations::Cheat& cheat : bound->cheats) {
            engine::Console::Log("attribute: " + cheat.buttonName);
            infos.push_back({caller, cheat.method, {cheat.buttonName}});
        }
    }
    cheatInfos_.emplace_back(caller, std::move(infos));
    return TivraConstants::Success;
}

std::int32_t CheatManager::RemoveCheatButtons(const void* caller) {
    std::erase_if(cheatInfos_, [caller](const auto& e) { return e.first == caller; });
    return TivraConstants::Success;
}

std::vector<CheatInfo> CheatManager::GetCheatInfos() const {
    std::vector<CheatInfo> all;
    for (const auto& [caller, infos] : cheatInfos_) all.insert(all.end(), infos.begin(), infos.end());
    return all;
}

void CheatView::ReadProperties(const engine::TemplateProperties& properties) {
    cheatParent_ = properties.GetReference<engine::Transform>("cheatParent");
    emptyNote_ = properties.GetReference<engine::GameObject>("emptyNote");
}

// Two callers with two cheats and one cheat give three buttons, the first caller's two leading. A
// pool miss, thrown or null, costs only that one button and the loop goes on.
void CheatView::OnEnable() {
    engine::Transform* parent = cheatParent_.Get();
    if (parent == nullptr) parent = transform();
    for (const CheatInfo& info : CheatManager::Instance().GetCheatInfos()) {
        CheatPadButton* button = nullptr;
        try {
            button = TivraModule::Pool::GetItem<CheatPadButton>(CheatPadButton::kTemplateName, parent);
        } catch (const std::exception& failure) {
            TivraModule::TivraLogger::LogWarning(std::string("CheatView: no CheatPadButton in the pool (") +
                                                 failure.what() + ")");
        }
        if (button == nullptr) continue;
        button->transform()->SetLocalScale({1, 1, 1});
        if (engine::Text* label = button->buttonName()) label->SetText(info.attribute.ButtonName);
        if (engine::Button* b = button->button()) {
            // The click handler keeps its own copy of the operation, because the list being looped
            // over is a temporary that ends with the loop.
            auto method = info.method;
            b->onClick.Add([method] {
                if (method) method();
            });
        }
        buttons_.emplace_back(button);
    }
    // Judged by the buttons really made, so the note also appears when cheats exist but the pool
    // supplied none.
    if (engine::GameObject* note = emptyNote_.Get()) note->SetActive(buttons_.empty());
}

void CheatView::OnDisable() {
    for (const engine::Ref<CheatPadButton>& button : buttons_)
        if (CheatPadButton* b = button.Get()) TivraModule::Pool::Abandon(b->gameObject());
    buttons_.clear();
}

}  // namespace Tools
