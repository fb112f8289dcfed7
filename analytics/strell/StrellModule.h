#pragma once
// The in-house log's start-up work: the loggers' critical lines go to TallyxLight from the
// first load phase on.
namespace Analytics {

class StrellModule {
  public:
    static void RegisterStartupHooks();
};

}  // namespace Analytics
