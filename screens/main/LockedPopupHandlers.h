#pragma once
// The two mode-unlock popups ("Block3LockedPopup", "BombRotateLockedPopup"), one family that
// differs only in its constants, and the play page's "BoardSizePopup".
#include <any>
#include <cstdint>

#include "engine/core/Object.h"
#include "navigation/core/PopupHandler.h"

namespace engine {
class Text;
}

namespace Screens {

// What sets one lock popup apart.
struct LockedModeTraits {
    const char* name;
    const char* walletPlace;
    const char* inventoryPlace;
    std::int32_t economyFrom;  // Flow::LOG_FROM
    bool inventoryLogFirst;
    bool bombMode;  // the flag it sets: isUnLockBomb, else isUnLock3Block
};

class LockedPopupHandler : public Navlor::PopupHandler {
  public:
    // The coins to pay; the template sets it (0 unlocks for nothing, so both templates do).
    std::int32_t Cost = 0;
    engine::Ref<engine::Text> txtCost;
    engine::Ref<engine::Text> txtCoin;

    void OnWillEnter(const std::any& param) override;
    void OnEscape() override;
    void OnClickUnlock();
    void OnClickClose();
    void UpdateCoin();

    void ReadProperties(const engine::TemplateProperties& properties) override;
    virtual const LockedModeTraits& Traits() const = 0;

  protected:
    void Awake() override;
};

class Block3LockedPopupHandler final : public LockedPopupHandler {
  public:
    static constexpr const char* Name = "Block3LockedPopup";
    static constexpr std::int32_t DefaultCost = 2000;
    Block3LockedPopupHandler() { Cost = DefaultCost; }
    const LockedModeTraits& Traits() const override;
};

class BombRotateLockedPopupHandler final : public LockedPopupHandler {
  public:
    static constexpr const char* Name = "BombRotateLockedPopup";
    const LockedModeTraits& Traits() const override;
};

class BoardSizePopupHandler final : public Navlor::PopupHandler {
  public:
    static constexpr const char* Name = "BoardSizePopup";
    void OnClickSize(std::int32_t size);

  protected:
    void Awake() override;
};

}  // namespace Screens
