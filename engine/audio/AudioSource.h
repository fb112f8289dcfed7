#pragma once
// Plays one clip on its own mixer channel. SDL_mixer cannot change pitch, so pitch is
// state only; the play position advances on the engine's unscaled clock at the pitch,
// which makes isPlaying end after length / pitch whatever the device does.
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/tween/TweenTargets.h"

namespace engine {

class AudioSource : public Behaviour, public IVolumeTarget, public IPitchTarget {
  public:
    AudioSource();
    ~AudioSource() override;

    const std::shared_ptr<AudioClip>& clip() const { return clip_; }
    // A new clip stops the current one.
    void SetClip(std::shared_ptr<AudioClip> clip);
    bool loop() const { return loop_; }
    void SetLoop(bool loop) { loop_ = loop; }
    float volume() const override { return volume_; }
    void SetVolume(float volume) override;  // clamped to 0..1
    float pitch() const override { return pitch_; }
    void SetPitch(float pitch) override;  // clamped to 0..3; 0 holds the position
    bool playOnAwake() const { return playOnAwake_; }
    void SetPlayOnAwake(bool play) { playOnAwake_ = play; }

    // From the start; a warning and nothing on a source without a clip or not active.
    void Play();
    void Stop();
    void Pause();
    void UnPause();
    bool isPlaying() const;
    // Seconds into the clip.
    double time() const;
    // The mixer channel, -1 before the first play or while the mixer is closed.
    int channel() const { return channel_; }

    void ReadProperties(const TemplateProperties& properties) override;

  protected:
    void Awake() override;
    void OnDisable() override;
    void Update() override;

  private:
    friend class AudioSystem;

    void Advance() const;
    void ApplyVolume() const;
    void Halt() const;

    std::shared_ptr<AudioClip> clip_;
    bool loop_ = false;
    float volume_ = 1;
    float pitch_ = 1;
    bool playOnAwake_ = false;
    int channel_ = -1;
    // Advanced lazily from const readers.
    mutable bool playing_ = false;
    mutable bool paused_ = false;
    mutable double position_ = 0;
    mutable double mark_ = 0;
};

}  // namespace engine
