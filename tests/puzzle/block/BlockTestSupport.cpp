/*
 * Sets up an engine scene in which pooled blocks sit on a tray and pointer events are handed
 * straight to them. What a block passes on reaches the recording controller, which logs the call
 * and answers by the selection made on down: drag-before and up succeed only for the selected
 * block. Audio starts once for the suite, while the resource root, preferences, message port and
 * scene are set up around each test. Teardown ends the tweens before it destroys the objects.
 */
#include "tests/puzzle/block/BlockTestSupport.h"

#include <cmath>
#include <cstdlib>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Resources.h"
#include "engine/core/Transform.h"
#include "engine/input/InputModule.h"
#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RectTransform.h"
#include "foundation/diagnostics/Debugger.h"
#include "navigation/core/NavigationModule.h"
#include "navigation/core/PopupManager.h"
#include "presentation/pool/Pool.h"
#include "presentation/pool/PoolManager.h"
#include "presentation/sound/KVSound.h"
#include "presentation/sound/KVSoundHelper.h"

namespace block_test {

std::int32_t RecordingController::HandleBlockMouseDown(Block& block) {
    calls.push_back("down");
    selected = &block;
    return kSuccess;
}

std::int32_t RecordingController::HandleBlockMouseDragBefore(Block& block) {
    calls.push_back("before");
    return selected.Get() == &block ? kSuccess : kFail;
}

// Answers success without looking at the selection. Both vectors grow by one per call, so the same
// index in each belongs to the same drag.
std::int32_t RecordingController::HandleBlockMouseDrag(Block& block) {
    calls.push_back("drag");
    dragPositions.push_back(BlockTest::Anchored(&block));
    dragPointers.push_back(block.PointerPosition());
    return kSuccess;
}

std::int32_t RecordingController::HandleBlockMouseUp(Block& block) {
    calls.push_back("up");
    // Compared before the reset, which would otherwise make each release look like one from an
    // unselected block. A release from another block clears the selection too.
    bool mine = selected.Get() == &block;
    selected.Reset();
    return mine ? upAnswer : kFail;
}

int RecordingPort::Count(Flow::MessageKey key) const {
    int n = 0;
    for (Flow::MessageKey k : keys) n += k == key ? 1 : 0;
    return n;
}

void BlockTest::SetUpTestSuite() {
    // Has to be in place before audio starts, because SDL reads the driver name from the
    // environment. The 1 overwrites a value that is already set.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine::AudioSystem::Install();
    engine::AudioSystem::Initialize();
}

void BlockTest::SetUp() {
    engine::Resources::SetRoot(TIVRA_ASSETS_DIR);
    engine::PlayerPrefs::Install(std::make_unique<engine::MemoryPrefsStore>());
    Navlor::NavigationModule::Install();
    engine::InputModule::Install();
    Block::RegisterTemplateTypes();
    port = std::make_shared<RecordingPort>();
    Flow::MessageManager::SetPort(port);

    canvas = engine::GameObject::Create("Canvas");
    canvas->AddComponent<engine::RectTransform>();
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::GraphicRaycaster>();
    engine::GameObject* trayObject = engine::GameObject::Create("Tray", canvas->transform());
    tray = trayObject->AddComponent<engine::RectTransform>();
    // Matches the 720x1280 screen driver. ScreenOf relies on this: anchored (-200, -450) becomes
    // screen point (160, 190).
    tray->SetSizeDelta({720, 1280});
    engine::GameObject* controllerObject = engine::GameObject::Create("Controller");
    controller = controllerObject->AddComponent<RecordingController>();
    screen.Frame();
}

void BlockTest::TearDown() {
    // Running tweens go first, so that none acts on the objects destroyed below.
    engine::Tweens::KillAll();
    Flow::MessageManager::SetPort(nullptr);
    // The pools go too, so a block used in one test is not handed out in the next.
    for (auto* manager : engine::FindObjectsOfType<TivraModule::PoolManager>(true)) {
        engine::DestroyImmediate(manager->gameObject());
    }
    // The controller is created outside the canvas, so destroying the canvas would not remove it.
    if (controller != nullptr && controller->gameObject() != nullptr)
        engine::DestroyImmediate(controller->gameObject());
    if (canvas != nullptr) engine::DestroyImmediate(canvas);
    engine::Resources::SetRoot({});
}

Block* BlockTest::MakeBlock(const std::vector<TYPE>& types, bool canRotate, engine::Vector2 slot) {
    auto* block = TivraModule::Pool::GetItem<Block>("Block", tray);
    EXPECT_NE(block, nullptr);
    if (block == nullptr) return nullptr;
    auto* rect = dynamic_cast<engine::RectTransform*>(block->transform());
    rect->SetLocalScale(engine::Vector3::one());
    // The slot is set before the block is generated; the tests expect BlockOriginPos to equal it
    // afterwards.
    rect->SetAnchoredPosition(slot);
    EXPECT_EQ(block->GenerateBlock(7, types, canRotate, controller), kSuccess);
    return block;
}

namespace {
engine::PointerEventData At(engine::Vector2 screen) {
    engine::PointerEventData data;
    data.position = screen;
    return data;
}
}  // namespace

void BlockTest::Down(Block* block, engine::Vector2 point) {
    auto data = At(point);
    block->OnPointerDown(data);
}
void BlockTest::DragTo(Block* block, engine::Vector2 point) {
    auto data = At(point);
    block->OnDrag(data);
}
void BlockTest::Up(Block* block, engine::Vector2 point) {
    auto data = At(point);
    block->OnPointerUp(data);
}

std::vector<std::string> BlockTest::Sounds() {
    std::vector<std::string> out;
    // The result follows this order, not the order in which the sounds began, so tests can compare
    // whole lists.
    for (const char* name : {Block::kSoundPick, Block::kSoundRotate, Block::kSoundCannot}) {
        if (TivraModule::KVSoundHelper::IsPlaying(name)) out.push_back(name);
    }
    return out;
}

void BlockTest::StopSounds() {
    TivraModule::KVSoundHelper::StopAll();
}

float BlockTest::LocalZ(const Block* block) {
    return block->transform()->localEulerAngles().z;
}

float BlockTest::WorldZ(engine::Transform* t) {
    // The remainder lies between -360 and 360, so one correction is enough: 300 becomes -60, and
    // -180 becomes 180.
    float z = std::fmod(t->eulerAngles().z, 360.0f);
    if (z > 180.0f) z -= 360.0f;
    if (z <= -180.0f) z += 360.0f;
    return z;
}

engine::Vector2 BlockTest::Anchored(const Block* block) {
    return dynamic_cast<engine::RectTransform*>(block->transform())->anchoredPosition();
}

}  // namespace block_test
