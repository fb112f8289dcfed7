// Opens the store given on the command line, saves A, leaves B unsaved, says "ready" and
// waits to be killed.
#include <unistd.h>

#include <cstdio>

#include "engine/prefs/SqlitePrefsStore.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: prefs_kill_helper <store file>\n");
        return 2;
    }
    auto store = engine::SqlitePrefsStore::Open(argv[1]);
    if (store == nullptr) return 1;
    store->SetString("A", "saved");
    if (!store->Save()) return 1;
    store->SetString("B", "unsaved");
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) pause();
}
