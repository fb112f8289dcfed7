/*
 * Puts the busy indicator up and down for two independent locks, one held as a flag and the other
 * as a count. The short Lock overloads fill in defaults and end in the three-argument form, which
 * shows the indicator and records the lock; the constructors go through the same calls, and the
 * destructors and Dispose go through Unlock. The state is static, so scopes and direct calls act
 * on the same lock. ScreenMultiLock also builds its own indicator on demand and hides it when the
 * count returns to zero.
 */
#include "navigation/core/ScreenLock.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/TestResets.h"
#include "engine/ui/Canvas.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraException.h"
#include "navigation/core/IndicatorWithMessage.h"
#include "navigation/core/NavigationGuard.h"

namespace Navlor {

using TivraModule::Debugger;

namespace lock_detail {

namespace {
// "ns::Class::Method(args) const" -> ("Class", "Method"); no class -> "Anonymous".
std::string FrameName(std::string_view line) {
    // A line without an argument list is used whole. Otherwise the name ends at the first
    // parenthesis outside template brackets; one at index 0 is passed over, so a line starting
    // with "(anonymous namespace)::" is not cut down to nothing.
    std::string_view name = line;
    int depth = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '<') ++depth;
        if (c == '>') --depth;
        if (c == '(' && depth <= 0 && i > 0) {
            name = line.substr(0, i);
            break;
        }
    }
    // The last "::" outside template brackets separates the method from its owner. For
    // "Navlor::ScreenLock::Lock(bool)" the name is "Navlor::ScreenLock::Lock", the method "Lock"
    // and the owner "Navlor::ScreenLock".
    std::size_t split = std::string_view::npos;
    depth = 0;
    for (std::size_t i = 0; i + 1 < name.size(); ++i) {
        if (name[i] == '<') ++depth;
        if (name[i] == '>') --depth;
        if (depth == 0 && name[i] == ':' && name[i + 1] == ':') split = i;
    }
    if (split == std::string_view::npos) return "Anonymous." + std::string(name);
    std::string_view method = name.substr(split + 2);
    std::string_view owner = name.substr(0, split);
    // The same scan over the owner drops its namespaces, so "Navlor::ScreenLock" becomes
    // "ScreenLock" and the result is "ScreenLock.Lock". Separators inside template arguments do
    // not count, because depth is above zero there.
    std::size_t ownerSplit = std::string_view::npos;
    depth = 0;
    for (std::size_t i = 0; i + 1 < owner.size(); ++i) {
        if (owner[i] == '<') ++depth;
        if (owner[i] == '>') --depth;
        if (depth == 0 && owner[i] == ':' && owner[i + 1] == ':') ownerSplit = i;
    }
    if (ownerSplit != std::string_view::npos) owner = owner.substr(ownerSplit + 2);
    return std::string(owner) + "." + std::string(method);
}
}  // namespace

std::string CallerTrace(const char* title) {
    std::string stack = engine::Console::StackTrace(true, 1);
    // The frames are views into the stack string, which therefore has to stay alive and unchanged
    // until the text is built.
    std::vector<std::string_view> frames;
    std::string_view rest = stack;
    while (!rest.empty()) {
        std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (!line.empty()) frames.push_back(line);
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    std::string text = "@@ " + std::string(title) + " Called! @@\n";
    // Frame 0 is skipped and the index stops below 10, so twelve frames give nine lines and four
    // frames give three. With one frame or none, only the title line is returned.
    std::size_t last = std::min<std::size_t>(10, frames.size());
    for (std::size_t i = 1; i < last; ++i) text += " >> " + FrameName(frames[i]) + "\n";
    return text;
}

}  // namespace lock_detail

namespace {
// The flag sits behind a function so that its first use also registers the test reset, once per
// process.
bool& LockFlag() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Navlor::ScreenLock", &ScreenLock::ResetForTests);
    static bool flag = false;
    return flag;
}
std::int32_t& MultiCount() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Navlor::ScreenMultiLock", &ScreenMultiLock::ResetForTests);
    static std::int32_t count = 0;
    return count;
}
// Registers the same reset as MultiCount, since either may be used first. Running that reset twice
// does no harm: it only sets zero and empties the reference.
engine::Ref<IndicatorWithMessage>& MultiIndicator() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Navlor::ScreenMultiLock", &ScreenMultiLock::ResetForTests);
    static engine::Ref<IndicatorWithMessage> ref;
    return ref;
}
}  // namespace

// --- ScreenLock ---

std::int32_t ScreenLock::Lock() {
    return Lock(false, "", false);
}
// A curtain flag alone brings the "Loading..." text with the indicator argument off, whereas a
// message alone turns both curtain and indicator on.
std::int32_t ScreenLock::Lock(bool enableCurtain) {
    return Lock(enableCurtain, "Loading...", false);
}
std::int32_t ScreenLock::Lock(const std::string& message) {
    return Lock(true, message, true);
}
std::int32_t ScreenLock::Lock(bool enableCurtain, const std::string& message) {
    return Lock(enableCurtain, message, false);
}

// The flag is set after Show returns, so an exception from Show leaves the lock state as it was.
// Locking again while locked shows the new arguments and leaves the flag true.
std::int32_t ScreenLock::Lock(bool enableCurtain, const std::string& message, bool enableIndicator) {
    return NAVLOR_GUARD_STATUS() {
        // The trace is built only when local logging is on, which spares ordinary calls the stack
        // walk.
        if (Debugger::EnableLocalLog()) Debugger::Verbose(lock_detail::CallerTrace("ScreenLock"));
        IndicatorWithMessage::Show(enableCurtain, message, enableIndicator);
        LockFlag() = true;
        return TivraConstants::Success;
    };
}

std::int32_t ScreenLock::Unlock() {
    return NAVLOR_GUARD_STATUS() {
        if (Debugger::EnableLocalLog()) Debugger::Verbose("@@ ScreenLock Unlock @@\n");
        IndicatorWithMessage::Hide();
        LockFlag() = false;
        return TivraConstants::Success;
    };
}

bool ScreenLock::IsLock() {
    return LockFlag();
}
std::string ScreenLock::Text() {
    return IndicatorWithMessage::Text();
}
std::int32_t ScreenLock::SetText(const std::string& text) {
    return IndicatorWithMessage::SetText(text);
}

ScreenLock::ScreenLock() {
    Lock();
}
ScreenLock::ScreenLock(bool enableCurtain) {
    Lock(enableCurtain);
}
ScreenLock::ScreenLock(const std::string& message) {
    Lock(message);
}
ScreenLock::ScreenLock(const char* message) {
    Lock(message);
}
ScreenLock::ScreenLock(bool enableCurtain, const std::string& message) {
    Lock(enableCurtain, message);
}
ScreenLock::ScreenLock(bool enableCurtain, const std::string& message, bool enableIndicator) {
    Lock(enableCurtain, message, enableIndicator);
}
// A scope that was disposed by hand has already released its lock, so the destructor must not
// release it again.
ScreenLock::~ScreenLock() {
    if (!disposed_) Unlock();
}
void ScreenLock::Dispose() {
    disposed_ = true;
    Unlock();
}

// Clears the flag only; the indicator is not told to hide.
void ScreenLock::ResetForTests() {
    LockFlag() = false;
}

// --- ScreenMultiLock ---

std::int32_t ScreenMultiLock::Initialize() {
    // The reference is emptied first and set again only at the end. If a step in between throws,
    // it stays empty and the next Lock or Unlock tries to build the indicator again.
    return NAVLOR_GUARD_STATUS() {
        MultiIndicator().Reset();
        IndicatorWithMessage* created = IndicatorWithMessage::CreateFromTemplate();
        // Drawn just above the single lock's indicator when both show.
        if (auto* canvas = created->GetComponent<engine::Canvas>())
            canvas->SetSortingOrder(canvas->sortingOrder() + 1);
        created->gameObject()->SetName("IndicatorWithMessage(Multi)");
        MultiIndicator() = created;
        return TivraConstants::Success;
    };
}

std::int32_t ScreenMultiLock::Lock() {
    return Lock(false, "", false);
}
std::int32_t ScreenMultiLock::Lock(bool enableCurtain) {
    return Lock(enableCurtain, "Loading...", false);
}
std::int32_t ScreenMultiLock::Lock(const std::string& message) {
    return Lock(true, message, true);
}
std::int32_t ScreenMultiLock::Lock(bool enableCurtain, const std::string& message) {
    return Lock(enableCurtain, message, false);
}

std::int32_t ScreenMultiLock::Lock(bool enableCurtain, const std::string& message, bool enableIndicator) {
    return NAVLOR_GUARD_STATUS() {
        if (Debugger::EnableLocalLog()) Debugger::Verbose(lock_detail::CallerTrace("ScreenMultiLock"));
        // Covers both the first use and an indicator that has been destroyed since the last one.
        if (!MultiIndicator()) Initialize();
        std::int32_t& count = MultiCount();
        // Tested before the increment because signed overflow is undefined; the count keeps its
        // value when this throws.
        if (count == INT32_MAX) throw TivraModule::OverflowException();
        ++count;
        IndicatorWithMessage* indicator = MultiIndicator().Get();
        if (indicator == nullptr)
            throw TivraModule::NullReferenceException("ScreenMultiLock.indicator is null");
        // Each Lock passes its own arguments on, so a nested Lock replaces what the outer one
        // asked to show.
        if (indicator->ShowInternal(enableCurtain, message, enableIndicator) == TivraConstants::Fail)
            return TivraConstants::Fail;
        return TivraConstants::Success;
    };
}

std::int32_t ScreenMultiLock::Unlock() {
    return NAVLOR_GUARD_STATUS() {
        if (Debugger::EnableLocalLog()) Debugger::Verbose("@@ ScreenMultiLock Unlock @@\n");
        if (!MultiIndicator()) Initialize();
        std::int32_t& count = MultiCount();
        // A surplus Unlock is logged and still reports success. The count stays at zero, so the
        // next Lock brings it to one as usual.
        if (count <= 0) {
            Debugger::Log("Cannot Unlock: check your Lock,Unlock pair");
            return TivraConstants::Success;
        }
        // The count drops before the indicator is touched, so a missing indicator cannot keep the
        // lock held. After two Locks the first Unlock leaves 1 and makes no call on the indicator;
        // the second reaches 0 and hides it.
        --count;
        if (count == 0) {
            IndicatorWithMessage* indicator = MultiIndicator().Get();
            if (indicator == nullptr)
                throw TivraModule::NullReferenceException("ScreenMultiLock.indicator is null");
            indicator->HideInternal();
        }
        return TivraConstants::Success;
    };
}

bool ScreenMultiLock::IsLock() {
    return MultiCount() > 0;
}
std::int32_t ScreenMultiLock::LockCount() {
    return MultiCount();
}
std::string ScreenMultiLock::Text() {
    IndicatorWithMessage* indicator = MultiIndicator().Get();
    return indicator != nullptr ? indicator->InternalText() : std::string();
}
// Unlike Lock and Unlock, this does not build a missing indicator: setting a text before the first
// Lock ends in the exception below. Text, by contrast, answers with an empty string.
std::int32_t ScreenMultiLock::SetText(const std::string& text) {
    return NAVLOR_GUARD_STATUS() {
        IndicatorWithMessage* indicator = MultiIndicator().Get();
        if (indicator == nullptr)
            throw TivraModule::NullReferenceException("ScreenMultiLock.indicator is null");
        return indicator->SetInternalText(text);
    };
}
IndicatorWithMessage* ScreenMultiLock::Indicator() {
    return MultiIndicator().Get();
}

ScreenMultiLock::ScreenMultiLock() {
    Lock();
}
ScreenMultiLock::ScreenMultiLock(bool enableCurtain) {
    Lock(enableCurtain);
}
ScreenMultiLock::ScreenMultiLock(const std::string& message) {
    Lock(message);
}
ScreenMultiLock::ScreenMultiLock(const char* message) {
    Lock(message);
}
ScreenMultiLock::ScreenMultiLock(bool enableCurtain, const std::string& message) {
    Lock(enableCurtain, message);
}
ScreenMultiLock::ScreenMultiLock(bool enableCurtain, const std::string& message, bool enableIndicator) {
    Lock(enableCurtain, message, enableIndicator);
}
// An undisposed scope gives back exactly one count. With the count at 2, Dispose brings it to 1
// and the destructor then leaves it there.
ScreenMultiLock::~ScreenMultiLock() {
    if (!disposed_) Unlock();
}
void ScreenMultiLock::Dispose() {
    disposed_ = true;
    Unlock();
}

// Zeroes the count and forgets the indicator without hiding it, so the next Lock builds a new one.
void ScreenMultiLock::ResetForTests() {
    MultiCount() = 0;
    MultiIndicator().Reset();
}

}  // namespace Navlor
