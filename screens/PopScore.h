#pragma once
// The PopScore effect lives with the other play-screen effects.
#include "screens/effects/PopScore.h"
