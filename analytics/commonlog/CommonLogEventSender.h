#pragma once
// Passes the application's pause and resume to the common loggers that track something a
// pause affects. The first registration creates the one manager and adds it to the
// application-event listeners; after the quit notification nothing registers or hears more.
// Main thread only.
#include <cstddef>
#include <memory>
#include <vector>

namespace Analytics {

class ICommonLogger {
  public:
    virtual ~ICommonLogger() = default;
    // True when the app goes to the background, false when it comes back. Must not register
    // or unregister anything.
    virtual void OnPause(bool isPaused) = 0;
};

class CommonLogEventSender {
  public:
    // Appends (duplicates kept); false after the quit notification.
    static bool Register(ICommonLogger* logger);
    // Removes the first occurrence; false after the quit notification.
    static bool Unregister(ICommonLogger* logger);
    // To every registered logger, in registration order.
    static void SendOnPause(bool isPaused);
    // Once: stops for the rest of the process.
    static void SendOnQuit();

    static std::size_t RegisteredCount();
    static bool HasManager();
    static void ResetForTests();
};

}  // namespace Analytics
