#pragma once
// The puzzle's rules as plain values, for the game controller and its views. The board
// model is the source of truth; the views follow it and replay what changed.
//
// Which type carries which operations:
//   RuleTypes.h        GAME_MODE, PLAY_MODE, ITEM_MODE, DIFFICULTY, Tile::TYPE,
//                      ConstData::DIR, Block::ROTATION.
//   BoardModel         Board's rules: GenerateEmptyTiles, GenerateTilesByTutorial, GetTile,
//                      GetTileByIndex, IsValidBlock, GetNeighbours, GetSameNumberAtDirection,
//                      GetPlacedTile, GetEmptyBlockTileCount, GetKindOfNumbers,
//                      GetAvailableMergeNumbers, GetAvailableRotateFor2Tiles,
//                      GetPlaceableBlockTileCount, CanPlaceableBlockTileFor...Mode,
//                      GetBoardFillRate, CreateBomb, UpdateBomb, IsExplosionBomb,
//                      GetExplosionTile, BoardSave, SavePrevBoard, CalcTilePosition; and
//                      BoardTile's state: SetTile, PlaceBlock, CanPlaceBlock, SetBomb,
//                      InitBomb, IsHaveBomb, BombCountDown.
//   MergeRules         BaseGameManager's rules: CheckTargetBoardTile,
//                      GetConnectedTileWithSameNumber, the fold of coMergeTiles (PlanMerge,
//                      ApplyMerge), coExplodeMAXType (ExplodeMAXType), GetDirectionByPT,
//                      GetDirectionInOdd/InEven, GetReverseDirection, the merge and combo
//                      sound names, the timings; ResumeGame's cell (PickResumeCell).
//   TurnRules          coPlaceBlock's rule steps: placement, the pivot loop with chains and
//                      combos, the bomb turn; undo's turn counter.
//   TurnScore          CalculateMergedScoreSum, the bomb factor, UpdateScore's addition.
//   BlockSupply        BlockManager's rules: SetGameMode, SetTileTypeProbability,
//                      SetTileCountProbability, TurnOn, UpdateList, GetRandomBlock,
//                      TurnOnForSave, TurnOnForUndo, GetBlockInTrash, RemoveUsedBlock,
//                      AddCanUseType, GetCanUseMaxType, GetTileTypeWithProbability,
//                      GetTileCountWithProbability, GetRandomTileType, IsStraightSameBlock,
//                      IsExistCurrentBlock, TurnOnForTutorial, TurnOnForBombTutorial.
//   GameState          the controller's state as one value: BoardModel, BlockSupply, the
//                      score and the counters (what the saved game is written from).
//   BlockManagerState  the strategies NormalBlockManagerState, Block3BlockManagerState,
//                      BombBlockManagerState (UpdateCandidateBlocks..., GetTileTypes...,
//                      GetBlockCountTable).
//   PriceRules         CalculateCostOf... (one rule for the three items), GetClearRewardCoin.
//   DifficultyRules    CheckDifficulty, SetDifficultyBySet, ResetScoreCount.
#include "puzzle/rules/BlockManagerState.h"
#include "puzzle/rules/BlockSupply.h"
#include "puzzle/rules/BoardModel.h"
#include "puzzle/rules/DifficultyRules.h"
#include "puzzle/rules/GameState.h"
#include "puzzle/rules/MergeRules.h"
#include "puzzle/rules/OfferedBlock.h"
#include "puzzle/rules/PriceRules.h"
#include "puzzle/rules/RuleTypes.h"
#include "puzzle/rules/TurnRules.h"
#include "puzzle/rules/TurnScore.h"
