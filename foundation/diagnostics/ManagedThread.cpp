/*
 * Numbers threads from one atomic counter; an ended thread's id is not reused.
 */
#include "foundation/diagnostics/ManagedThread.h"

#include <atomic>

namespace TivraModule {

int ManagedThread::CurrentId() {
    static std::atomic<int> lastId{0};
    thread_local const int id = lastId.fetch_add(1) + 1;
    return id;
}

}  // namespace TivraModule
