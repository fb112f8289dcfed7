/*
 * Settles a task once and hands the outcome to its awaiters. A completing call stores the error,
 * if there is one, then Finish sets the status and queues the waiting coroutines on the scheduler;
 * Abandon destroys them instead. An unobserved fault is reported once the task is both completed
 * and detached, whichever comes last.
 */
#include "engine/tasks/TaskState.h"

#include <fmt/format.h>

#include <typeinfo>

#include "engine/core/Console.h"
#include "engine/core/TypeName.h"
#include "engine/core/UnhandledFailure.h"
#include "engine/tasks/OperationCanceled.h"
#include "engine/tasks/Scheduler.h"

namespace engine::detail {

std::string DescribeException(const std::exception_ptr& error) {
    if (!error) return "no exception";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return fmt::format("{}: {}", TypeNameOf(typeid(e)), e.what());
    } catch (...) {
        return "unknown exception";
    }
}

namespace {

bool IsCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const OperationCanceled&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

TaskStateBase::~TaskStateBase() {
    // Only reachable with awaiters left if a frame held this by a raw pointer; never
    // leave them suspended forever.
    if (!IsCompleted()) Abandon();
}

void TaskStateBase::AddContinuation(std::coroutine_handle<> handle) {
    if (IsCompleted()) {
        ScheduleResume(handle);
        return;
    }
    // The first awaiter has its own slot, so a task with a single awaiter leaves the vector empty.
    if (!first_)
        first_ = handle;
    else
        more_.push_back(handle);
}

bool TaskStateBase::TrySetException(std::exception_ptr error) {
    if (IsCompleted()) return false;
    // Must precede IsCancellation, which rethrows the pointer and so needs a non-null one.
    if (!error) error = std::make_exception_ptr(std::runtime_error("null exception"));
    error_ = std::move(error);
    Finish(IsCancellation(error_) ? TaskStatus::Canceled : TaskStatus::Faulted);
    return true;
}

bool TaskStateBase::TrySetCanceled() {
    if (IsCompleted()) return false;
    error_ = std::make_exception_ptr(OperationCanceled());
    Finish(TaskStatus::Canceled);
    return true;
}

void TaskStateBase::Finish(TaskStatus status) {
    status_ = status;
    auto first = std::exchange(first_, nullptr);
    auto more = std::move(more_);
    more_.clear();
    // An awaited failure counts as observed already here: the last handle may go before the queued
    // awaiter resumes, and would report it.
    bool awaited = static_cast<bool>(first);
    if (first) ScheduleResume(first);
    for (auto h : more) ScheduleResume(h);
    // Awaiters observe the failure themselves when they resume.
    if (awaited)
        observed_ = true;
    else if (detached_)
        ReportIfUnobserved();
}

void TaskStateBase::Abandon() {
    if (!IsCompleted()) {
        status_ = TaskStatus::Canceled;
        error_ = std::make_exception_ptr(OperationCanceled());
    }
    // Destroying an awaiter's frame can drop references to this state, so the handles move to
    // locals first. After Finish both lists are already empty.
    auto first = std::exchange(first_, nullptr);
    auto more = std::move(more_);
    more_.clear();
    if (first) DestroyAbandoned(first);
    for (auto h : more) DestroyAbandoned(h);
}

std::exception_ptr TaskStateBase::Exception() {
    observed_ = true;
    return error_;
}

void TaskStateBase::ThrowIfFailed() {
    observed_ = true;
    if (error_) std::rethrow_exception(error_);
}

void TaskStateBase::ReleaseHandle() {
    // With two handles, dropping one returns early; dropping the other detaches the task, and if
    // it is still pending, Finish does the reporting.
    if (handles_ > 0) --handles_;
    if (handles_ > 0) return;
    detached_ = true;
    if (IsCompleted()) ReportIfUnobserved();
}

void TaskStateBase::Forget() {
    detached_ = true;
    if (IsCompleted()) ReportIfUnobserved();
}

void TaskStateBase::ReportIfUnobserved() {
    // Task::Forget can get here twice, through Forget and ReleaseHandle; reported_ keeps it to one
    // report.
    if (status_ != TaskStatus::Faulted || observed_ || reported_) return;
    reported_ = true;
    Console::LogException("Unobserved task failure: " + DescribeException(error_));
    UnhandledFailure::Report(error_);
}

}  // namespace engine::detail
