#pragma once
// The registry of module contexts. The registry keeps them alive for the process; the same
// context added twice is initialised twice. Main thread only.
#include <cstddef>
#include <memory>

#include "engine/tasks/Task.h"
#include "platform/core/IModuleContext.h"
#include "platform/util/ProgressReporter.h"

namespace TivraPlatform {

class Module {
  public:
    static void AddModuleContext(std::shared_ptr<IModuleContext> context);
    // Start-up step 4: Initialize of every context in order, through the step runner.
    static engine::Task<void> InitAsync(ProgressReporter progress);
    static std::size_t Count();
    static void ResetForTests();
};

}  // namespace TivraPlatform
