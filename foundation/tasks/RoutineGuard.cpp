/*
 * Wraps a step routine so that each MoveNext runs inside a try block and a failure goes to the
 * style's reporter. The reporter's answer decides the outcome: an exception it hands back is
 * rethrown to whoever steps the routine, otherwise the routine just ends.
 */
#include "foundation/tasks/RoutineGuard.h"

#include "foundation/diagnostics/TivraException.h"

namespace TivraModule {
namespace {

class GuardedRoutine final : public engine::Routine {
  public:
    GuardedRoutine(GuardStyle style, std::string name, engine::RoutinePtr inner)
        : reporter_(GuardReporterOf(style)), name_(std::move(name)), inner_(std::move(inner)) {}

    bool MoveNext() override {
        // Once finished, whether by completing or by failing, inner_ is not stepped again.
        if (finished_) return false;
        float start = guard_detail::Now();
        bool more = false;
        std::exception_ptr escaping;
        try {
            if (!inner_) throw NullReferenceException("routine is null");
            more = inner_->MoveNext();
        } catch (...) {
            // `more` is still false: the throw came before MoveNext answered.
            escaping = guard_detail::ReportCaught(reporter_);
        }
        if (!more) {
            finished_ = true;
            guard_detail::CheckSlow(reporter_, name_, start);
        }
        // Rethrown last, so finished_ is already set and the slow check already made when the
        // exception leaves.
        if (escaping) std::rethrow_exception(escaping);
        return more;
    }

    const engine::RoutineStep& Current() const override {
        // Stands in when inner_ is null or finished; static because Current returns a reference
        // that must outlive the call.
        static const engine::RoutineStep kNextFrame;
        return (finished_ || !inner_) ? kNextFrame : inner_->Current();
    }

  private:
    const GuardReporter& reporter_;
    std::string name_;
    engine::RoutinePtr inner_;
    bool finished_ = false;
};

}  // namespace

engine::RoutinePtr GuardRoutine(GuardStyle style, std::string name, engine::RoutinePtr routine) {
    return std::make_shared<GuardedRoutine>(style, std::move(name), std::move(routine));
}

}  // namespace TivraModule
