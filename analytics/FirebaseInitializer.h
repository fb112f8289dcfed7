#pragma once
// The Firebase bootstrap lives in analytics/firebase; this is the name the game includes.
#include "analytics/firebase/FirebaseInitializer.h"
