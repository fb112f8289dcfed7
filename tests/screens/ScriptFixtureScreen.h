#pragma once
// A small screen for the script driver's tests, built the same way by the scripted game and
// by the test's own offscreen render: a background, "Play" (each tap counts on "Count" and
// turns the button green) and "Target", on a canvas scaled from 1080 x 1920 units.
#include "engine/core/GameObject.h"

namespace script_fixture {

engine::GameObject* BuildScreen();

}  // namespace script_fixture
