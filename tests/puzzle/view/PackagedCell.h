#pragma once
// Board cells made the way the game makes them: the packaged "BoardTile" template from the
// pool, after ViewModule::Install. The board's merge-frame relay lives in a later library,
// so a stand-in of the same template type forwards the frames here.
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "platform/configuration/Configuration.h"
#include "presentation/pool/Pool.h"
#include "presentation/pool/PoolManager.h"
#include "presentation/pool/PoolSetting.h"
#include "puzzle/view/BoardTile.h"
#include "puzzle/view/ViewModule.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"

namespace puzzle_view_testing {

class MergeFrameRelay : public engine::Behaviour {
  public:
    MergeFrameRelay() {
        RegisterMessage("OnMergeAnimationTrigger", [this](const std::any& frame) {
            if (const int* f = std::any_cast<int>(&frame); f != nullptr && cell) cell->OnMergeAniTrigger(*f);
        });
    }
    void ReadProperties(const engine::TemplateProperties& properties) override {
        if (auto* c = properties.GetReference<Puzzle::View::BoardTile>("boardTile")) cell = c;
    }
    engine::Ref<Puzzle::View::BoardTile> cell;
};

inline void InstallPackagedCell() {
    Puzzle::View::ViewModule::Install();
    if (!engine::TemplateRegistry::IsComponentRegistered("MergeAnimationEventHandler"))
        engine::TemplateRegistry::RegisterComponent<MergeFrameRelay>("MergeAnimationEventHandler");
    engine::Resources::SetRoot(TIVRA_ASSETS_DIR);
    engine::PlayerPrefs::Install(std::make_unique<engine::MemoryPrefsStore>());
    TivraModule::ConfigurationSystem::Configuration::ResetForTests();
    TivraModule::PoolManager::SetSettingOverride(std::make_shared<TivraModule::PoolSetting>());
}

inline void RemovePool() {
    for (auto* manager : engine::FindObjectsOfType<TivraModule::PoolManager>(true))
        engine::DestroyImmediate(manager->gameObject());
    TivraModule::PoolManager::SetSettingOverride(nullptr);
    TivraModule::ConfigurationSystem::Configuration::ResetForTests();
}

inline Puzzle::View::BoardTile* TakeCell(engine::Transform* parent = nullptr) {
    auto* cell = TivraModule::Pool::GetItem<Puzzle::View::BoardTile>("BoardTile", parent);
    if (cell != nullptr) cell->InitBoardTile();
    return cell;
}

// Cells from the packaged template, with the console captured from before the first one.
class PackagedCellTest : public ::testing::Test {
  protected:
    void SetUp() override { InstallPackagedCell(); }
    void TearDown() override { RemovePool(); }
    Puzzle::View::BoardTile* Cell(engine::Transform* parent = nullptr) {
        Puzzle::View::BoardTile* cell = TakeCell(parent);
        EXPECT_NE(cell, nullptr);
        return cell;
    }

    testing_support::FramePump pump_;
    testing_support::CapturingConsole console_;
};

}  // namespace puzzle_view_testing
