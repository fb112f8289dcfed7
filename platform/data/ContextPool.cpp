/*
 * Keeps raw, non-owning pointers to the living context holders in one vector and calls them in
 * turn to load or save. Holders enter and leave through Add and Remove from their constructors and
 * destructors, while Walk serves both bulk operations. The adapter wraps the same calls in a
 * guard, turning a holder's exception into Fail.
 */
#include "platform/data/ContextPool.h"

#include <algorithm>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/TestResets.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"

namespace TivraPlatform {

using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TivraConstants;

namespace {

// Never destroyed: holders owned by other statics leave the pool during exit, possibly
// after this function's statics would have been torn down.
std::vector<IContextHolder*>& Holders() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraPlatform::ContextPool", &ContextPool::Reset);
    static auto* holders = new std::vector<IContextHolder*>();
    return *holders;
}

template <typename F>
void Walk(F call) {
    // A holder may make or drop holders while it loads: walk a snapshot, skip the gone.
    std::vector<IContextHolder*> snapshot = Holders();
    // Contains compares addresses without dereferencing, so it can be asked about a destroyed
    // holder. With A, B and C, if loading A destroys B, only A and C are called.
    for (IContextHolder* holder : snapshot)
        if (ContextPool::Contains(holder)) call(*holder);
}

}  // namespace

void ContextPool::Add(IContextHolder* holder) {
    if (holder != nullptr) Holders().push_back(holder);
}

void ContextPool::Remove(IContextHolder* holder) {
    auto& holders = Holders();
    // Erases every copy of the pointer, so a holder added twice leaves nothing dangling.
    holders.erase(std::remove(holders.begin(), holders.end(), holder), holders.end());
}

void ContextPool::Reset() {
    // Only the pointers go: the holders live on, unseen by later walks, and their own Remove then
    // finds nothing.
    Holders().clear();
}

std::size_t ContextPool::Count() {
    return Holders().size();
}

bool ContextPool::Contains(const IContextHolder* holder) {
    const auto& holders = Holders();
    return std::find(holders.begin(), holders.end(), holder) != holders.end();
}

void ContextPool::LoadAllContext() {
    engine::Console::Log("LoadAllContext");
    Walk([](IContextHolder& holder) { holder.LoadContext(); });
}

void ContextPool::SaveAllContext() {
    engine::Console::Log("SaveAllContext");
    Walk([](IContextHolder& holder) { holder.SaveContext(); });
}

std::int32_t ContextPoolAdapter::Reset() {
    return GuardRun(GuardStyle::WarningOnlyPlatform, "Reset", TivraConstants::Fail, [] {
        ContextPool::Reset();
        return TivraConstants::Success;
    });
}

std::int32_t ContextPoolAdapter::LoadAllContext() {
    return GuardRun(GuardStyle::WarningOnlyPlatform, "LoadAllContext", TivraConstants::Fail, [] {
        ContextPool::LoadAllContext();
        return TivraConstants::Success;
    });
}

std::int32_t ContextPoolAdapter::SaveAllContext() {
    // Fail can follow a partial save: holders before the failing one have already been called.
    return GuardRun(GuardStyle::WarningOnlyPlatform, "SaveAllContext", TivraConstants::Fail, [] {
        ContextPool::SaveAllContext();
        return TivraConstants::Success;
    });
}

}  // namespace TivraPlatform
