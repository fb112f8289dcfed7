/*
 * Keeps a process-wide, locked list of named reset callbacks and runs them in batches. RunAll
 * copies the entries not yet run, releases the lock, calls them, and looks again until nothing new
 * has been added.
 */
#include "engine/core/TestResets.h"

#include <exception>
#include <mutex>
#include <vector>

#include "engine/core/Console.h"

namespace engine {
namespace {

struct Entry {
    std::string name;
    std::function<void()> reset;
    bool first = false;
};

// Modules may first build their state on another thread, so adding is locked; the resets
// themselves run unlocked (one may add another).
struct ResetState {
    std::mutex mutex;
    std::vector<Entry> entries;
    bool running = false;
};

ResetState& R() {
    static auto* state = new ResetState();
    return *state;
}

// Returns true for a duplicate name too, keeping the earlier callback. Empty names are not
// compared, so several unnamed resets can coexist.
bool AddEntry(const std::string& name, std::function<void()> reset, bool first) {
    auto& r = R();
    std::lock_guard lock(r.mutex);
    if (!name.empty())
        for (const auto& e : r.entries)
            if (e.name == name) return true;
    r.entries.push_back(Entry{name, std::move(reset), first});
    return true;
}

// A standard exception is logged and swallowed, so one failing reset does not keep the later ones
// from running.
void RunOne(const Entry& entry) {
    try {
        if (entry.reset) entry.reset();
    } catch (const std::exception& e) {
        Console::LogError("test reset " + entry.name + " failed: " + e.what());
    }
}

}  // namespace

bool TestResets::Add(const std::string& name, std::function<void()> reset) {
    return AddEntry(name, std::move(reset), false);
}

bool TestResets::AddFirst(const std::string& name, std::function<void()> reset) {
    return AddEntry(name, std::move(reset), true);
}

void TestResets::RunAll() {
    auto& r = R();
    {
        std::lock_guard lock(r.mutex);
        // Also turns away a call from another thread, which returns without waiting for the pass
        // to end.
        if (r.running) return;
        r.running = true;
    }
    std::size_t done = 0;
    for (;;) {
        std::vector<Entry> batch;
        {
            std::lock_guard lock(r.mutex);
            if (done == r.entries.size()) {
                r.running = false;
                return;
            }
            // Copied because a reset may add an entry and so reallocate the list. With 5 entries
            // and one added meanwhile, the next round takes only index 5. The "first" ordering
            // holds within a batch, not across batches.
            batch.assign(r.entries.begin() + static_cast<std::ptrdiff_t>(done), r.entries.end());
            done = r.entries.size();
        }
        for (const auto& e : batch)
            if (e.first) RunOne(e);
        for (auto it = batch.rbegin(); it != batch.rend(); ++it)
            if (!it->first) RunOne(*it);
    }
}

bool TestResets::Running() {
    std::lock_guard lock(R().mutex);
    return R().running;
}

bool TestResets::Has(const std::string& name) {
    std::lock_guard lock(R().mutex);
    for (const auto& e : R().entries)
        if (e.name == name) return true;
    return false;
}

std::size_t TestResets::Count() {
    std::lock_guard lock(R().mutex);
    return R().entries.size();
}

}  // namespace engine
