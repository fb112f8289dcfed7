#pragma once
// The store context's start-up, installed behind CofferoInstance: at the platform's fourth
// step it loads the catalogue, makes the store's wallet current and loads it, listens for
// pause and quit (each saves the wallet), and connects to the store in the background
// (waiting for the network, then the prices, then one restore on the Google store).
#include <cstdint>

#include "engine/tasks/Task.h"
#include "store/CofferoInstance.h"

namespace Store {

class StoreContext {
  public:
    // The game's installation: the starter, Coffero's connection, the packaged catalogue
    // when no loader is set, and the payer flag computed before the first scene.
    static void Install();

    static std::int32_t Start(CofferoInstance& context);
    // Waits for the network (once a second of scaled time), initialises the store, sets and
    // flushes the prices, restores on the Google store; Success or Fail.
    static engine::Task<std::int32_t> InitCoffero();
    // Saves the current wallet when it is loaded.
    static std::int32_t SaveWallet();
    // Whether the last start-up left a background connection running or done (tests).
    static bool ListenerRegistered();
    static void ResetForTests();
};

}  // namespace Store
