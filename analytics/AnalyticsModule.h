#pragma once
// The analytics hub's start-up work by load phase: before the first scene the hub binds to
// the application's events and the quit request, and the action-event registry starts its
// counters and daily-reset timer; after it, the events kept at the last quit are sent again
// and the day's connection order advances. Before the splash screen the boot-time logger
// follows the first page's entry.
// Firebase's bootstrap and the crash reporter register their own phases here too.
namespace Analytics {

class AnalyticsModule {
  public:
    static void RegisterStartupHooks();
};

}  // namespace Analytics
