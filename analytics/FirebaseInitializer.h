#pragma once
// Whether Firebase's start-up check has ended (succeeded or failed). Nothing starts Firebase
// on this machine, so its check counts as ended unless a test says otherwise.
namespace Analytics {

class FirebaseInitializer {
  public:
    static bool FinishedCheckFirebase() { return Flag(); }
    static void SetFinishedCheckFirebase(bool finished) { Flag() = finished; }
    static void ResetForTests() { Flag() = true; }

  private:
    static bool& Flag() {
        static bool finished = true;
        return finished;
    }
};

}  // namespace Analytics
