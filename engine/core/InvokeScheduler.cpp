/*
 * Keeps one process-wide list of pending named calls and sends them to their host components as
 * messages once their scaled time has come. Schedule adds entries, Cancel removes them, and
 * Process fires what is due in time order. Handlers may schedule or cancel during a pass, so
 * Process works from a snapshot of ids. The host's invokeCount_ is adjusted as its entries come
 * and go.
 */
#include "engine/core/InvokeScheduler.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeName.h"

namespace engine {
namespace {

struct Entry {
    std::uint64_t id;
    Ref<Component> host;
    // Matches by address, but host.Get() has to agree as well, since a new component may be
    // allocated where a dead one was.
    const Component* key;  // identity only, never dereferenced
    std::string name;
    double due;
    double rate;  // > 0 repeats
};

struct InvokeState {
    std::vector<Entry> entries;
    std::uint64_t lastId = 0;
};

InvokeState& I() {
    static auto* state = new InvokeState();
    return *state;
}

}  // namespace

void InvokeScheduler::Schedule(Component* host, std::string name, double delay, double repeatRate) {
    if (host == nullptr) return;
    if (!(delay >= 0)) delay = 0;  // negatives and NaN run on the next pass
    I().entries.push_back({++I().lastId, Ref<Component>(host), host, std::move(name), Time::time() + delay,
                           repeatRate > 0 ? repeatRate : 0});
    ++host->invokeCount_;
}

void InvokeScheduler::Cancel(Component* host, std::string_view name) {
    auto& entries = I().entries;
    auto removed = std::remove_if(entries.begin(), entries.end(), [&](const Entry& e) {
        return e.key == host && (name.empty() || e.name == name) && e.host.Get() == host;
    });
    int count = static_cast<int>(entries.end() - removed);
    entries.erase(removed, entries.end());
    if (host != nullptr) host->invokeCount_ = std::max(0, host->invokeCount_ - count);
}

bool InvokeScheduler::IsScheduled(const Component* host, std::string_view name) {
    for (auto& e : I().entries) {
        if (e.key == host && e.host.Get() == host && (name.empty() || e.name == name)) return true;
    }
    return false;
}

void InvokeScheduler::Process() {
    auto& entries = I().entries;
    if (entries.empty()) return;
    const double now = Time::time() + 1e-9;
    // Ids stay usable when a handler grows or shrinks entries, where iterators would not. Pairs
    // sort by time, then by id, so calls due together run in the order they were scheduled. A call
    // added by a handler waits for a later pass.
    std::vector<std::pair<double, std::uint64_t>> due;
    for (auto& e : entries) {
        if (e.due <= now) due.emplace_back(e.due, e.id);
    }
    std::sort(due.begin(), due.end());
    for (auto& [when, id] : due) {
        auto it =
            std::find_if(entries.begin(), entries.end(), [id = id](const Entry& e) { return e.id == id; });
        if (it == entries.end()) continue;  // cancelled by an earlier call
        Component* host = it->host.Get();
        // An inactive host loses the call for good, repeating or not; it is not held back until
        // reactivation.
        if (host == nullptr || host->IsBeingDestroyed() || host->gameObject() == nullptr ||
            !host->gameObject()->activeInHierarchy()) {
            if (host != nullptr) host->invokeCount_ = std::max(0, host->invokeCount_ - 1);
            entries.erase(it);
            continue;
        }
        // Copied because the entry may be erased below or by the handler itself.
        std::string name = it->name;
        if (it->rate > 0) {
            // Due at 1.0 with rate 0.5 and the time now 2.2: one call fires here, and those for
            // 1.5 and 2.0 follow in the next two passes.
            it->due += it->rate;  // a long frame catches up one call per frame
        } else {
            entries.erase(it);  // gone before the call, so the handler may invoke again
            host->invokeCount_ = std::max(0, host->invokeCount_ - 1);
        }
        if (!host->ReceiveMessage(name)) {
            Console::LogWarning(fmt::format("Invoke: {} on '{}' has no message '{}'",
                                            TypeNameOf(typeid(*host)), host->GetName(), name));
        }
    }
    // Dead hosts' entries go too.
    std::erase_if(entries, [](const Entry& e) { return !e.host; });
}

void InvokeScheduler::ResetForTests() {
    I().entries.clear();
}

}  // namespace engine
