#pragma once
// The SDL2_mixer device shared by every audio source: opened on first use (the dummy
// driver when no device can be opened), one mixer channel per source, grown on demand.
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class AudioSource;

class AudioSystem {
  public:
    // Registers the clip loader and the template component; safe to call more than once.
    static void Install();
    // Opens the audio device and the mixer once. False when even the dummy driver fails;
    // sources then keep their state on the engine clock without sound.
    static bool Initialize();
    static void Shutdown();
    static bool isOpen();

    // The mixer's output format (0 while closed).
    static int outputFrequency();
    static int outputChannels();
    static int outputBytesPerSample();

    // Mixer channels allocated so far (0 while closed).
    static int channelCount();
    // Channels held by sources right now.
    static int channelsInUse();

  private:
    friend class AudioSource;
    friend class AudioListener;

    // A free channel for the source, growing the mixer when all are taken; -1 when closed.
    static int AcquireChannel(AudioSource* source);
    // Only while the source still holds it (a destroyed source's channel may be reused).
    static void ReleaseChannel(int channel, const AudioSource* source);
    // Re-applies every source's volume (the master volume changed).
    static void ApplyVolumes();
};

// The master volume over every source.
class AudioListener {
  public:
    static float volume();
    static void SetVolume(float volume);  // clamped to 0..1
};

}  // namespace engine
