#pragma once
// The shared state behind tween handles, and the drivers that read and write the tweened
// property. Internal to the tween module (handles and Tweens are the public face).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/tween/Tween.h"

namespace engine::detail {

struct TweenOptions {
    bool relative = false;
    bool from = false;
};

// Reads the start value when the tween starts and writes the value for an eased progress.
class ValueDriver {
  public:
    virtual ~ValueDriver() = default;
    // False once the driven object is gone: the tween must not touch it again.
    virtual bool TargetAlive() const = 0;
    virtual void Setup(const TweenOptions& options) = 0;
    virtual void Apply(float eased) = 0;
};

enum class TweenState { Active, Completed, Killed };

// How a render may call back: stepping runs everything; completing skips start callbacks
// (and, when asked, a sequence's inserted callbacks); rewinding calls nothing.
enum class RenderMode { Step, Complete, CompleteQuiet, Rewind };

// Kept sorted by time; items at equal times stay in the order they were added.
struct SequenceItem {
    double at = 0;
    std::shared_ptr<struct TweenRecord> tween;  // a tween or sequence, else
    TweenCallback callback;                     // a callback
};

struct TweenRecord {
    bool isSequence = false;
    TweenState state = TweenState::Active;
    bool playing = true;
    bool nested = false;  // owned by a sequence
    bool started = false;
    bool primed = false;  // a from-tween's values taken and its start shown before its first step
    bool startCallbackRan = false;
    bool inRender = false;
    bool completeRequested = false;
    bool completeWithCallbacks = true;

    // keys
    std::optional<int> intId;
    std::optional<std::string> stringId;
    const void* idObject = nullptr;
    const void* targetKey = nullptr;

    // options
    double duration = 0;  // one loop; for sequences, the timeline length
    double delay = 0;
    int loops = 1;  // -1: endless
    LoopType loopType = LoopType::Restart;
    Ease ease = Ease::Unset;
    float overshoot = kDefaultOvershoot;
    float period = kDefaultPeriod;
    bool unscaled = false;
    TweenOptions options;

    // timeline
    double elapsed = 0;    // top-level: seconds stepped
    double position = -1;  // record time last rendered; -1 before the first render
    bool deadTarget = false;

    TweenCallback onStart, onUpdate, onStepComplete, onComplete;
    std::vector<TweenCallback> endListeners;

    std::unique_ptr<ValueDriver> driver;

    // sequences
    std::vector<SequenceItem> items;
    double lastAddedAt = 0;
    int cycle = -1;          // loop being played, -1 before the first
    double cycleLocal = -1;  // sequence time reached in that loop (after easing)
    bool cycleFresh = true;  // nothing rendered yet in this loop

    double FullDuration() const;  // delay + all loops; infinity when endless
    bool Endless() const { return loops < 0; }
    Ease EffectiveEase() const {
        return ease != Ease::Unset ? ease : (isSequence ? Ease::Linear : kDefaultEase);
    }
};

// A property reached by a getter and a setter, alive while its owner lives (no owner:
// always alive).
template <typename T>
class PropertyDriver final : public ValueDriver {
  public:
    using Lerp = T (*)(const T& a, const T& b, float t);
    using Add = T (*)(const T& a, const T& b);

    PropertyDriver(Ref<Object> owner, bool hasOwner, std::function<T()> get,
                   std::function<void(const T&)> set, T given, Lerp lerp, Add add)
        : owner_(owner),
          hasOwner_(hasOwner),
          get_(std::move(get)),
          set_(std::move(set)),
          given_(given),
          lerp_(lerp),
          add_(add) {}

    bool TargetAlive() const override { return !hasOwner_ || static_cast<bool>(owner_); }
    void Setup(const TweenOptions& options) override {
        T current = get_ ? get_() : T{};
        T other = options.relative ? add_(current, given_) : given_;
        if (options.from) {
            start_ = other;
            end_ = current;
        } else {
            start_ = current;
            end_ = other;
        }
    }
    void Apply(float eased) override {
        if (set_) set_(lerp_(start_, end_, eased));
    }

  private:
    Ref<Object> owner_;
    bool hasOwner_;
    std::function<T()> get_;
    std::function<void(const T&)> set_;
    T given_;
    T start_{};
    T end_{};
    Lerp lerp_;
    Add add_;
};

}  // namespace engine::detail
