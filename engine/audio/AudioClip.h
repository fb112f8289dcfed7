#pragma once
// A sound decoded into the mixer's output format (WAV or OGG), loaded by name through
// Resources ("Sounds/button" finds Sounds/button.wav or .ogg).
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Object.h"

struct Mix_Chunk;

namespace engine {

class AudioClip : public Object {
  public:
    AudioClip(std::string name, Mix_Chunk* chunk, int frames, int frequency, int channels);
    ~AudioClip() override;

    // Decodes a file; nullptr (and a warning) when the mixer cannot open or read it.
    static std::shared_ptr<AudioClip> FromFile(const std::filesystem::path& file, std::string name);
    // Resources::Load<AudioClip> with the loader installed.
    static std::shared_ptr<AudioClip> Load(std::string_view path);

    // Seconds at pitch 1.
    double length() const { return frequency_ > 0 ? static_cast<double>(frames_) / frequency_ : 0.0; }
    int samples() const { return frames_; }
    int frequency() const { return frequency_; }
    int channels() const { return channels_; }
    Mix_Chunk* chunk() const { return chunk_; }

  private:
    Mix_Chunk* chunk_;
    int frames_;
    int frequency_;
    int channels_;
};

}  // namespace engine
