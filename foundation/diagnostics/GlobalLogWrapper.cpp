/*
 * Keeps two process-wide texts, each in its own atomic slot holding a pointer to an immutable
 * string. Getters copy the string out and setters publish a new one, so no lock is taken. A null
 * pointer stands for an absent text, which differs from an empty one.
 */
#include "foundation/diagnostics/GlobalLogWrapper.h"

#include <atomic>
#include <memory>

#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"

namespace TivraModule {
namespace {

// Read from any thread that logs: each text is swapped whole.
using Slot = std::atomic<std::shared_ptr<const std::string>>;

// Created on first use and deliberately not destroyed, so threads that log during shutdown still
// find it.
Slot& PrefixSlot() {
    static auto* slot = new Slot();
    return *slot;
}

Slot& PostfixSlot() {
    static auto* slot = new Slot();
    return *slot;
}

std::optional<std::string> Read(Slot& slot) {
    // This pointer keeps the string alive while it is copied, even if another thread swaps the
    // slot meanwhile.
    auto text = slot.load();
    if (!text) return std::nullopt;
    return *text;
}

void Store(Slot& slot, std::optional<std::string> text) {
    slot.store(text ? std::make_shared<const std::string>(std::move(*text)) : nullptr);
}

}  // namespace

std::optional<std::string> GlobalLogWrapper::Prefix() {
    return Read(PrefixSlot());
}
void GlobalLogWrapper::SetPrefix(std::optional<std::string> prefix) {
    Store(PrefixSlot(), std::move(prefix));
}
std::optional<std::string> GlobalLogWrapper::Postfix() {
    return Read(PostfixSlot());
}
void GlobalLogWrapper::SetPostfix(std::optional<std::string> postfix) {
    Store(PostfixSlot(), std::move(postfix));
}

std::int32_t GlobalLogWrapper::Reset() {
    return GuardRun(GuardStyle::Utility, "Reset", TivraConstants::Fail, [&] {
        // Two separate stores: a concurrent reader can see the prefix gone and the postfix still
        // there.
        Store(PrefixSlot(), std::nullopt);
        Store(PostfixSlot(), std::nullopt);
        return TivraConstants::Success;
    });
}

}  // namespace TivraModule
