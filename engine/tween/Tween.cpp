/*
 * Implements the chainable handles for tweens and sequences as thin operations on a shared record.
 * Setters go through Live, which gives null for an empty, completed or killed record, so late
 * calls fall through and still return the handle. Simple options are written straight into the
 * record, while completing, killing and adding tweens to a sequence are passed to TweenManager.
 * Timing and sequence contents are locked once stepping has begun, because positions already
 * computed depend on them.
 */
#include "engine/tween/Tween.h"

#include <cmath>
#include <utility>

#include "engine/core/Console.h"
#include "engine/tween/TweenManager.h"

namespace engine {

using detail::TweenManager;
using detail::TweenRecord;
using detail::TweenState;

// Completed and Killed records both yield null, as does an empty handle. The pointer is borrowed
// from rec_.
template <typename Self>
TweenRecord* TweenControl<Self>::Live() const {
    return (rec_ != nullptr && rec_->state == TweenState::Active) ? rec_.get() : nullptr;
}

namespace {
// Timing may change only while nothing depends on it yet: not inside a sequence, not stepped.
bool TimingFree(const TweenRecord& r) {
    // A negative position means the record has not been rendered yet. A nested record's length is
    // already counted in its sequence's duration, so changing it would leave that sum stale.
    if (r.nested || r.position >= 0) {
        Console::LogWarning("Tween: timing can only change before the tween starts and outside a sequence");
        return false;
    }
    return true;
}

// Keeps NaN and infinity out of the curve parameters, where they would spread into the eased
// values.
float Finite(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}
}  // namespace

template <typename Self>
Self& TweenControl<Self>::SetEase(Ease ease) {
    if (auto* r = Live()) r->ease = ease;
    return self();
}

template <typename Self>
Self& TweenControl<Self>::SetEase(Ease ease, float overshoot) {
    if (auto* r = Live()) {
        r->ease = ease;
        r->overshoot = Finite(overshoot, kDefaultOvershoot);
    }
    return self();
}

template <typename Self>
Self& TweenControl<Self>::SetEase(Ease ease, float amplitude, float period) {
    if (auto* r = Live()) {
        r->ease = ease;
        r->overshoot = Finite(amplitude, kDefaultOvershoot);
        r->period = Finite(period, kDefaultPeriod);
    }
    return self();
}

template <typename Self>
Self& TweenControl<Self>::SetLoops(int loops, LoopType type) {
    if (auto* r = Live(); r != nullptr && TimingFree(*r)) {
        // Leaves just -1 or a count of at least 1, so other code can test for endless with loops <
        // 0.
        r->loops = loops < 0 ? -1 : (loops == 0 ? 1 : loops);
        r->loopType = type;
    }
    return self();
}

template <typename Self>
Self& TweenControl<Self>::SetDelay(float seconds) {
    // Negative, NaN and infinite delays become 0.
    if (auto* r = Live(); r != nullptr && TimingFree(*r))
        r->delay = seconds > 0 && std::isfinite(seconds) ? seconds : 0;
    return self();
}

template <typename Self>
Self& TweenControl<Self>::SetRelative(bool relative) {
    // The options are handed to the driver's Setup when the tween starts, so later changes are
    // dropped.
    if (auto* r = Live(); r != nullptr && !r->started) r->options.relative = relative;
    return self();
}

template <typename Self>
Self& TweenControl<Self>::From() {
    if (auto* r = Live(); r != nullptr && !r->started) r->options.from = true;
    return self();
}

template <typename Self>
Self& TweenControl<Self>::SetUnscaledTime(bool unscaled) {
    if (auto* r = Live()) r->unscaled = unscaled;
    return self();
}

template <typename Self>
Self& TweenControl<Self>::SetId(int id) {
    if (auto* r = Live()) r->intId = id;
    return self();
}

// Number, text, object and target keys are separate fields; setting one leaves the others in
// place.
template <typename Self>
Self& TweenControl<Self>::SetId(std::string id) {
    if (auto* r = Live()) r->stringId = std::move(id);
    return self();
}

// Stores the bare pointer as a key, without taking ownership.
template <typename Self>
Self& TweenControl<Self>::SetId(const Object* idObject) {
    if (auto* r = Live()) r->idObject = idObject;
    return self();
}

template <typename Self>
Self& TweenControl<Self>::SetTarget(const Object* target) {
    if (auto* r = Live()) r->targetKey = target;
    return self();
}

template <typename Self>
Self& TweenControl<Self>::OnStart(TweenCallback callback) {
    if (auto* r = Live()) r->onStart = std::move(callback);
    return self();
}

// Replaces an earlier callback, as the other callback setters do. OnEnded, in contrast, collects
// its listeners.
template <typename Self>
Self& TweenControl<Self>::OnUpdate(TweenCallback callback) {
    if (auto* r = Live()) r->onUpdate = std::move(callback);
    return self();
}

template <typename Self>
Self& TweenControl<Self>::OnStepComplete(TweenCallback callback) {
    if (auto* r = Live()) r->onStepComplete = std::move(callback);
    return self();
}

template <typename Self>
Self& TweenControl<Self>::OnComplete(TweenCallback callback) {
    if (auto* r = Live()) r->onComplete = std::move(callback);
    return self();
}

// Sets a flag that the manager's step checks. No time accumulates while paused, so the tween
// resumes where it stopped.
template <typename Self>
Self& TweenControl<Self>::Play() {
    if (auto* r = Live()) r->playing = true;
    return self();
}

template <typename Self>
Self& TweenControl<Self>::Pause() {
    // A nested tween is moved by its sequence, which does not look at this flag.
    if (auto* r = Live(); r != nullptr && !r->nested) r->playing = false;
    return self();
}

template <typename Self>
void TweenControl<Self>::Complete(bool withSequenceCallbacks) {
    if (auto* r = Live()) TweenManager::Get().Complete(*r, withSequenceCallbacks);
}

template <typename Self>
void TweenControl<Self>::Kill() {
    if (auto* r = Live(); r != nullptr && !r->nested) TweenManager::Get().Kill(*r);
}

template <typename Self>
bool TweenControl<Self>::IsActive() const {
    return Live() != nullptr;
}

template <typename Self>
bool TweenControl<Self>::IsComplete() const {
    return rec_ != nullptr && rec_->state == TweenState::Completed;
}

template <typename Self>
bool TweenControl<Self>::IsPlaying() const {
    auto* r = Live();
    return r != nullptr && r->playing;
}

// A duration of 2 with 3 loops gives 6, or 2 without loops. Works on ended tweens too, since it
// reads the record directly.
template <typename Self>
float TweenControl<Self>::Duration(bool includeLoops) const {
    if (rec_ == nullptr) return 0;
    if (!includeLoops) return static_cast<float>(rec_->duration);
    if (rec_->Endless()) return -1;
    return static_cast<float>(rec_->duration * rec_->loops);
}

template <typename Self>
float TweenControl<Self>::Elapsed() const {
    if (rec_ == nullptr) return 0;
    // The position is negative before the first step; that is reported as 0.
    return rec_->position > 0 ? static_cast<float>(rec_->position) : 0.0f;
}

template <typename Self>
int TweenControl<Self>::Loops() const {
    return rec_ != nullptr ? rec_->loops : 0;
}

template <typename Self>
void TweenControl<Self>::OnEnded(TweenCallback listener) const {
    if (!listener) return;
    // Covers completed, killed and empty handles alike, so a waiter on an ended tween is not left
    // hanging.
    if (Live() == nullptr) {
        listener();
        return;
    }
    rec_->endListeners.push_back(std::move(listener));
}

// The member bodies live in this source file, so other files can link only against the handle
// types instantiated here. A new handle type needs its own line.
template class TweenControl<Tween>;
template class TweenControl<Sequence>;

// Places the tween at the current duration, which Adopt then extends. Appending lengths 1 and 2
// puts them at 0 and 1 and makes the sequence 3 long.
Sequence& Sequence::Append(const Tween& tween) {
    if (auto* r = Live()) TweenManager::Get().Adopt(*r, tween.Record(), r->duration);
    return *this;
}

// Uses the start time of the last added item, so several joins in a row run side by side.
Sequence& Sequence::Join(const Tween& tween) {
    if (auto* r = Live()) TweenManager::Get().Adopt(*r, tween.Record(), r->lastAddedAt);
    return *this;
}

Sequence& Sequence::Insert(float time, const Tween& tween) {
    if (auto* r = Live()) TweenManager::Get().Adopt(*r, tween.Record(), time);
    return *this;
}

Sequence& Sequence::AppendCallback(TweenCallback callback) {
    if (auto* r = Live()) InsertCallback(static_cast<float>(r->duration), std::move(callback));
    return *this;
}

Sequence& Sequence::InsertCallback(float time, TweenCallback callback) {
    auto* r = Live();
    if (r == nullptr) return *this;
    if (!TweenManager::Get().CanEdit(*r)) {
        Console::LogWarning("Sequence: items can only be added before the sequence starts");
        return *this;
    }
    double at = time > 0 && std::isfinite(time) ? time : 0;
    detail::SequenceItem item;
    item.at = at;
    item.callback = std::move(callback);
    // Inserting after items of equal time keeps the list sorted and lets callbacks at the same
    // moment run in the order they were added.
    auto pos = std::upper_bound(r->items.begin(), r->items.end(), at,
                                [](double t, const detail::SequenceItem& it) { return t < it.at; });
    r->items.insert(pos, std::move(item));
    // A callback beyond the current end lengthens the sequence so that the play position can reach
    // it.
    r->duration = std::max(r->duration, at);
    r->lastAddedAt = at;
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    auto* r = Live();
    if (r == nullptr) return *this;
    if (!TweenManager::Get().CanEdit(*r)) {
        Console::LogWarning("Sequence: items can only be added before the sequence starts");
        return *this;
    }
    // Moves just the end. After an interval of 0.5 on a sequence of 2, Append places at 2.5, while
    // Join still uses the last item's start.
    if (seconds > 0 && std::isfinite(seconds)) r->duration += seconds;
    return *this;
}

}  // namespace engine
