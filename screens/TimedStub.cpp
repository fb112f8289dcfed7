#include "screens/TimedStub.h"

#include <cmath>
#include <utility>

#include "engine/core/Object.h"
#include "engine/tasks/Awaitables.h"
#include "engine/tasks/Task.h"
#include "screens/ScreensModule.h"

namespace Screens {

namespace {

// A parameter copy keeps the callback alive in the frame whatever happens to the object.
engine::Task<void> WaitThenComplete(double seconds, engine::Ref<TimedStub> stub,
                                    std::function<void()> finished, TimedStub::Callback done) {
    co_await engine::Delay(seconds);
    if (stub) finished();
    if (done) done();
}

}  // namespace

TimedStub::TimedStub() {
    ScreensModule::Install();
}

void TimedStub::CompleteAfter(double seconds, Callback done) {
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    lastWait_ = seconds;
    ++pending_;
    engine::Ref<TimedStub> self(this);
    // Only touched while the Ref says the object is alive.
    auto finished = [this] { Finished(); };
    engine::Forget(WaitThenComplete(seconds, self, std::move(finished), std::move(done)));
}

void TimedStub::Finished() {
    if (pending_ > 0) --pending_;
    ++completed_;
}

}  // namespace Screens
