#pragma once
// Whether Firebase's start-up check has ended (succeeded or failed). Nothing starts Firebase
// on this machine, so its check counts as ended unless a test says otherwise; nothing obtains
// a push token either, so only tests raise OnTokenReceived.
#include <string>

#include "engine/core/Event.h"

namespace Analytics {

class FirebaseInitializer {
  public:
    static bool FinishedCheckFirebase() { return Flag(); }
    static void SetFinishedCheckFirebase(bool finished) { Flag() = finished; }
    // Raised with the device's push token once the bootstrap obtains it (sender null).
    static engine::Event<const void*, const std::string&>& OnTokenReceived() {
        static engine::Event<const void*, const std::string&> received;
        return received;
    }
    static void ResetForTests() {
        Flag() = true;
        OnTokenReceived().Clear();
    }

  private:
    static bool& Flag() {
        static bool finished = true;
        return finished;
    }
};

}  // namespace Analytics
