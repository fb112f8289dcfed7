#pragma once
// Delayed and repeating calls of a component's registered messages, in scaled time.
// Internal to the object layer: components expose Invoke, CancelInvoke and IsInvoking.
#include <string>
#include <string_view>

namespace engine {

class Component;

class InvokeScheduler {
  public:
    static void Schedule(Component* host, std::string name, double delay, double repeatRate);
    // An empty name cancels every call of the host.
    static void Cancel(Component* host, std::string_view name);
    static bool IsScheduled(const Component* host, std::string_view name);
    // Fires the calls due by now; a call's host must be alive and active.
    static void Process();
    static void ResetForTests();
};

}  // namespace engine
