/*
 * Keeps a list of running reachability routines and hands out an integer key for each, by which
 * the caller can later remove it. The three adding methods differ only in the kind of routine they
 * start; they share TakeKey for the number and Add for the storing. The list and the key counter
 * sit in one function-local state object, whose first use also registers the test reset.
 */
#include "foundation/network/NetworkChecker.h"

#include "engine/core/Console.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/TestResets.h"

namespace TivraModule::Network {
namespace {

struct CheckerState {
    // The last key handed out, so the first one is 1 and 0 stays free to mean "no checker".
    std::int32_t nextKey = 0;
    std::vector<std::shared_ptr<CheckRoutine>> routineList;
};

CheckerState& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraModule::Network::NetworkChecker", &NetworkChecker::ResetForTests);
    static CheckerState state;
    return state;
}

std::int32_t TakeKey() {
    // Keys only grow; one past the largest value would overflow, so the count stops there.
    if (S().nextKey == INT32_MAX) return 0;
    return ++S().nextKey;
}

}  // namespace

std::int32_t NetworkChecker::Add(std::shared_ptr<CheckRoutine> routine, std::int32_t key) {
    if (!routine) {
        engine::Console::LogError("NetworkChecker: a checker needs a callback");
        return 0;
    }
    S().routineList.push_back(std::move(routine));
    return key;
}

std::int32_t NetworkChecker::AddCheckerWithPing(std::string targetDomain, std::uint8_t maxTryCount,
                                                float tryInterval, float reachableInterval,
                                                Callback callback) {
    // Checked before TakeKey, so a refused call uses up no number: after key 1, a call without a
    // callback answers 0 and the next valid one gets 2.
    if (!callback) return Add(nullptr, 0);
    std::int32_t key = TakeKey();
    // The same key goes into the routine and back to the caller, because RemoveChecker finds a
    // routine by comparing its key().
    return Add(CheckRoutine::Start<PingCheckRoutine>(maxTryCount, tryInterval, reachableInterval, key,
                                                     std::move(callback), std::move(targetDomain)),
               key);
}

std::int32_t NetworkChecker::AddCheckerWithHttpHead(std::string targetUrl, std::uint8_t maxTryCount,
                                                    float tryInterval, float reachableInterval,
                                                    Callback callback) {
    if (!callback) return Add(nullptr, 0);
    std::int32_t key = TakeKey();
    return Add(CheckRoutine::Start<HeadCheckRoutine>(maxTryCount, tryInterval, reachableInterval, key,
                                                     std::move(callback), std::move(targetUrl)),
               key);
}

std::int32_t NetworkChecker::AddCheckerWithEngineDefault(std::uint8_t maxTryCount, float tryInterval,
                                                         float reachableInterval, Callback callback) {
    if (!callback) return Add(nullptr, 0);
    std::int32_t key = TakeKey();
    return Add(CheckRoutine::Start<EngineDefaultCheckRoutine>(maxTryCount, tryInterval, reachableInterval,
                                                              key, std::move(callback)),
               key);
}

void NetworkChecker::RemoveChecker(std::int32_t key) {
    auto& list = S().routineList;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if ((*it)->key() == key) {
            // This copy keeps the routine alive after erase drops the list's pointer. Stopping it
            // last means the list is already up to date if the stop leads back here, and the
            // return is needed because erase has invalidated the iterator.
            auto routine = *it;
            list.erase(it);
            routine->StopUpdateLoop();
            return;
        }
    }
}

const std::vector<std::shared_ptr<CheckRoutine>>& NetworkChecker::Routines() {
    // This is the live list, so adding or removing a checker while walking it can invalidate the
    // iterators.
    return S().routineList;
}

void NetworkChecker::ResetForTests() {
    // The routines are moved to a local list first, so the loop does not walk the shared one while
    // stopping them.
    auto list = std::move(S().routineList);
    S().routineList.clear();
    for (auto& routine : list) routine->StopUpdateLoop();
    S().nextKey = 0;
}

}  // namespace TivraModule::Network
