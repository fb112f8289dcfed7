#pragma once
// The level-clear record: the running part, the start values and the end values, each saved
// as the JSON text of its fields in declaration order (enumerations as numbers, missing texts
// and lists as null).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/storage/JsonMapping.h"

namespace Analytics {

// One goal of the level and its count at a moment.
struct ClearMissionInfo {
    std::string Name;
    std::int32_t Count = 0;
    TIVRA_JSON_FIELDS(ClearMissionInfo, Name, Count)
};

enum class WinInfo : std::int32_t { WIN = 1, FAIL = 0, CANCEL = -1 };
const char* ToString(WinInfo info);

enum class ClearTimeStamp : std::int32_t { PENDING = 0, PLAYING = 1, FINISHING = 2, DONE = 3 };

using MissionInfos = std::optional<std::vector<ClearMissionInfo>>;

struct ClearInfoDataMain {
    std::int32_t earnMoveCount = 0;
    std::int32_t continueCount = 0;
    std::optional<std::string> assetBundleVersion;
    std::optional<std::string> dynamicDifficulty;
    std::optional<std::string> stageName;  // frozen at the first pause
    std::optional<std::string> narrowness;
    std::vector<std::string> usedItems;       // duplicates kept
    std::vector<std::string> inventoryItems;  // a set, in insertion order
    std::optional<std::string> failReason;
    std::string customData;
    TIVRA_JSON_FIELDS(ClearInfoDataMain, earnMoveCount, continueCount, assetBundleVersion, dynamicDifficulty,
                      stageName, narrowness, usedItems, inventoryItems, failReason, customData)
};

struct ClearInfoDataOnStart {
    std::int32_t previousStar = 0;
    bool IsLastLv = false;  // the caller's first-try flag
    std::int32_t givenMove = 0;
    MissionInfos startMissionInfo;
    float playStart = 0;  // scaled game seconds
    TIVRA_JSON_FIELDS(ClearInfoDataOnStart, previousStar, IsLastLv, givenMove, startMissionInfo, playStart)
};

struct ClearInfoDataOnFinish {
    WinInfo winInfo = WinInfo::FAIL;
    std::int32_t currentStar = 0;
    std::int32_t leftMove = 0;
    MissionInfos finishMissionInfos;
    std::int64_t endScore = 0;
    float playEnd = 0;
    TIVRA_JSON_FIELDS(ClearInfoDataOnFinish, winInfo, currentStar, leftMove, finishMissionInfos, endScore, playEnd)
};

struct ClearInfoData {
    static constexpr std::size_t LogMaxLength = 99;
    ClearInfoDataMain Main;
    std::optional<ClearInfoDataOnStart> OnStart;
    std::optional<ClearInfoDataOnFinish> OnFinish;
};

}  // namespace Analytics
