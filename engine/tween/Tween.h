#pragma once
// Handles of running tweens and sequences. A handle is a value over a shared record: copies
// control the same tween, and once the tween is killed or has completed every setter and
// control on its handles does nothing (a default-constructed handle is inert from the start).
#include <functional>
#include <memory>
#include <string>

#include "engine/tween/Ease.h"

namespace engine {

class Object;
class Tween;
class Sequence;
namespace detail {
struct TweenRecord;
}

enum class LoopType {
    Restart,  // every loop runs from the start value to the end value
    Yoyo,     // there and back: every other loop runs backwards
};

// How an Euler rotation tween reaches its end angles.
enum class RotateMode {
    Shortest,   // each axis turns by at most half a turn (relative tweens are not shortened)
    WholeTurn,  // the difference is used as given: an end of 720 from 0 turns twice
};

using TweenCallback = std::function<void()>;

// The options and controls every tween and sequence shares. Setters return the handle for
// chaining and must be called before the tween first steps to affect timing (they are read
// at every step, but a changed start is not read again).
template <typename Self>
class TweenControl {
  public:
    // Easing by name; Unset picks the default (kDefaultEase for tweens, Linear for sequences).
    Self& SetEase(Ease ease);
    Self& SetEase(Ease ease, float overshoot);
    Self& SetEase(Ease ease, float amplitude, float period);
    // loops -1: endless; 0 counts as 1. Yoyo: each way counts as one loop.
    Self& SetLoops(int loops, LoopType type = LoopType::Restart);
    Self& SetDelay(float seconds);
    // The end value is added to the value at the start.
    Self& SetRelative(bool relative = true);
    // Runs from the given value to the value at the start (relative: from start + given).
    Self& From();
    // Steps with the unscaled frame delta (keeps running while the game is paused).
    Self& SetUnscaledTime(bool unscaled = true);
    Self& SetId(int id);
    Self& SetId(std::string id);
    Self& SetId(const char* id) { return SetId(std::string(id != nullptr ? id : "")); }
    // An object as key (matched by Tweens::Complete(const Object*) and friends).
    Self& SetId(const Object* idObject);
    // The target key; by default the object whose property the tween drives.
    Self& SetTarget(const Object* target);
    Self& OnStart(TweenCallback callback);
    Self& OnUpdate(TweenCallback callback);
    Self& OnStepComplete(TweenCallback callback);
    Self& OnComplete(TweenCallback callback);

    // Tweens play from creation; Pause holds one where it is until Play.
    Self& Play();
    Self& Pause();
    // Jumps to the end and runs the completion callback (not a start callback that has not
    // run). An endless tween ends at the end of its current loop. withSequenceCallbacks:
    // run a sequence's inserted callbacks that the jump passes over.
    void Complete(bool withSequenceCallbacks = true);
    // Stops where it is, without callbacks. Awaiters are released.
    void Kill();

    // Running or paused: neither completed nor killed.
    bool IsActive() const;
    bool IsComplete() const;
    bool IsPlaying() const;
    // Seconds, delay excluded; with loops: all loops (-1 when endless).
    float Duration(bool includeLoops = true) const;
    // Seconds stepped so far, delay included.
    float Elapsed() const;
    int Loops() const;
    bool Valid() const { return rec_ != nullptr; }

    // Calls `listener` once when the tween completes or is killed; at once when it already
    // has. For awaiters; it runs after the tween's own completion callback.
    void OnEnded(TweenCallback listener) const;

    const std::shared_ptr<detail::TweenRecord>& Record() const { return rec_; }

  protected:
    TweenControl() = default;
    explicit TweenControl(std::shared_ptr<detail::TweenRecord> record) : rec_(std::move(record)) {}
    // The record when it can still be changed.
    detail::TweenRecord* Live() const;
    Self& self() { return static_cast<Self&>(*this); }

    std::shared_ptr<detail::TweenRecord> rec_;
};

class Tween final : public TweenControl<Tween> {
  public:
    Tween() = default;
    explicit Tween(std::shared_ptr<detail::TweenRecord> record) : TweenControl(std::move(record)) {}
};

// Tweens and callbacks laid out on one timeline. Items can be added until the sequence
// first steps; added tweens become part of it and no longer run or answer keys alone
// (their own Pause, Complete and Kill do nothing). Inserted callbacks run whenever the
// play position passes them, also on the way back of a yoyo loop.
class Sequence final : public TweenControl<Sequence> {
  public:
    Sequence() = default;
    explicit Sequence(std::shared_ptr<detail::TweenRecord> record) : TweenControl(std::move(record)) {}
    operator Tween() const { return Tween(rec_); }  // NOLINT: a sequence nests like a tween

    // At the current end of the sequence.
    Sequence& Append(const Tween& tween);
    // At the start time of the last tween or callback added (0 when none).
    Sequence& Join(const Tween& tween);
    // At `time` seconds from the sequence's start.
    Sequence& Insert(float time, const Tween& tween);
    Sequence& AppendCallback(TweenCallback callback);
    Sequence& InsertCallback(float time, TweenCallback callback);
    Sequence& AppendInterval(float seconds);
};

}  // namespace engine
