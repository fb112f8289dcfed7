#pragma once
// Stand-in for the Firebase app: the dependency check, completed on the worker thread after
// the settings' delay with their status or fault, and the default instance.
#include "sdk/firebase/FirebaseStandIn.h"

namespace FirebaseSdk {

class FirebaseApp {
  public:
    // Throws at once when the settings' fault is "start".
    static void CheckAndFixDependenciesAsync(Completion<DependencyStatus> completion);
    static FirebaseApp* DefaultInstance();
    // Disposes the default instance; the next DefaultInstance makes a new one.
    static void DisposeDefaultInstance();
    static bool HasDefaultInstance();
};

}  // namespace FirebaseSdk
