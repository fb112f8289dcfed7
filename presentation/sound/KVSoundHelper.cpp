/*
 * Puts the saved switches and volumes between callers and the sound engine. Its public calls,
 * apart from ResetForTests, begin with EnsureLoaded, which on first use reads the preferences into
 * one shared State, starts KVSound and Vibration and hands over the volumes. Setters update that
 * State, save it and, for volumes, pass the value on at once. Play calls check their switch and
 * scale by the stored volume, while stop calls go through whatever the switches say.
 */
#include "presentation/sound/KVSoundHelper.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/TestResets.h"
#include "engine/prefs/PlayerPrefs.h"
#include "presentation/sound/KVSound.h"

namespace TivraModule {

namespace {

// The cached copy of the stored settings; the other fields mirror the preferences only once loaded
// is true.
struct State {
    bool loaded = false;
    bool enableSFX = true;
    bool enableBGM = true;
    bool enableHaptic = true;
    float volumeMaster = 1.0f;
    float volumeSFX = 1.0f;
    float volumeBGM = 1.0f;
};

State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraModule::KVSoundHelper", &KVSoundHelper::ResetForTests);
    static State state;
    return state;
}

// Only a stored 1 is on: other values written by older builds read as off.
bool ReadSwitch(const char* key) {
    // The fallback of 1 means that a switch never saved reads as on.
    return engine::PlayerPrefs::GetInt(key, 1) == 1;
}

void WriteSwitch(const char* key, bool value) {
    engine::PlayerPrefs::SetInt(key, value ? 1 : 0);
    // Saved on each change, so a setting does not depend on a later save.
    engine::PlayerPrefs::Save();
}

void WriteVolume(const char* key, float value) {
    engine::PlayerPrefs::SetFloat(key, value);
    engine::PlayerPrefs::Save();
}

}  // namespace

void KVSoundHelper::EnsureLoaded() {
    State& s = S();
    if (s.loaded) return;
    // Set before the work below, so a call that comes back into this class during start-up returns
    // here instead of recursing.
    s.loaded = true;
    s.enableSFX = ReadSwitch(EnableSFXKey);
    s.enableBGM = ReadSwitch(EnableBGMKey);
    s.enableHaptic = ReadSwitch(EnableHapticKey);
    s.volumeMaster = engine::PlayerPrefs::GetFloat(VolumeMasterKey, 1.0f);
    s.volumeSFX = engine::PlayerPrefs::GetFloat(VolumeSFXKey, 1.0f);
    s.volumeBGM = engine::PlayerPrefs::GetFloat(VolumeBGMKey, 1.0f);
    KVSound& sound = KVSound::Instance();
    // Registers the clips, so it has to come before the effect volume is applied, which walks the
    // registered clips.
    sound.Initialize();
    Vibration::Instance().Initialize();
    sound.SetVolumeSFX(s.volumeSFX);
    sound.SetVolumeBGM(s.volumeBGM);
    // The master volume goes to the listener, which is why the play calls below do not multiply by
    // it.
    engine::AudioListener::SetVolume(s.volumeMaster);
}

void KVSoundHelper::ResetForTests() {
    // Also clears loaded, so the next call reads the preferences again; the stored values
    // themselves are untouched.
    S() = State{};
}

bool KVSoundHelper::EnableSFX() {
    EnsureLoaded();
    return S().enableSFX;
}

// An unchanged value returns before the write, which avoids a needless save. Turning effects off
// blocks new plays only; sounds already running go on.
void KVSoundHelper::SetEnableSFX(bool value) {
    EnsureLoaded();
    if (S().enableSFX == value) return;
    S().enableSFX = value;
    WriteSwitch(EnableSFXKey, value);
}

bool KVSoundHelper::EnableBGM() {
    EnsureLoaded();
    return S().enableBGM;
}

void KVSoundHelper::SetEnableBGM(bool value) {
    EnsureLoaded();
    if (S().enableBGM == value) return;
    S().enableBGM = value;
    WriteSwitch(EnableBGMKey, value);
    // Music already playing is faded out on the channels in use. Turning the switch on again
    // starts nothing, so the caller has to request the music anew.
    if (!value) KVSound::Instance().StopBGMAll(true);
}

bool KVSoundHelper::EnableHaptic() {
    EnsureLoaded();
    return S().enableHaptic;
}

void KVSoundHelper::SetEnableHaptic(bool value) {
    EnsureLoaded();
    if (S().enableHaptic == value) return;
    S().enableHaptic = value;
    WriteSwitch(EnableHapticKey, value);
}

float KVSoundHelper::VolumeMaster() {
    EnsureLoaded();
    return S().volumeMaster;
}

void KVSoundHelper::SetVolumeMaster(float value) {
    EnsureLoaded();
    if (S().volumeMaster == value) return;
    S().volumeMaster = value;
    WriteVolume(VolumeMasterKey, value);
    engine::AudioListener::SetVolume(value);
}

float KVSoundHelper::VolumeSFX() {
    EnsureLoaded();
    return S().volumeSFX;
}

// Also reaches effects that are sounding now, not just later plays; music clips are left out.
void KVSoundHelper::SetVolumeSFX(float value) {
    EnsureLoaded();
    if (S().volumeSFX == value) return;
    S().volumeSFX = value;
    WriteVolume(VolumeSFXKey, value);
    KVSound::Instance().SetVolumeSFX(value);
}

float KVSoundHelper::VolumeBGM() {
    EnsureLoaded();
    return S().volumeBGM;
}

void KVSoundHelper::SetVolumeBGM(float value) {
    EnsureLoaded();
    if (S().volumeBGM == value) return;
    S().volumeBGM = value;
    WriteVolume(VolumeBGMKey, value);
    KVSound::Instance().SetVolumeBGM(value);
}

void KVSoundHelper::Play(const std::string& clipName, bool loop, float pitch) {
    EnsureLoaded();
    if (!S().enableSFX) return;
    KVSound::Instance().Play(clipName, S().volumeSFX, loop, pitch);
}

void KVSoundHelper::Play(const std::string& clipName, float volume, bool loop, float pitch) {
    EnsureLoaded();
    if (!S().enableSFX) return;
    // The caller's volume is relative to the setting: 0.5 with a stored 0.8 plays at 0.4.
    KVSound::Instance().Play(clipName, S().volumeSFX * volume, loop, pitch);
}

// Limits a clip to one audible copy at a time, not to one play ever: once it has ended, the next
// call plays it again.
void KVSoundHelper::PlayOnce(const std::string& clipName, float volume, bool loop, float pitch) {
    EnsureLoaded();
    if (!S().enableSFX || IsPlaying(clipName)) return;
    KVSound::Instance().Play(clipName, S().volumeSFX * volume, loop, pitch);
}

void KVSoundHelper::PlayBGM(const std::string& clipName, std::int32_t channel, bool loop, bool useFade) {
    EnsureLoaded();
    // A request made while music is off is dropped, not remembered for later.
    if (!S().enableBGM) return;
    KVSound::Instance().PlayBGM(clipName, S().volumeBGM, channel, loop, useFade);
}

void KVSoundHelper::StopBGM(std::int32_t channel, bool useFade, float fadeTime) {
    EnsureLoaded();
    KVSound::Instance().StopBGM(channel, useFade, fadeTime);
}

void KVSoundHelper::StopBGMAll(bool useFade) {
    EnsureLoaded();
    KVSound::Instance().StopBGMAll(useFade);
}

void KVSoundHelper::Stop(const std::string& clipName) {
    EnsureLoaded();
    KVSound::Instance().Stop(clipName);
}

// Ends music too, since the engine keeps music and effects in one set of clips.
void KVSoundHelper::StopAll() {
    EnsureLoaded();
    KVSound::Instance().StopAll();
}

bool KVSoundHelper::IsPlaying(const std::string& clipName) {
    EnsureLoaded();
    return KVSound::Instance().IsPlaying(clipName);
}

void KVSoundHelper::SetMaxChannelForClip(const std::string& clipName, std::int32_t maxChn) {
    EnsureLoaded();
    KVSound::Instance().SetMaxChannelForClip(clipName, maxChn);
}

// Needs both a device that supports haptics and the saved switch; EnsureLoaded comes first because
// it initializes Vibration.
void KVSoundHelper::Vibrate(std::int64_t androidMillisecs, Vibration::IOSVibrationType iosVibrationType) {
    EnsureLoaded();
    Vibration& vibration = Vibration::Instance();
    if (vibration.IsHapticSupported() && S().enableHaptic)
        vibration.Vibrate(androidMillisecs, iosVibrationType);
}

}  // namespace TivraModule
