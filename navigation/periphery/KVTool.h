#pragma once
// The core module's KVTool: its texture and colour helpers are the foundation's own
// (TivraModule::Core::KVTool there), so this header only brings them in under this module.
#include "foundation/graphics/KVToolTexture.h"
