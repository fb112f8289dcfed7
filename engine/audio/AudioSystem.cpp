/*
 * Opens one SDL_mixer output when it is first needed and hands its channels out to audio sources.
 * Everything lives in one static state whose owners table is indexed by mixer channel number, so
 * table and mixer have to grow together. A source asks for a channel, which opens a closed mixer,
 * and gives it back by number. Setting the listener volume stores the master value and has the
 * sources that hold channels apply it. After a shutdown the next request opens the mixer again.
 */
#include "engine/audio/AudioSystem.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Console.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"

namespace engine {
namespace {

constexpr int kFrequency = 44100;
constexpr int kChannels = 2;
constexpr int kChunkSize = 1024;
constexpr int kInitialMixerChannels = 8;

struct State {
    bool installed = false;
    bool open = false;
    bool failed = false;  // don't retry a device that could not be opened every call
    int frequency = 0;
    int channels = 0;
    int bytesPerSample = 0;
    float master = 1;
    std::vector<Ref<AudioSource>> owners;  // by mixer channel
};

State& S() {
    static State s;
    return s;
}

// Success leaves one SDL audio init for Shutdown to undo. A failed open undoes its own, so the
// second try starts the subsystem afresh and picks up the driver hint.
bool OpenMixer() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (Mix_OpenAudio(kFrequency, AUDIO_S16SYS, kChannels, kChunkSize) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

}  // namespace

void AudioSystem::Install() {
    auto& s = S();
    if (s.installed) return;
    s.installed = true;
    Resources::RegisterLoader<AudioClip>({".wav", ".ogg"},
                                         [](const std::filesystem::path& file, const std::string& name) {
                                             return AudioClip::FromFile(file, name);
                                         });
    TemplateRegistry::RegisterComponent<AudioSource>("AudioSource");
}

bool AudioSystem::Initialize() {
    auto& s = S();
    if (s.open) return true;
    if (s.failed) return false;
    bool ok = OpenMixer();
    if (!ok) {
        // Machines without a sound device still get a mixer that keeps time.
        Console::LogWarning(fmt::format("Audio: no device ({}); using the dummy driver", SDL_GetError()));
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        ok = OpenMixer();
    }
    if (!ok) {
        Console::LogError(fmt::format("Audio: the mixer could not be opened: {}", Mix_GetError()));
        s.failed = true;
        return false;
    }
    int frequency = 0;
    int channels = 0;
    Uint16 format = 0;
    // The device may run at another rate or channel count than was asked for, so the real format
    // is read back; 16-bit samples give 16 / 8 = 2 bytes.
    Mix_QuerySpec(&frequency, &format, &channels);
    s.frequency = frequency;
    s.channels = channels;
    s.bytesPerSample = SDL_AUDIO_BITSIZE(format) / 8;
    s.open = true;
    Mix_AllocateChannels(kInitialMixerChannels);
    s.owners.assign(kInitialMixerChannels, Ref<AudioSource>());
    return true;
}

void AudioSystem::Shutdown() {
    auto& s = S();
    if (!s.open) return;
    // Sources outlive the mixer, so they must forget their channel numbers before the table that
    // finds them is cleared.
    for (auto& owner : s.owners) {
        if (AudioSource* source = owner.Get()) source->channel_ = -1;
    }
    s.owners.clear();
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.open = false;
    s.failed = false;
    s.frequency = s.channels = s.bytesPerSample = 0;
}

bool AudioSystem::isOpen() {
    return S().open;
}

int AudioSystem::outputFrequency() {
    return S().frequency;
}

int AudioSystem::outputChannels() {
    return S().channels;
}

int AudioSystem::outputBytesPerSample() {
    return S().bytesPerSample;
}

int AudioSystem::channelCount() {
    // Passing -1 only asks for the current count; it allocates nothing.
    return S().open ? Mix_AllocateChannels(-1) : 0;
}

int AudioSystem::channelsInUse() {
    auto& owners = S().owners;
    return static_cast<int>(
        std::count_if(owners.begin(), owners.end(), [](const auto& r) { return bool(r); }));
}

// Call this only for a source that holds no channel: the search takes the first free slot and
// doesn't look for one the source already has.
int AudioSystem::AcquireChannel(AudioSource* source) {
    if (!Initialize()) return -1;
    auto& owners = S().owners;
    // A destroyed source's channel is free again even if its release was missed.
    for (std::size_t i = 0; i < owners.size(); ++i) {
        if (!owners[i]) {
            owners[i] = source;
            return static_cast<int>(i);
        }
    }
    // With all 8 channels taken the mixer grows to 16 and the source gets channel 8, the first new
    // one. The table is resized only after the mixer has grown, so a refusal leaves both at the
    // old size.
    const int grown = static_cast<int>(owners.size()) * 2;
    if (Mix_AllocateChannels(grown) != grown) {
        Console::LogError(fmt::format("Audio: could not grow the mixer to {} channels", grown));
        return -1;
    }
    const int channel = static_cast<int>(owners.size());
    owners.resize(static_cast<std::size_t>(grown));
    owners[static_cast<std::size_t>(channel)] = source;
    return channel;
}

void AudioSystem::ReleaseChannel(int channel, const AudioSource* source) {
    auto& s = S();
    if (!s.open || channel < 0 || channel >= static_cast<int>(s.owners.size())) return;
    auto& owner = s.owners[static_cast<std::size_t>(channel)];
    // The slot may belong to another source by now, and halting it would cut off that source's
    // sound.
    if (owner.Key() != source) return;
    Mix_HaltChannel(channel);
    owner.Reset();
}

void AudioSystem::ApplyVolumes() {
    for (auto& owner : S().owners) {
        if (AudioSource* source = owner.Get()) source->ApplyVolume();
    }
}

float AudioListener::volume() {
    return S().master;
}

void AudioListener::SetVolume(float volume) {
    // Clamping would let NaN through, so any value that isn't finite becomes full volume; 1.7
    // gives 1 and -0.2 gives 0.
    S().master = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
    AudioSystem::ApplyVolumes();
}

}  // namespace engine
