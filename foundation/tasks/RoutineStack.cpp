/*
 * Advances a stack of nested routines by one step per call and supplies the routine that waits on
 * a pending engine operation. The back of the vector is the routine being stepped; what it yields
 * goes above it, so it resumes only after that entry is popped.
 */
#include "foundation/tasks/RoutineStack.h"

#include "foundation/diagnostics/TivraException.h"

namespace TivraModule {

WebRequestEnumerator::WebRequestEnumerator(engine::AsyncOperationPtr www)
    : www_(std::move(www)), current_(www_) {}

bool WebRequestEnumerator::MoveNext() {
    if (!www_) throw NullReferenceException("WebRequestEnumerator._www is null");
    return !www_->isDone();
}

void StepRoutineStack(RoutineStack& stack) {
    if (stack.empty()) return;
    // The copy keeps the routine, and the value that current refers to, alive while the stack
    // changes below.
    engine::RoutinePtr top = stack.back();
    if (!top) {
        stack.pop_back();
        return;
    }
    if (!top->MoveNext()) {
        stack.pop_back();
        return;
    }
    const engine::RoutineStep& current = top->Current();
    if (auto* nested = std::get_if<engine::RoutinePtr>(&current)) {
        if (*nested && *nested != top) stack.push_back(*nested);
    } else if (auto* operation = std::get_if<engine::AsyncOperationPtr>(&current)) {
        // A wrapper yields its own operation: wrapping that again would grow the stack
        // by one every frame until the download ends.
        auto* wrapper = dynamic_cast<WebRequestEnumerator*>(top.get());
        if (*operation && !(wrapper != nullptr && wrapper->Operation() == *operation)) {
            stack.push_back(std::make_shared<WebRequestEnumerator>(*operation));
        }
    }
}

}  // namespace TivraModule
