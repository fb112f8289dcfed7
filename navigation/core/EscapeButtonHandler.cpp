/*
 * Routes a released back key to the listener at the end of a vector used as a stack. Update runs
 * Dispatch, which checks the locks, then the key, then the top entry. The push, pop, insert and
 * remove methods edit that stack, while Lock and Unlock move a counter that EscapeLock drives by
 * scope. Entries are weak references, so a destroyed engine object keeps its place but reads as
 * null.
 */
#include "navigation/core/EscapeButtonHandler.h"

#include <fmt/format.h>

#include "engine/input/Input.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraException.h"
#include "navigation/core/NavigationGuard.h"
#include "navigation/core/ScreenLock.h"

namespace Navlor {

using TivraModule::Debugger;

std::string EscapeButtonHandler::GetName(const IEscapeListener* listener) {
    if (listener == nullptr) return "null";
    // The two interfaces are unrelated, so this cross-cast finds a name only when the concrete
    // listener implements both.
    if (auto* detail = dynamic_cast<const IEscapeDetailListener*>(listener))
        return detail->EscapeListenerName();
    return "Anonymous";
}

std::string EscapeButtonHandler::JoinedNames() const {
    std::string out;
    for (const auto& name : GetListenerNames()) {
        if (!out.empty()) out += ", ";
        out += name;
    }
    return out;
}

std::vector<std::string> EscapeButtonHandler::GetListenerNames() const {
    std::vector<std::string> names;
    // A destroyed entry is listed as "null", so names and positions still line up with the stack.
    for (const auto& entry : listeners_) names.push_back(GetName(entry.Get()));
    return names;
}

std::vector<IEscapeListener*> EscapeButtonHandler::Listeners() const {
    std::vector<IEscapeListener*> out;
    for (const auto& entry : listeners_) out.push_back(entry.Get());
    return out;
}

std::int32_t EscapeButtonHandler::Count() const {
    return static_cast<std::int32_t>(listeners_.size());
}

std::int32_t EscapeButtonHandler::PushListener(IEscapeListener* handler) {
    return NAVLOR_GUARD_STATUS() {
        listeners_.emplace_back(handler);
        if (enableLog_)
            Debugger::Verbose("EscapeButtonHandler >> Push: " + GetName(handler) + ", Current: (" +
                              JoinedNames() + ")");
        return TivraConstants::Success;
    };
}

std::int32_t EscapeButtonHandler::PopListener() {
    return NAVLOR_GUARD_STATUS() {
        if (listeners_.empty()) return TivraConstants::Success;
        // Read before the entry goes, because the trace line needs the name afterwards.
        IEscapeListener* removed = listeners_.back().Get();
        listeners_.pop_back();
        if (enableLog_)
            Debugger::Verbose("EscapeButtonHandler >> Pop : " + GetName(removed) + ", Current: (" +
                              JoinedNames() + ")");
        return TivraConstants::Success;
    };
}

std::int32_t EscapeButtonHandler::Insert(int i, IEscapeListener* handler) {
    return NAVLOR_GUARD_STATUS() {
        // i equal to the count is valid and puts the listener on top; with 3 entries, 0 to 3 are
        // accepted. Anything else is asserted and still answers Success.
        if (i < 0 || i > Count()) {
            Debugger::Assert(false,
                             fmt::format("i 값이 바르지 않습니다. i:{0}, listener count: {1}", i, Count()));
            return TivraConstants::Success;
        }
        listeners_.insert(listeners_.begin() + i, HandlerRef<IEscapeListener>(handler));
        if (enableLog_)
            Debugger::Verbose(fmt::format("EscapeButtonHandler >> Insert {0} : {1}, Current: ({2})", i,
                                          GetName(handler), JoinedNames()));
        return TivraConstants::Success;
    };
}

std::int32_t EscapeButtonHandler::Remove(int i) {
    return NAVLOR_GUARD_STATUS() {
        // A negative index is an error, while one past the top is ignored.
        if (i < 0) throw TivraModule::ArgumentOutOfRangeException("i");
        if (i >= Count()) return TivraConstants::Success;
        IEscapeListener* removed = listeners_[static_cast<std::size_t>(i)].Get();
        listeners_.erase(listeners_.begin() + i);
        if (enableLog_)
            Debugger::Verbose(fmt::format("EscapeButtonHandler >> Remove {0} : {1}, Current: ({2})", i,
                                          GetName(removed), JoinedNames()));
        return TivraConstants::Success;
    };
}

bool EscapeButtonHandler::RemoveListener(const IEscapeListener* handler) {
    return NAVLOR_GUARD(false) {
        // Searches from the top, so with [A, B, A] the last A goes and [A, B] remains. SameTarget
        // compares addresses, so a destroyed listener's entry can still be removed.
        for (int i = Count() - 1; i >= 0; --i) {
            if (listeners_[static_cast<std::size_t>(i)].SameTarget(handler)) {
                Remove(i);
                return true;
            }
        }
        return false;
    };
}

std::int32_t EscapeButtonHandler::ClearListeners() {
    return NAVLOR_GUARD_STATUS() {
        listeners_.clear();
        if (enableLog_) Debugger::Verbose("EscapeButtonHandler >> Clear");
        return TivraConstants::Success;
    };
}

std::int32_t EscapeButtonHandler::Lock() {
    return NAVLOR_GUARD_STATUS() {
        if (lockCount_ == INT32_MAX) throw TivraModule::OverflowException();
        ++lockCount_;
        return TivraConstants::Success;
    };
}

std::int32_t EscapeButtonHandler::Unlock() {
    return NAVLOR_GUARD_STATUS() {
        if (lockCount_ == INT32_MIN) throw TivraModule::OverflowException();
        --lockCount_;
        return TivraConstants::Success;
    };
}

std::int32_t EscapeButtonHandler::Dispatch() {
    return NAVLOR_GUARD_STATUS() {
        // The locks come first, so a release that arrives while one of them holds is not kept here
        // for later.
        if (ScreenMultiLock::IsLock() || ScreenLock::IsLock() || lockCount_ > 0)
            return TivraConstants::Success;
        if (!engine::Input::BackKeyReleased()) return TivraConstants::Success;
        if (listeners_.empty()) return TivraConstants::Success;
        IEscapeListener* top = listeners_.back().Get();
        // A destroyed top entry is reported and left in place; the listeners below it are not
        // tried.
        if (top == nullptr) {
            Debugger::Assert(false, "EscapeListener가 null입니다. 파괴된 것 같으니 체크해주세요.");
            return TivraConstants::Success;
        }
        // Called last, with nothing read from the stack afterwards, so the listener may push or
        // pop entries itself.
        top->OnEscape();
        return TivraConstants::Success;
    };
}

void EscapeButtonHandler::Update() {
    Dispatch();
}

EscapeLock::EscapeLock() {
    if (auto* handler = EscapeButtonHandler::Instance()) handler->Lock();
}

EscapeLock::~EscapeLock() {
    // Skipped after an explicit Dispose, so the scope does not unlock a second time. Within a
    // destructor the call resolves to this class's Dispose, not to an override.
    if (!disposed_) Dispose();
}

void EscapeLock::Dispose() {
    disposed_ = true;
    if (auto* handler = EscapeButtonHandler::Instance()) handler->Unlock();
}

}  // namespace Navlor
