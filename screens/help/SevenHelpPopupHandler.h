#pragma once
// "SevenHelpPopup": a demo board on which three sevens merge, the merged seven explodes with
// fireworks and takes its two neighbouring sixes with it, over and over while the popup is
// open. The loop starts half a second after the popup enters; leaving stops it and puts the
// board back in its reset state.
//
// Demo cells: 0 and 6 lie along LD and RU of cell 3, 2 and 4 along L and R. The cells are
// made from the packaged "BoardTile" template in the slot objects the template names.
#include <any>
#include <vector>

#include "engine/core/Object.h"
#include "engine/tween/Tween.h"
#include "navigation/core/PopupHandler.h"
#include "puzzle/view/BoardTile.h"

namespace Screens {

class SevenHelpPopupHandler : public Navlor::PopupHandler {
  public:
    using BoardTile = Puzzle::View::BoardTile;
    using TYPE = BoardTile::TYPE;
    using DIR = BoardTile::DIR;

    static constexpr const char* Name = "SevenHelpPopup";
    static constexpr float kCycle = 2.52f;
    static constexpr double kStartDelay = 0.5;

    void OnWillEnter(const std::any& param) override;
    void OnWillLeave() override;
    void OnEscape() override;
    void OnClickClose();
    void OnClickOk();

    // Stops a running loop, then builds and plays a new endless one.
    void AnimateExplode();
    // The reset of a cycle's start.
    void InitAnimateBlock();
    void ResetImages();

    // "cells": the slot objects of the demo board, in index order.
    void ReadProperties(const engine::TemplateProperties& properties) override;

    std::vector<engine::Ref<BoardTile>> boardTiles;
    // Invalid until the first loop; after a stop, the stopped one.
    engine::Sequence seq;

  protected:
    void Awake() override;
    // A destroyed popup takes its loop along.
    void OnDestroy() override;

  private:
    BoardTile* Cell(std::size_t index) const;
    void SetCell(std::size_t index, TYPE type) const;
    engine::TweenCallback Step(const char* name, std::function<void()> body);

    std::vector<engine::Ref<engine::GameObject>> cellSlots_;
};

}  // namespace Screens
