#pragma once
// Haptics back ends. Instance() picks the Android vibrator when the process runs on
// Android (its Java layer behind the engine bridge), else the desktop stand-in, which
// reports haptics as supported and only logs each request.
#include <cstdint>
#include <memory>

#include "engine/bridge/JavaValue.h"

namespace TivraModule {

class Vibration {
  public:
    enum class IOSVibrationType : std::int32_t { NONE = -1, LIGHT = 0, MIDIUM = 1, HEAVY = 2 };

    virtual ~Vibration() = default;

    static Vibration& Instance();
    // Replaces the back end (tests, or a platform choosing its own); null restores the default.
    static void SetInstance(std::shared_ptr<Vibration> instance);

    bool IsHapticSupported() const { return isHapticSupported; }

    virtual void Initialize() = 0;
    virtual void Vibrate(std::int64_t androidMillisecs, IOSVibrationType iosVibrationType) = 0;

  protected:
    bool isHapticSupported = false;
};

class VibrationAndroid : public Vibration {
  public:
    VibrationAndroid();
    // Supported when the activity handed out its vibrator service.
    void Initialize() override;
    void Vibrate(std::int64_t androidMillisecs, IOSVibrationType iosVibrationType) override;

    engine::JavaHandle vibrator() const { return vibrator_; }

  private:
    engine::JavaHandle currentActivity_;
    engine::JavaHandle vibrator_;
};

class VibrationDesktop : public Vibration {
  public:
    void Initialize() override;
    void Vibrate(std::int64_t androidMillisecs, IOSVibrationType iosVibrationType) override;
};

}  // namespace TivraModule
