#include "engine/audio/AudioClip.h"

#include <SDL_mixer.h>
#include <fmt/format.h>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Console.h"
#include "engine/core/Resources.h"

namespace engine {

AudioClip::AudioClip(std::string name, Mix_Chunk* chunk, int frames, int frequency, int channels)
    : chunk_(chunk), frames_(frames), frequency_(frequency), channels_(channels) {
    SetName(std::move(name));
}

AudioClip::~AudioClip() {
    // Also halts any channel still playing it.
    if (chunk_ != nullptr) Mix_FreeChunk(chunk_);
}

std::shared_ptr<AudioClip> AudioClip::FromFile(const std::filesystem::path& file, std::string name) {
    if (!AudioSystem::Initialize()) return nullptr;
    Mix_Chunk* chunk = Mix_LoadWAV(file.string().c_str());
    if (chunk == nullptr) {
        Console::LogWarning(
            fmt::format("Audio: '{}' could not be decoded: {}", file.string(), Mix_GetError()));
        return nullptr;
    }
    // The mixer converts into a buffer sized for every step of the conversion (several times
    // the samples it ends with) and keeps it; only the converted samples are needed.
    if (chunk->allocated != 0 && chunk->abuf != nullptr && chunk->alen > 0) {
        if (void* trimmed = SDL_realloc(chunk->abuf, chunk->alen)) chunk->abuf = static_cast<Uint8*>(trimmed);
    }
    const int frameBytes = AudioSystem::outputChannels() * AudioSystem::outputBytesPerSample();
    const int frames = frameBytes > 0 ? static_cast<int>(chunk->alen / static_cast<Uint32>(frameBytes)) : 0;
    return std::make_shared<AudioClip>(std::move(name), chunk, frames, AudioSystem::outputFrequency(),
                                       AudioSystem::outputChannels());
}

std::shared_ptr<AudioClip> AudioClip::Load(std::string_view path) {
    AudioSystem::Install();
    return Resources::Load<AudioClip>(path);
}

}  // namespace engine
