/*
 * Owns the running tweens and moves them through time. Each frame Step adds the delta to a
 * record's elapsed time and calls Render, which works out loop and progress, applies the value and
 * runs callbacks. Sequences recurse: RenderSequence moves its items through MoveChildren, which
 * renders the nested records. Completing and killing both end in Finish, which notifies the end
 * listeners. While stepping_ is set, new records wait in pending_ and the lists are not compacted,
 * so callbacks may create, complete or kill tweens during the loop. Callbacks can kill the record
 * being rendered, so the state is checked again after them.
 */
#include "engine/tween/TweenManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <string>

#include "engine/core/Console.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/TestResets.h"
#include "engine/core/Time.h"

namespace engine::detail {
namespace {

// Full length of an endless tween; clamping against it leaves finite times untouched.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Frame deltas add up with rounding errors; a tween this close to a boundary is on it.
constexpr double kSnap = 1e-7;
// Beyond this many loop boundaries in one step, only the last ones are played out.
constexpr std::int64_t kMaxLoopsPerStep = 1000;

// Logs an exception and goes on, so a failing callback does not stop its own tween or the others.
void Invoke(const TweenCallback& callback, const char* what) {
    if (!callback) return;
    TweenCallback copy = callback;  // the callback may replace itself on the tween
    try {
        copy();
    } catch (const std::exception& e) {
        Console::LogException(std::string("Tween ") + what + " callback failed: " + e.what());
    } catch (...) {
        Console::LogException(std::string("Tween ") + what + " callback failed: unknown exception");
    }
}

// Tests for Killed alone. Code that has just run a callback uses it to stop before touching the
// record further.
bool Dead(const TweenRecord& r) {
    return r.state == TweenState::Killed;
}

// Marks a record as being rendered so that Complete postpones itself. The earlier value is
// restored, also on exceptions, since a record can be rendered from within its own render.
struct RenderGuard {
    explicit RenderGuard(TweenRecord& r) : record(r), was(r.inRender) { r.inRender = true; }
    ~RenderGuard() { record.inRender = was; }
    TweenRecord& record;
    bool was;
};

// Declared ahead because sequences render children and children may be sequences.
void Render(TweenRecord& r, double t, RenderMode mode);

// Rewinding and quiet completion move tweens without running a sequence's inserted callbacks.
bool Fires(RenderMode mode) {
    return mode == RenderMode::Step || mode == RenderMode::Complete;
}

// Moves a sequence's children from local time `from` to `to` of the current loop (-1: the
// loop has just begun, so items at 0 are reached too). Returns false when the sequence was
// killed meanwhile.
bool MoveChildren(TweenRecord& seq, double from, double to, RenderMode mode) {
    // Forwards, a callback fires when its time is after from and up to to. One standing exactly on
    // to is therefore not fired again by the next move, and a from of -1 includes items at 0.
    if (to >= from) {
        for (std::size_t i = 0; i < seq.items.size(); ++i) {
            SequenceItem& item = seq.items[i];
            if (item.tween == nullptr) {
                if (from < item.at && item.at <= to && Fires(mode)) Invoke(item.callback, "sequence");
            } else {
                TweenRecord& child = *item.tween;
                double local = to - item.at;
                if (local < 0 && child.position < 0) continue;  // not reached yet
                // A large step lands the child on its end instead of beyond it; a child already
                // there is skipped by the comparison below.
                double childTime = std::clamp(local, 0.0, child.FullDuration());
                if (childTime != child.position) Render(child, childTime, mode);
            }
            if (Dead(seq)) return false;
        }
    } else {
        // Backwards, items are visited last to first, so where two tweens drive the same property
        // the earlier one writes last. The range now includes to and excludes from.
        for (std::size_t i = seq.items.size(); i-- > 0;) {
            SequenceItem& item = seq.items[i];
            if (item.tween == nullptr) {
                if (to <= item.at && item.at < from && Fires(mode)) Invoke(item.callback, "sequence");
            } else {
                TweenRecord& child = *item.tween;
                if (child.position < 0) continue;  // never reached: nothing to undo
                double childTime = std::clamp(to - item.at, 0.0, child.FullDuration());
                if (childTime != child.position) Render(child, childTime, mode);
            }
            if (Dead(seq)) return false;
        }
    }
    return true;
}

// Back to before the start, in reverse order, for a restarting loop.
void RewindChildren(TweenRecord& seq) {
    // Reverse order leaves the earliest tween's start value in place when several share a
    // property.
    for (std::size_t i = seq.items.size(); i-- > 0;) {
        SequenceItem& item = seq.items[i];
        if (item.tween == nullptr || item.tween->position < 0) continue;
        TweenRecord& child = *item.tween;
        Render(child, 0, RenderMode::Rewind);
        // A nested sequence also forgets its loop and place, so its items at time 0 are reached
        // again.
        if (child.isSequence) {
            RewindChildren(child);
            child.cycle = -1;
            child.cycleLocal = -1;
        }
        // A negative position marks the child as not reached, so the next loop plays it from the
        // start. Its started flag stays set, so Setup does not run again.
        child.position = -1e-6;  // just before its start again
    }
}

// The sequence timeline position for one loop's raw position.
double SequenceLocal(const TweenRecord& seq, double pos, bool backwards) {
    double d = seq.duration;
    double raw = backwards ? d - pos : pos;
    Ease ease = seq.EffectiveEase();
    if (ease == Ease::Linear) return raw;
    return static_cast<double>(
               Evaluate(ease, static_cast<float>(raw), static_cast<float>(d), seq.overshoot, seq.period)) *
           d;
}

// Brings the children from where they stand, kept in cycle and cycleLocal, to the given loop and
// position. Loops in between are played to their ends first, so items there are not skipped.
void RenderSequence(TweenRecord& seq, std::int64_t loop, double pos, bool backwards, RenderMode mode) {
    double d = seq.duration;
    bool yoyo = seq.loopType == LoopType::Yoyo;
    // Without length there is a single moment to play. Setting cycleLocal to 0 afterwards prevents
    // a second run.
    if (!(d > 0)) {
        if (seq.cycle < 0) {
            seq.cycle = 0;
            seq.cycleLocal = -1;
        }
        if (seq.cycleLocal < 0 && MoveChildren(seq, -1, 0, mode)) seq.cycleLocal = 0;
        return;
    }
    if (seq.cycle < 0) {
        seq.cycle = 0;
        seq.cycleLocal = -1;
    }
    if (loop - seq.cycle > kMaxLoopsPerStep) {
        // A huge jump: play the last loops only, keeping the direction of travel.
        std::int64_t skip = loop - seq.cycle - kMaxLoopsPerStep;
        // Skipping an even number of loops keeps the yoyo direction. A skip of 501 becomes 502,
        // and 999 loops are played.
        if (yoyo && skip % 2 != 0) ++skip;
        seq.cycle += static_cast<int>(std::min<std::int64_t>(skip, std::numeric_limits<int>::max()));
    }
    while (seq.cycle < loop) {
        bool back = yoyo && seq.cycle % 2 != 0;
        double end = back ? 0 : d;
        if (!MoveChildren(seq, seq.cycleLocal, end, mode)) return;
        ++seq.cycle;
        // A yoyo loop begins where the last one ended. A restarting loop rewinds its children and
        // uses -1 so that items at 0 fire again.
        if (yoyo) {
            seq.cycleLocal = end;
        } else {
            RewindChildren(seq);
            seq.cycleLocal = -1;
        }
    }
    while (seq.cycle > loop) {
        // Played backwards by an enclosing yoyo: undo the current loop to its beginning.
        bool back = yoyo && seq.cycle % 2 != 0;
        double begin = back ? d : 0;
        if (!MoveChildren(seq, seq.cycleLocal, begin, RenderMode::Rewind)) return;
        --seq.cycle;
        bool prevBack = yoyo && seq.cycle % 2 != 0;
        double prevEnd = prevBack ? 0 : d;
        // For a yoyo both points are the same and nothing moves. For a restarting loop this puts
        // the children at the end of the previous loop.
        if (!MoveChildren(seq, begin, prevEnd, RenderMode::Rewind)) return;
        seq.cycleLocal = prevEnd;
    }
    double local = SequenceLocal(seq, pos, backwards);
    // The place is stored just when the sequence survived the move.
    if (local != seq.cycleLocal && MoveChildren(seq, seq.cycleLocal, local, mode)) seq.cycleLocal = local;
}

// Moves one record (tween or sequence) to time t of its own timeline (delay included).
void Render(TweenRecord& r, double t, RenderMode mode) {
    if (r.state == TweenState::Killed) return;
    RenderGuard guard(r);
    double full = r.FullDuration();
    // Also turns NaN into 0.
    if (!(t > 0)) t = 0;
    if (t > full) t = full;
    // Ten additions of 0.1 fall just short of 1 in floating point; without the snap, completion
    // would slip to another step.
    if (full - t < kSnap) t = full;
    double prev = r.position;

    // Still inside the delay: record the position and leave the target alone, unless the tween had
    // already started.
    if (t < r.delay) {
        if (r.started && !r.deadTarget) {
            // Back before the start (an enclosing yoyo): show the start value.
            if (r.isSequence) {
                RenderSequence(r, 0, 0, false, mode);
            } else if (r.driver != nullptr && r.driver->TargetAlive()) {
                r.driver->Apply(
                    Evaluate(r.EffectiveEase(), 0, static_cast<float>(r.duration), r.overshoot, r.period));
            }
        }
        r.position = t;
        return;
    }

    if (r.driver != nullptr && !r.driver->TargetAlive()) {
        // Never touch a destroyed target; the manager kills a top-level tween before this.
        r.deadTarget = true;
        r.position = t;
        return;
    }
    if (!r.started) {
        r.started = true;
        // Setup waits for the first render past the delay, so the start value is the one found at
        // that moment. A primed record has already taken its values.
        if (r.driver != nullptr && !r.primed) r.driver->Setup(r.options);
        // A jump to the end marks the tween as started without running its start callback.
        if (mode == RenderMode::Step && !r.startCallbackRan) {
            r.startCallbackRan = true;
            Invoke(r.onStart, "start");
            if (Dead(r)) return;
        }
    }

    double d = r.duration;
    double local = t - r.delay;
    std::int64_t lastLoop = r.Endless() ? std::numeric_limits<std::int64_t>::max() : r.loops - 1;
    std::int64_t loop = 0;
    double pos = 0;
    // Without length there are no positions to divide, so a finite tween goes straight to its last
    // loop.
    if (!(d > 0)) {
        loop = r.Endless() ? 0 : lastLoop;
        pos = 0;
    } else {
        // Splits the time into whole loops and a remainder. With d = 2, local 5 gives loop 2 at
        // position 1. Local 4 lies on a boundary and gives loop 1 at position 2, so the end value
        // is shown before the next loop begins.
        double k = std::floor(local / d + kSnap);
        double boundary = k * d;
        if (k >= 1 && std::fabs(local - boundary) < kSnap) {
            // On a loop boundary: the end of the finished loop.
            k -= 1;
            pos = d;
        } else {
            pos = std::max(0.0, local - boundary);
        }
        // A quotient too large for a 64-bit integer must not be cast, as that is undefined.
        loop = k >= 9.0e18 ? lastLoop : static_cast<std::int64_t>(k);
        // Rounding must not open a loop beyond the last one.
        if (loop > lastLoop) {
            loop = lastLoop;
            pos = d;
        }
    }
    // Loops count from 0, so odd ones are the way back.
    bool backwards = r.loopType == LoopType::Yoyo && loop % 2 != 0;

    if (r.isSequence) {
        RenderSequence(r, loop, d > 0 ? pos : 0, backwards, mode);
        if (Dead(r)) return;
    } else if (r.driver != nullptr) {
        float eased;
        if (d > 0) {
            double at = backwards ? d - pos : pos;
            eased = Evaluate(r.EffectiveEase(), static_cast<float>(at), static_cast<float>(d), r.overshoot,
                             r.period);
        } else {
            // An instant yoyo with an even number of loops ends on the start value.
            eased = backwards ? 0.0f : 1.0f;
        }
        r.driver->Apply(eased);
    }
    // Stored before the update, step and completion callbacks, so Elapsed() shows the new time in
    // them.
    r.position = t;

    // Moving back or standing still runs none of the callbacks below.
    if (mode == RenderMode::Rewind || !(t > prev)) return;
    if (mode == RenderMode::Step) {
        Invoke(r.onUpdate, "update");
        if (Dead(r)) return;
    }
    // Loop ends passed on the way: boundaries at delay + k * d for k = 1..loops.
    if (r.onStepComplete) {
        std::int64_t first = 1;
        std::int64_t last = 0;
        if (d > 0) {
            // Number of the first boundary after prev; hi is the last one reached. Going from 0.5
            // to 3.2 with d = 1 gives 1 to 3, so three calls. A prev of exactly 1 starts at 2 and
            // does not repeat the first.
            double lo = std::floor((prev - r.delay) / d + kSnap) + 1;
            double hi = std::floor(local / d + kSnap);
            if (lo > 1) first = static_cast<std::int64_t>(std::min(lo, 9.0e18));
            last = static_cast<std::int64_t>(std::max(0.0, std::min(hi, 9.0e18)));
            if (!r.Endless()) last = std::min<std::int64_t>(last, r.loops);
        } else if (prev < r.delay) {
            last = 1;
        }
        std::int64_t count = last - first + 1;
        // A jump to the end reports at most one finished loop, however many it passes.
        if (mode != RenderMode::Step) count = std::min<std::int64_t>(count, 1);
        count = std::min(count, kMaxLoopsPerStep);
        for (std::int64_t i = 0; i < count; ++i) {
            Invoke(r.onStepComplete, "step complete");
            if (Dead(r)) return;
        }
    }
    if (!r.Endless() && t >= full && prev < full) {
        // A nested tween stays Active because an enclosing loop may play it again; its state is
        // set when the outermost sequence ends.
        if (!r.nested) r.state = TweenState::Completed;
        Invoke(r.onComplete, "complete");
    }
}

// Collects the nested records instead of notifying them here, so their states are final before a
// listener runs.
void MarkNested(TweenRecord& seq, TweenState state, std::vector<TweenRecord*>& ended) {
    for (auto& item : seq.items) {
        if (item.tween == nullptr || item.tween->state != TweenState::Active) continue;
        item.tween->state = state;
        ended.push_back(item.tween.get());
        if (item.tween->isSequence) MarkNested(*item.tween, state, ended);
    }
}

void Notify(TweenRecord& r) {
    // The list is moved out first, so a listener is called once even if it touches the record
    // again.
    auto listeners = std::move(r.endListeners);
    r.endListeners.clear();
    for (auto& l : listeners) Invoke(l, "end");
}

}  // namespace

// A delay of 1 and 3 loops of 2 seconds give 7; the delay is counted once.
double TweenRecord::FullDuration() const {
    if (loops < 0) return kInfinity;
    return delay + duration * static_cast<double>(std::max(loops, 1));
}

TweenManager& TweenManager::Get() {
    static TweenManager* manager = new TweenManager();  // outlives static objects at exit
    return *manager;
}

// Runs on the first Get() and registers the frame hooks. The second hook lets tweens created since
// the step show their start value in the same frame.
TweenManager::TweenManager() {
    FrameLoop::AddSystemHook(
        FramePhase::Update, [] { Get().Step(Time::deltaTime(), Time::unscaledDeltaTime()); }, kUpdateOrder);
    FrameLoop::AddSystemHook(
        FramePhase::LateUpdate, [] { Get().PrimeFromTweens(); }, kUpdateOrder);
    // Killing comes before clearing so that end listeners are still notified.
    TestResets::Add("engine::TweenManager", [] {
        auto& m = Get();
        m.KillAll();
        m.active_.clear();
        m.pending_.clear();
    });
}

// A record created by a callback during a step waits in pending_. It gets its first step next
// time, and the list being walked does not change.
std::shared_ptr<TweenRecord> TweenManager::Create(bool isSequence) {
    auto record = std::make_shared<TweenRecord>();
    record->isSequence = isSequence;
    (stepping_ ? pending_ : active_).push_back(record);
    return record;
}

void TweenManager::Step(double scaledDelta, double unscaledDelta) {
    if (stepping_) return;  // a callback asked for a step inside the step
    // Negative and NaN deltas count as 0, so elapsed time cannot run back or be spoiled.
    if (!(scaledDelta >= 0)) scaledDelta = 0;
    if (!(unscaledDelta >= 0)) unscaledDelta = 0;
    stepping_ = true;
    for (std::size_t i = 0; i < active_.size(); ++i) {
        std::shared_ptr<TweenRecord> r = active_[i];  // kept alive through its callbacks
        if (r->state != TweenState::Active || r->nested || !r->playing) continue;
        try {
            // Checked before rendering, so a tween whose target is gone ends without another
            // callback except its end listeners.
            if (r->driver != nullptr && !r->driver->TargetAlive()) {
                Kill(*r);
                continue;
            }
            r->elapsed += r->unscaled ? unscaledDelta : scaledDelta;
            Render(*r, r->elapsed, RenderMode::Step);
            if (r->state == TweenState::Completed) {
                Finish(*r, TweenState::Completed);
            } else if (r->state == TweenState::Active && r->completeRequested) {
                r->completeRequested = false;
                Complete(*r, r->completeWithCallbacks);
            }
        } catch (const std::exception& e) {
            Console::LogException(std::string("Tween failed and was killed: ") + e.what());
            Kill(*r);
        } catch (...) {
            Console::LogException("Tween failed and was killed: unknown exception");
            Kill(*r);
        }
    }
    // Cleared first, then ended records are dropped, then the new ones join for the next step.
    stepping_ = false;
    Compact();
    if (!pending_.empty()) {
        active_.insert(active_.end(), pending_.begin(), pending_.end());
        pending_.clear();
    }
}

namespace {

// A from-tween that begins at its record's start (no delay on the way) takes its values and
// shows its start; a sequence passes this on to what it holds at time 0 ahead of its first
// callback (a callback may set what a tween after it starts from).
void Prime(TweenRecord& r) {
    if (r.state != TweenState::Active || r.started || r.primed || r.delay > 0) return;
    if (r.isSequence) {
        for (auto& item : r.items) {
            // Items are sorted by time, so the first one that is later or is a callback ends the
            // search.
            if (item.at > 0 || !item.tween) break;
            Prime(*item.tween);
        }
        return;
    }
    if (!r.options.from || r.driver == nullptr || !r.driver->TargetAlive()) return;
    // Makes Render skip Setup later. The values have to be taken once, before Apply changes the
    // property.
    r.primed = true;
    r.driver->Setup(r.options);
    r.driver->Apply(Evaluate(r.EffectiveEase(), 0, static_cast<float>(r.duration), r.overshoot, r.period));
}

}  // namespace

void TweenManager::PrimeFromTweens() {
    for (std::size_t i = 0; i < active_.size(); ++i) {
        std::shared_ptr<TweenRecord> r = active_[i];
        // Paused tweens and those that have already gathered time are left as they are.
        if (r->nested || !r->playing || r->elapsed > 0) continue;
        try {
            Prime(*r);
        } catch (const std::exception& e) {
            Console::LogException(std::string("Tween failed and was killed: ") + e.what());
            Kill(*r);
        }
    }
}

// Nested records leave the lists too, since their sequence's items hold them from then on. Not
// called inside Step's loop, where erasing would shift the indices.
void TweenManager::Compact() {
    auto gone = [](const std::shared_ptr<TweenRecord>& r) {
        return r->state != TweenState::Active || r->nested;
    };
    active_.erase(std::remove_if(active_.begin(), active_.end(), gone), active_.end());
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(), gone), pending_.end());
}

// Jumps to the end through Render and then finishes the record. A nested one is refused, because
// its sequence decides its time.
void TweenManager::Complete(TweenRecord& r, bool withSequenceCallbacks) {
    if (r.state != TweenState::Active || r.nested) return;
    if (r.inRender) {
        // Asked from one of its own callbacks: finish after the current render.
        r.completeRequested = true;
        r.completeWithCallbacks = withSequenceCallbacks;
        return;
    }
    if (r.driver != nullptr && !r.driver->TargetAlive()) {
        Kill(r);
        return;
    }
    RenderMode mode = withSequenceCallbacks ? RenderMode::Complete : RenderMode::CompleteQuiet;
    try {
        if (r.Endless()) {
            double d = r.duration;
            double local = std::max(0.0, r.position - r.delay);
            // Picks the end of the current loop: with d = 2, local 3 gives loops 2 and a target of
            // 4. Local 4 would give 3, and the check below takes it back to 2 because that loop
            // has just ended.
            double loops = d > 0 ? std::floor(local / d + kSnap) + 1 : 1;
            if (d > 0 && r.position > r.delay && std::fabs(local - (loops - 1) * d) < kSnap && loops > 1)
                loops -= 1;
            Render(r, r.delay + loops * d, mode);
            // Render does not complete an endless tween, so the state and callback are handled
            // here.
            if (r.state == TweenState::Active) {
                r.state = TweenState::Completed;
                Invoke(r.onComplete, "complete");
            }
        } else {
            Render(r, r.FullDuration(), mode);
        }
    } catch (const std::exception& e) {
        Console::LogException(std::string("Tween failed while completing: ") + e.what());
        Kill(r);
        return;
    } catch (...) {
        Console::LogException("Tween failed while completing: unknown exception");
        Kill(r);
        return;
    }
    if (r.state == TweenState::Active) r.state = TweenState::Completed;  // already at its end
    // If a callback killed the tween during the jump, Kill has already finished it.
    if (r.state == TweenState::Completed) Finish(r, TweenState::Completed);
    if (!stepping_) Compact();
}

void TweenManager::Kill(TweenRecord& r) {
    if (r.state != TweenState::Active) return;
    // Set before listeners run, so a listener that kills again returns at the first line. The
    // completion callback is not run.
    r.state = TweenState::Killed;
    Finish(r, TweenState::Killed);
    if (!stepping_) Compact();
}

// States of nested records are set first, then their listeners run, and the sequence's own come
// last.
void TweenManager::Finish(TweenRecord& r, TweenState state) {
    std::vector<TweenRecord*> ended;
    if (r.isSequence) MarkNested(r, state, ended);
    for (TweenRecord* child : ended) Notify(*child);
    Notify(r);
}

void TweenManager::KillAll() {
    // Works on a copy, since Kill compacts the lists. Nested tweens are not in it but end with
    // their sequence.
    auto all = Find([](const TweenRecord&) { return true; });
    for (auto& r : all) Kill(*r);
}

// Searches pending_ as well, so tweens created during the current step are found. The returned
// pointers keep the records alive while the caller acts on them.
std::vector<std::shared_ptr<TweenRecord>> TweenManager::Find(
    const std::function<bool(const TweenRecord&)>& match) const {
    std::vector<std::shared_ptr<TweenRecord>> found;
    for (const auto* list : {&active_, &pending_}) {
        for (const auto& r : *list) {
            if (r->state == TweenState::Active && !r->nested && match(*r)) found.push_back(r);
        }
    }
    return found;
}

std::size_t TweenManager::ActiveCount() const {
    return Find([](const TweenRecord&) { return true; }).size();
}

// Elapsed time is checked besides the position, so a sequence that has gathered time is locked
// too.
bool TweenManager::CanEdit(const TweenRecord& seq) const {
    return seq.isSequence && seq.state == TweenState::Active && !seq.nested && seq.position < 0 &&
           seq.elapsed == 0;
}

bool TweenManager::Adopt(TweenRecord& seq, const std::shared_ptr<TweenRecord>& child, double at) {
    if (!CanEdit(seq)) {
        Console::LogWarning("Sequence: items can only be added before the sequence starts");
        return false;
    }
    // A record may sit in one sequence at most, and adding a sequence to itself would recurse
    // without end.
    if (child == nullptr || child.get() == &seq || child->state != TweenState::Active || child->nested ||
        child->position >= 0 || child->elapsed > 0) {
        Console::LogWarning("Sequence: only a new tween that runs nowhere else can be added");
        return false;
    }
    if (child->Endless()) {
        Console::LogWarning("Sequence: an endless tween inside a sequence plays one loop");
        // An infinite child would make the sequence's own duration infinite.
        child->loops = 1;
    }
    if (!(at >= 0)) at = 0;
    // From here Step passes the child by and just the sequence moves it.
    child->nested = true;
    child->playing = true;
    SequenceItem item;
    item.at = at;
    item.tween = child;
    auto pos = std::upper_bound(seq.items.begin(), seq.items.end(), at,
                                [](double time, const SequenceItem& it) { return time < it.at; });
    seq.items.insert(pos, std::move(item));
    // A child at 1 with delay 0.5 and two loops of 2 seconds ends at 1 + 4.5 = 5.5, and the
    // sequence grows to that if it was shorter.
    seq.duration = std::max(seq.duration, at + child->FullDuration());
    seq.lastAddedAt = at;
    if (!stepping_) Compact();
    return true;
}

}  // namespace engine::detail
