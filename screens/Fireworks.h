#pragma once
// The Fireworks effect lives with the other play-screen effects.
#include "screens/effects/Fireworks.h"
