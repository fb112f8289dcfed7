#pragma once
// Puts the real game loggers and the free-continue rule behind the flow facades.
namespace Flow {

class LoggingModule {
  public:
    // Registers the installation to run before the first scene loads.
    static void Install();
    // Installs them now: the economy log, the action-event counters, the level-clear log
    // and the free-continue rule.
    static void InstallNow();
};

}  // namespace Flow
