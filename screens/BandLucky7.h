#pragma once
// The BandLucky7 effect lives with the other play-screen effects.
#include "screens/effects/BandLucky7.h"
