/*
 * Plays a clip on a mixer channel while keeping its own record of the position, measured in
 * unscaled time. Advance brings that record up to date, and the queries, Pause, UnPause and
 * SetPitch call it first, so answers do not depend on when Update last ran. The mixer is never
 * asked whether a sound has ended, so playback state still progresses when no channel is
 * available.
 */
#include "engine/audio/AudioSource.h"

#include <SDL_mixer.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/TemplateProperties.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

float ClampOr(float value, float lo, float hi, float fallback) {
    // NaN would pass through clamp unchanged, so non-finite input gives the fallback; the setters
    // pass their current value.
    return std::isfinite(value) ? std::clamp(value, lo, hi) : fallback;
}

}  // namespace

AudioSource::AudioSource() {
    AudioSystem::Install();
}

AudioSource::~AudioSource() {
    AudioSystem::ReleaseChannel(channel_, this);
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
    if (clip == clip_) return;
    // Stopped while the old clip is still held, since releasing the last reference would free a
    // chunk in use.
    Stop();
    clip_ = std::move(clip);
}

void AudioSource::SetVolume(float volume) {
    volume_ = ClampOr(volume, 0, 1, volume_);
    ApplyVolume();
}

void AudioSource::SetPitch(float pitch) {
    Advance();  // the time so far ran at the old pitch
    pitch_ = ClampOr(pitch, 0, 3, pitch_);
}

void AudioSource::Play() {
    if (!clip_) {
        Console::LogWarning(fmt::format("AudioSource '{}': no clip to play", GetName()));
        return;
    }
    if (!isActiveAndEnabled()) {
        Console::LogWarning(fmt::format("AudioSource '{}': cannot play while disabled", GetName()));
        return;
    }
    if (channel_ < 0) channel_ = AudioSystem::AcquireChannel(this);
    playing_ = true;
    paused_ = false;
    position_ = 0;
    // Time before this call must not count towards the new playback.
    mark_ = Time::unscaledTime();
    if (channel_ >= 0 && clip_->chunk() != nullptr) {
        ApplyVolume();
        if (Mix_PlayChannel(channel_, clip_->chunk(), loop_ ? -1 : 0) < 0) {
            Console::LogWarning(
                fmt::format("AudioSource '{}': mixer refused the clip: {}", GetName(), Mix_GetError()));
        }
    }
}

void AudioSource::Stop() {
    playing_ = false;
    paused_ = false;
    position_ = 0;
    Halt();
}

void AudioSource::Pause() {
    // Books the time up to now, and may find that the clip has already ended.
    Advance();
    if (!playing_ || paused_) return;
    paused_ = true;
    if (channel_ >= 0 && AudioSystem::isOpen()) Mix_Pause(channel_);
}

void AudioSource::UnPause() {
    // While paused this moves only the mark, so the length of the pause is never added to the
    // position.
    Advance();
    if (!playing_ || !paused_) return;
    paused_ = false;
    if (channel_ >= 0 && AudioSystem::isOpen()) Mix_Resume(channel_);
}

bool AudioSource::isPlaying() const {
    Advance();
    return playing_ && !paused_;
}

double AudioSource::time() const {
    Advance();
    return position_;
}

void AudioSource::Advance() const {
    const double now = Time::unscaledTime();
    const double elapsed = std::max(0.0, now - mark_);
    // Moved even when nothing plays; otherwise idle time would be added later.
    mark_ = now;
    if (!playing_ || paused_ || !clip_) return;
    position_ += elapsed * pitch_;
    const double length = clip_->length();
    // A tiny margin so a clip of n frames at 1/60 s ends on frame n despite rounding.
    if (position_ + 1e-9 >= length) {
        if (loop_ && length > 0) {
            // A looping 2 s clip at position 5.5 continues at 1.5. Zero length is excluded because
            // fmod by zero gives NaN.
            position_ = std::fmod(position_, length);
        } else if (!loop_) {
            playing_ = false;
            position_ = 0;
            Halt();
        }
    }
}

void AudioSource::ApplyVolume() const {
    if (channel_ < 0 || !AudioSystem::isOpen()) return;
    // With MIX_MAX_VOLUME at 128, source and listener volumes of 0.5 each give 32.
    const float level = volume_ * AudioListener::volume() * MIX_MAX_VOLUME;
    Mix_Volume(channel_, static_cast<int>(std::lround(level)));
}

void AudioSource::Halt() const {
    if (channel_ >= 0 && AudioSystem::isOpen()) Mix_HaltChannel(channel_);
}

void AudioSource::ReadProperties(const TemplateProperties& properties) {
    const std::string clipName = properties.GetString("clip");
    if (!clipName.empty()) SetClip(AudioClip::Load(clipName));
    SetLoop(properties.Get<bool>("loop", loop_));
    SetVolume(properties.Get<float>("volume", volume_));
    SetPitch(properties.Get<float>("pitch", pitch_));
    SetPlayOnAwake(properties.Get<bool>("playOnAwake", playOnAwake_));
}

void AudioSource::Awake() {
    if (playOnAwake_ && clip_) Play();
}

void AudioSource::OnDisable() {
    // The position is lost, so the next Play starts from the beginning.
    Stop();
}

void AudioSource::Update() {
    // Ends a finished clip even when nobody queries the source.
    Advance();
}

}  // namespace engine
