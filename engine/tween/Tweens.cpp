/*
 * Turns requests to animate a property into tween records, and passes look-ups by id or object on
 * to TweenManager. A factory checks its target, has NewRecord register a record, attaches a driver
 * holding the accessors and end value, and returns a Tween handle on that record. Nothing is read
 * from the target yet: the driver's Setup takes the start value when the tween starts, and Apply
 * then writes a value for an eased progress. The object key stored in the record is what Complete,
 * Kill and IsTweening compare when given an object. The manager keeps the records; no state is
 * held here.
 */
#include "engine/tween/Tweens.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/Console.h"
#include "engine/core/Transform.h"
#include "engine/tween/TweenManager.h"

namespace engine {

using detail::TweenManager;
using detail::TweenRecord;

namespace {

float LerpF(const float& a, const float& b, float t) {
    return a + (b - a) * t;
}
float AddF(const float& a, const float& b) {
    return a + b;
}

// Works in double because b - a can overflow int when the ends have opposite signs, and float
// cannot hold every int exactly.
int LerpI(const int& a, const int& b, float t) {
    double v =
        static_cast<double>(a) + (static_cast<double>(b) - static_cast<double>(a)) * static_cast<double>(t);
    // An overshooting t can leave the int range even when both ends are inside it; the clamp must
    // come before the conversion, which has no defined result for such values.
    v = std::clamp(v, static_cast<double>(std::numeric_limits<int>::min()),
                   static_cast<double>(std::numeric_limits<int>::max()));
    // Rounds to nearest, halves away from zero: 0 to 3 at t = 0.5 is 1.5 and gives 2. Truncation
    // would reach the end value only at the very end of a rising tween.
    return static_cast<int>(std::lround(v));
}
int AddI(const int& a, const int& b) {
    // Summed in 64 bits so a relative end saturates instead of overflowing: the largest int plus 1
    // stays the largest int.
    std::int64_t sum = static_cast<std::int64_t>(a) + static_cast<std::int64_t>(b);
    sum = std::clamp<std::int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    return static_cast<int>(sum);
}

Vector2 LerpV2(const Vector2& a, const Vector2& b, float t) {
    return {LerpF(a.x, b.x, t), LerpF(a.y, b.y, t)};
}
Vector2 AddV2(const Vector2& a, const Vector2& b) {
    return a + b;
}
Vector3 LerpV3(const Vector3& a, const Vector3& b, float t) {
    return {LerpF(a.x, b.x, t), LerpF(a.y, b.y, t), LerpF(a.z, b.z, t)};
}
Vector3 AddV3(const Vector3& a, const Vector3& b) {
    return a + b;
}
// Channels are not limited to 0..1, so an overshooting ease hands the setter values outside that
// range.
Color LerpC(const Color& a, const Color& b, float t) {
    return {LerpF(a.r, b.r, t), LerpF(a.g, b.g, t), LerpF(a.b, b.b, t), LerpF(a.a, b.a, t)};
}
Color AddC(const Color& a, const Color& b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a};
}

// Picks the interpolation and addition that the property driver needs for a value type. The
// primary template has no body, so using a type without a specialisation fails to compile.
template <typename T>
struct Ops;
template <>
struct Ops<float> {
    static constexpr auto lerp = &LerpF;
    static constexpr auto add = &AddF;
};
template <>
struct Ops<int> {
    static constexpr auto lerp = &LerpI;
    static constexpr auto add = &AddI;
};
template <>
struct Ops<Vector2> {
    static constexpr auto lerp = &LerpV2;
    static constexpr auto add = &AddV2;
};
template <>
struct Ops<Vector3> {
    static constexpr auto lerp = &LerpV3;
    static constexpr auto add = &AddV3;
};
template <>
struct Ops<Color> {
    static constexpr auto lerp = &LerpC;
    static constexpr auto add = &AddC;
};

// Negative, infinite and NaN durations all become 0; NaN fails the > 0 comparison, so it needs no
// test of its own.
double Seconds(float duration) {
    return duration > 0 && std::isfinite(duration) ? duration : 0;
}

// Angle difference folded into (-180, 180].
float ShortestDelta(float delta) {
    // fmod keeps the sign of delta and leaves d strictly between -360 and 360, so a single
    // correction is enough: 350 becomes -10 and -190 becomes 170.
    float d = std::fmod(delta, 360.0f);
    if (d > 180) d -= 360;
    // The <= sends exactly -180 to 180, so a half turn goes in the positive direction whichever
    // sign it came with.
    if (d <= -180) d += 360;
    return d;
}

// Drives Euler angles by a start and a change instead of two end values, so the direction and
// number of turns are settled once in Setup. Apply depends on Setup having run.
class RotationDriver final : public detail::ValueDriver {
  public:
    RotationDriver(Ref<Object> owner, std::function<Vector3()> get, std::function<void(Vector3)> set,
                   Vector3 given, RotateMode mode)
        : owner_(owner), get_(std::move(get)), set_(std::move(set)), given_(given), mode_(mode) {}

    bool TargetAlive() const override { return static_cast<bool>(owner_); }
    void Setup(const detail::TweenOptions& options) override {
        Vector3 current = get_();
        Vector3 other = options.relative ? current + given_ : given_;
        // With both from and relative set, the turn starts at current + given and ends at the
        // current angles.
        start_ = options.from ? other : current;
        Vector3 end = options.from ? current : other;
        change_ = end - start_;
        // A relative turn is meant as given (720 turns twice), whatever the mode.
        if (mode_ == RotateMode::Shortest && !options.relative) {
            // Each axis is folded on its own. From 350 to 10 the raw change is -340, which becomes
            // 20, so halfway the setter receives 360; angles passed on may lie outside 0..360.
            change_ = {ShortestDelta(change_.x), ShortestDelta(change_.y), ShortestDelta(change_.z)};
        }
    }
    void Apply(float eased) override { set_(start_ + change_ * eased); }

  private:
    Ref<Object> owner_;
    std::function<Vector3()> get_;
    std::function<void(Vector3)> set_;
    Vector3 given_;
    RotateMode mode_;
    Vector3 start_;
    Vector3 change_;
};

// Moves a transform along a Catmull-Rom path through points fixed at creation. Unlike the other
// drivers it reads the current position only for a relative tween, and options.from has no effect
// on it.
class PathDriver final : public detail::ValueDriver {
  public:
    PathDriver(Ref<Transform> owner, std::vector<Vector3> points, int resolution)
        : owner_(owner), points_(std::move(points)), resolution_(resolution), path_(points_, resolution) {}

    bool TargetAlive() const override { return static_cast<bool>(owner_); }
    void Setup(const detail::TweenOptions& options) override {
        if (!options.relative) return;
        Vector3 start = owner_->localPosition();
        // Shifts a copy, so points_ stays as given and another Setup would not add the offset
        // twice. A point (1, 0, 0) with the object at (5, 0, 0) becomes (6, 0, 0).
        std::vector<Vector3> moved = points_;
        for (auto& p : moved) p += start;
        path_ = CatmullRomPath(std::move(moved), resolution_);
    }
    // Progress is held to the ends of the path, so an ease that overshoots to 1.1 rests at the
    // last position instead of running beyond it.
    void Apply(float eased) override {
        owner_->SetLocalPosition(path_.Evaluate(std::clamp(eased, 0.0f, 1.0f)));
    }

  private:
    Ref<Transform> owner_;
    std::vector<Vector3> points_;
    int resolution_;
    // Must stay declared after points_: members are initialised in declaration order, and the
    // constructor builds this path from points_ because its parameter has already been moved from.
    CatmullRomPath path_;
};

// The record is registered with the manager as soon as it is created, so callers do their checks
// first and attach the driver straight afterwards, before the next step. key may be null, in which
// case look-ups by object do not find it through targetKey.
std::shared_ptr<TweenRecord> NewRecord(const Object* key, float duration) {
    auto record = TweenManager::Get().Create(false);
    record->duration = Seconds(duration);
    record->targetKey = key;
    return record;
}

// On null it logs a warning and returns false; callers then return an empty handle without having
// registered a record.
bool CheckTarget(const void* target, const char* what) {
    if (target != nullptr) return true;
    Console::LogWarning(std::string("Tween: ") + what + " without a target was not started");
    return false;
}

// The driver holds a Ref to owner while the accessors usually capture a raw target pointer, so
// owner must be the object whose lifetime covers that target. The Ref is what tells the tween to
// stop calling them.
template <typename T>
Tween Property(Object* owner, std::function<T()> get, std::function<void(const T&)> set, T end,
               float duration) {
    auto record = NewRecord(owner, duration);
    record->driver = std::make_unique<detail::PropertyDriver<T>>(
        Ref<Object>(owner), true, std::move(get), std::move(set), end, Ops<T>::lerp, Ops<T>::add);
    return Tween(record);
}

// Same steps as Property, but with a driver that knows about turning. Local and world rotation
// differ just in the accessors passed in.
template <typename Get, typename Set>
Tween Euler(Transform* target, Vector3 euler, float duration, RotateMode mode, Get get, Set set) {
    auto record = NewRecord(target, duration);
    record->driver =
        std::make_unique<RotationDriver>(Ref<Object>(target), std::move(get), std::move(set), euler, mode);
    return Tween(record);
}

int Count(const std::vector<std::shared_ptr<TweenRecord>>& found) {
    return static_cast<int>(found.size());
}

// Matches an object set as the id or the one being tweened. The null test matters because records
// without an owner or id object hold null keys and would otherwise all match a null target.
bool MatchesObject(const TweenRecord& r, const Object* target) {
    return target != nullptr && (r.idObject == target || r.targetKey == target);
}

// Find returns its own list of shared pointers, so callbacks run by Complete can create or kill
// tweens without disturbing this loop. match is finished with before the first of them runs. The
// result counts the records found, not what became of each.
int CompleteMatching(const std::function<bool(const TweenRecord&)>& match, bool withCallbacks) {
    auto found = TweenManager::Get().Find(match);
    for (auto& r : found) TweenManager::Get().Complete(*r, withCallbacks);
    return Count(found);
}

// Works on a separate list like CompleteMatching, so records leaving the manager do not affect the
// loop.
int KillMatching(const std::function<bool(const TweenRecord&)>& match) {
    auto found = TweenManager::Get().Find(match);
    for (auto& r : found) TweenManager::Get().Kill(*r);
    return Count(found);
}

// A record whose playing flag is off is ignored here, although Complete and Kill still find it
// while it is active.
bool AnyPlaying(const std::function<bool(const TweenRecord&)>& match) {
    return !TweenManager::Get().Find([&](const TweenRecord& r) { return r.playing && match(r); }).empty();
}

}  // namespace

Tween Tweens::ColorTween(Object* owner, IColorTarget* target, Color to, float duration) {
    if (!CheckTarget(target, "colour tween")) return {};
    return Property<Color>(
        owner, [target] { return target->color(); }, [target](const Color& c) { target->SetColor(c); }, to,
        duration);
}

// The setter reads the colour again on each write and replaces just the alpha, so changes made to
// red, green and blue during the fade are kept.
Tween Tweens::ColorFade(Object* owner, IColorTarget* target, float alpha, float duration) {
    if (!CheckTarget(target, "fade")) return {};
    return Property<float>(
        owner, [target] { return target->color().a; },
        [target](const float& a) {
            Color c = target->color();
            c.a = a;
            target->SetColor(c);
        },
        alpha, duration);
}

Tween Tweens::AlphaFade(Object* owner, IAlphaTarget* target, float alpha, float duration) {
    if (!CheckTarget(target, "fade")) return {};
    return Property<float>(
        owner, [target] { return target->alpha(); }, [target](const float& a) { target->SetAlpha(a); }, alpha,
        duration);
}

Tween Tweens::AnchorTween(Object* owner, IAnchoredPositionTarget* target, Vector2 to, float duration,
                          Axes axes) {
    if (!CheckTarget(target, "anchored position tween")) return {};
    if (axes == kXY) {
        return Property<Vector2>(
            owner, [target] { return target->anchoredPosition(); },
            [target](const Vector2& p) { target->SetAnchoredPosition(p); }, to, duration);
    }
    // One axis becomes a float tween. With kX and to = (50, 7) only the 50 is used; a value other
    // than kXY and kX selects y.
    bool x = axes == kX;
    return Property<float>(
        owner, [target, x] { return x ? target->anchoredPosition().x : target->anchoredPosition().y; },
        [target, x](const float& v) {
            // Reads the position afresh so the other axis keeps whatever it holds now, which lets
            // separate x and y tweens run on one target.
            Vector2 p = target->anchoredPosition();
            (x ? p.x : p.y) = v;
            target->SetAnchoredPosition(p);
        },
        x ? to.x : to.y, duration);
}

Tween Tweens::SizeTween(Object* owner, ISizeDeltaTarget* target, Vector2 to, float duration) {
    if (!CheckTarget(target, "size tween")) return {};
    return Property<Vector2>(
        owner, [target] { return target->sizeDelta(); },
        [target](const Vector2& s) { target->SetSizeDelta(s); }, to, duration);
}

Tween Tweens::VolumeTween(Object* owner, IVolumeTarget* target, float to, float duration) {
    if (!CheckTarget(target, "volume tween")) return {};
    return Property<float>(
        owner, [target] { return target->volume(); }, [target](const float& v) { target->SetVolume(v); }, to,
        duration);
}

Tween Tweens::PitchTween(Object* owner, IPitchTarget* target, float to, float duration) {
    if (!CheckTarget(target, "pitch tween")) return {};
    return Property<float>(
        owner, [target] { return target->pitch(); }, [target](const float& v) { target->SetPitch(v); }, to,
        duration);
}

Tween Tweens::Scale(Transform* target, Vector3 to, float duration) {
    if (!CheckTarget(target, "scale tween")) return {};
    return Property<Vector3>(
        target, [target] { return target->localScale(); },
        [target](const Vector3& s) { target->SetLocalScale(s); }, to, duration);
}

// Uniform scale; the null check happens in the overload it calls.
Tween Tweens::Scale(Transform* target, float to, float duration) {
    return Scale(target, Vector3{to, to, to}, duration);
}

Tween Tweens::LocalMove(Transform* target, Vector3 to, float duration) {
    if (!CheckTarget(target, "move tween")) return {};
    return Property<Vector3>(
        target, [target] { return target->localPosition(); },
        [target](const Vector3& p) { target->SetLocalPosition(p); }, to, duration);
}

Tween Tweens::Move(Transform* target, Vector3 to, float duration) {
    if (!CheckTarget(target, "move tween")) return {};
    return Property<Vector3>(
        target, [target] { return target->position(); },
        [target](const Vector3& p) { target->SetPosition(p); }, to, duration);
}

// With RotateMode::Shortest and no relative option, each axis turns by at most 180 degrees.
Tween Tweens::LocalRotate(Transform* target, Vector3 euler, float duration, RotateMode mode) {
    if (!CheckTarget(target, "rotation tween")) return {};
    return Euler(
        target, euler, duration, mode, [target] { return target->localEulerAngles(); },
        [target](Vector3 e) { target->SetLocalEulerAngles(e); });
}

Tween Tweens::Rotate(Transform* target, Vector3 euler, float duration, RotateMode mode) {
    if (!CheckTarget(target, "rotation tween")) return {};
    return Euler(
        target, euler, duration, mode, [target] { return target->eulerAngles(); },
        [target](Vector3 e) { target->SetEulerAngles(e); });
}

Tween Tweens::LocalPath(Transform* target, std::vector<Vector3> points, float duration, int resolution) {
    if (!CheckTarget(target, "path tween")) return {};
    // Checked before NewRecord, since a record created first would already be registered and would
    // have no driver.
    if (points.empty()) {
        Console::LogWarning("Tween: a path tween needs at least one point");
        return {};
    }
    auto record = NewRecord(target, duration);
    record->driver = std::make_unique<PathDriver>(Ref<Transform>(target), std::move(points), resolution);
    return Tween(record);
}

// Tweens any value through a getter and setter. Without an owner the driver counts as alive for
// good, so such a tween is not stopped by an object being destroyed. An empty getter makes the
// value start from T{}.
template <typename T>
Tween Tweens::Value(Object* owner, bool hasOwner, std::function<T()> get, std::function<void(T)> set, T end,
                    float duration) {
    if (hasOwner && !CheckTarget(owner, "value tween")) return {};
    auto record = NewRecord(owner, duration);
    std::function<void(const T&)> setter;
    // Wrapped only when set is non-empty: a lambda around an empty function would look callable to
    // the driver's own check and then throw when invoked.
    if (set) setter = [set = std::move(set)](const T& v) { set(v); };
    record->driver = std::make_unique<detail::PropertyDriver<T>>(
        Ref<Object>(owner), hasOwner, std::move(get), std::move(setter), end, Ops<T>::lerp, Ops<T>::add);
    return Tween(record);
}

// The template body is in this source file, so other files can link against just the types
// instantiated here. A new type needs a line here and an Ops specialisation.
template Tween Tweens::Value<float>(Object*, bool, std::function<float()>, std::function<void(float)>, float,
                                    float);
template Tween Tweens::Value<int>(Object*, bool, std::function<int()>, std::function<void(int)>, int, float);
template Tween Tweens::Value<Vector2>(Object*, bool, std::function<Vector2()>, std::function<void(Vector2)>,
                                      Vector2, float);
template Tween Tweens::Value<Vector3>(Object*, bool, std::function<Vector3()>, std::function<void(Vector3)>,
                                      Vector3, float);
template Tween Tweens::Value<Color>(Object*, bool, std::function<Color()>, std::function<void(Color)>, Color,
                                    float);

// A sequence record gets no driver and no target key here; its content comes from the items added
// later.
Sequence Tweens::CreateSequence() {
    return Sequence(TweenManager::Get().Create(true));
}

// Comparing an empty optional with an int is false, so records without an int id do not match,
// even for id 0.
int Tweens::Complete(int id, bool withSequenceCallbacks) {
    return CompleteMatching([id](const TweenRecord& r) { return r.intId == id; }, withSequenceCallbacks);
}

// stringId is tested before it is dereferenced. The characters behind id need to stay valid just
// for the search, which ends before completion starts.
int Tweens::Complete(std::string_view id, bool withSequenceCallbacks) {
    return CompleteMatching([id](const TweenRecord& r) { return r.stringId && *r.stringId == id; },
                            withSequenceCallbacks);
}

int Tweens::Complete(const Object* target, bool withSequenceCallbacks) {
    return CompleteMatching([target](const TweenRecord& r) { return MatchesObject(r, target); },
                            withSequenceCallbacks);
}

int Tweens::Kill(int id) {
    return KillMatching([id](const TweenRecord& r) { return r.intId == id; });
}

int Tweens::Kill(std::string_view id) {
    return KillMatching([id](const TweenRecord& r) { return r.stringId && *r.stringId == id; });
}

int Tweens::Kill(const Object* target) {
    return KillMatching([target](const TweenRecord& r) { return MatchesObject(r, target); });
}

// Accepts every record that Find offers, which means top-level active ones; tweens nested in a
// sequence are reached through that sequence.
int Tweens::CompleteAll(bool withSequenceCallbacks) {
    return CompleteMatching([](const TweenRecord&) { return true; }, withSequenceCallbacks);
}

void Tweens::KillAll() {
    TweenManager::Get().KillAll();
}

bool Tweens::IsTweening(int id) {
    return AnyPlaying([id](const TweenRecord& r) { return r.intId == id; });
}

bool Tweens::IsTweening(std::string_view id) {
    return AnyPlaying([id](const TweenRecord& r) { return r.stringId && *r.stringId == id; });
}

// A null target gives false, because MatchesObject rejects it.
bool Tweens::IsTweening(const Object* target) {
    return AnyPlaying([target](const TweenRecord& r) { return MatchesObject(r, target); });
}

std::size_t Tweens::ActiveCount() {
    return TweenManager::Get().ActiveCount();
}

// Takes both time steps because a record can be marked unscaled.
void Tweens::Update(double scaledDelta, double unscaledDelta) {
    TweenManager::Get().Step(scaledDelta, unscaledDelta);
}

}  // namespace engine
