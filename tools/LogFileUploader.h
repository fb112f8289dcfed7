#pragma once
// The support log uploader as the game starts it. Until the support tools land, Initialize
// only records that it was called.
#include <cstdint>

#include "foundation/tasks/SingletonBehaviour.h"

namespace Tools {

class LogFileUploader : public TivraModule::SingletonBehaviour<LogFileUploader> {
  public:
    std::int32_t Initialize();

    static std::int32_t InitializeCalls();
    static void ResetForTests();
};

}  // namespace Tools
