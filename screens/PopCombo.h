#pragma once
// The PopCombo effect lives with the other play-screen effects.
#include "screens/effects/PopCombo.h"
