#pragma once
// The attendance popup's class, for the callers that knew it here (its coin table).
#include "screens/attendance/DailyRewardPopupHandler.h"
