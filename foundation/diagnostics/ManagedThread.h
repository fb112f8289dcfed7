#pragma once
// Small per-thread ids (1, 2, 3, ... in order of first use), as log lines print them.
namespace TivraModule {

class ManagedThread {
  public:
    // The calling thread's id; assigned on its first call and kept for the thread's life.
    static int CurrentId();
};

}  // namespace TivraModule
