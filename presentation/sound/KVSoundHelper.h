#pragma once
// The one entry the system uses for sound: the player's switches (effects, music,
// haptics) and volumes, kept in the preference store, in front of the sound engine and
// the vibrator. Loaded on first use.
#include <cstdint>
#include <string>

#include "presentation/sound/Vibration.h"

namespace TivraModule {

class KVSoundHelper {
  public:
    static constexpr const char* EnableSFXKey = "Sound.enableSFX";
    static constexpr const char* EnableBGMKey = "Sound.enableBGM";
    static constexpr const char* EnableHapticKey = "Sound.enableHaptic";
    static constexpr const char* VolumeMasterKey = "Sound.volumeMaster";
    static constexpr const char* VolumeSFXKey = "Sound.volumeSFX";
    static constexpr const char* VolumeBGMKey = "Sound.volumeBGM";

    static bool EnableSFX();
    static void SetEnableSFX(bool value);
    static bool EnableBGM();
    // Off also fades out every music channel; on starts nothing.
    static void SetEnableBGM(bool value);
    static bool EnableHaptic();
    static void SetEnableHaptic(bool value);
    static float VolumeMaster();
    static void SetVolumeMaster(float value);
    static float VolumeSFX();
    static void SetVolumeSFX(float value);
    static float VolumeBGM();
    static void SetVolumeBGM(float value);

    static void Play(const std::string& clipName, bool loop = false, float pitch = 1.0f);
    static void Play(const std::string& clipName, float volume, bool loop = false, float pitch = 1.0f);
    // Not while the clip is already audible.
    static void PlayOnce(const std::string& clipName, float volume = 1.0f, bool loop = false,
                         float pitch = 1.0f);
    static void PlayBGM(const std::string& clipName, std::int32_t channel = 0, bool loop = true,
                        bool useFade = true);
    static void StopBGM(std::int32_t channel = 0, bool useFade = true, float fadeTime = 0.5f);
    static void StopBGMAll(bool useFade = true);
    static void Stop(const std::string& clipName);
    static void StopAll();
    static bool IsPlaying(const std::string& clipName);
    static void SetMaxChannelForClip(const std::string& clipName, std::int32_t maxChn);
    static void Vibrate(std::int64_t androidMillisecs, Vibration::IOSVibrationType iosVibrationType);

    // Reads the preferences again on next use (tests; the sound engine is reset apart).
    static void ResetForTests();

  private:
    static void EnsureLoaded();
};

}  // namespace TivraModule
