#pragma once
// Runs every top-level tween and sequence once a frame (Update phase, after the
// components) and answers key look-ups. Internal to the tween module.
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "engine/tween/TweenRecord.h"

namespace engine::detail {

class TweenManager {
  public:
    static constexpr int kUpdateOrder = 100;

    static TweenManager& Get();

    // A new playing record, stepped from the next step on.
    std::shared_ptr<TweenRecord> Create(bool isSequence);

    void Step(double scaledDelta, double unscaledDelta);
    // Before the frame is drawn: from-tweens made since the step (by a routine, a late
    // update) show their start value now rather than their end value for one frame.
    void PrimeFromTweens();

    void Complete(TweenRecord& record, bool withSequenceCallbacks);
    void Kill(TweenRecord& record);
    void KillAll();

    // Top-level active records matching the predicate, in creation order.
    std::vector<std::shared_ptr<TweenRecord>> Find(
        const std::function<bool(const TweenRecord&)>& match) const;
    std::size_t ActiveCount() const;

    // Sequence building.
    bool CanEdit(const TweenRecord& sequence) const;
    bool Adopt(TweenRecord& sequence, const std::shared_ptr<TweenRecord>& child, double at);

  private:
    TweenManager();
    void Finish(TweenRecord& record, TweenState state);
    void Compact();

    std::vector<std::shared_ptr<TweenRecord>> active_;
    std::vector<std::shared_ptr<TweenRecord>> pending_;  // created while stepping
    bool stepping_ = false;
};

}  // namespace engine::detail
