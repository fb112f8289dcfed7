/*
 * Builds a whole WAV file in memory, a 44-byte header and then the samples, and writes it to disk
 * in one go. Numbers are split into bytes by shifting, low byte first, so the result does not
 * depend on the host's byte order.
 */
#pragma once
// Writes small 16-bit PCM WAV files for the audio tests, so no binary files are shipped.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace audio_test {

inline void PutLe(std::vector<char>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A quiet sine of `frames` sample frames.
inline void WriteWav(const std::filesystem::path& file, int frames, int frequency, int channels) {
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(frames * channels * 2);
    std::vector<char> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // This size leaves out its own field and the tag before it: 44 - 8 = 36. For 100 mono frames
    // it is 236.
    PutLe(out, 36 + dataBytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe(out, 16, 4);
    PutLe(out, 1, 2);  // PCM
    PutLe(out, static_cast<std::uint32_t>(channels), 2);
    PutLe(out, static_cast<std::uint32_t>(frequency), 4);
    PutLe(out, static_cast<std::uint32_t>(frequency * channels * 2), 4);
    PutLe(out, static_cast<std::uint32_t>(channels * 2), 2);
    PutLe(out, 16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutLe(out, dataBytes, 4);
    for (int i = 0; i < frames; ++i) {
        // The step is fixed per frame, so `frequency` changes the header but not the samples.
        const auto sample = static_cast<std::int16_t>(1000 * std::sin(i * 0.05));
        for (int c = 0; c < channels; ++c) PutLe(out, static_cast<std::uint16_t>(sample), 2);
    }
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(out.data(), static_cast<std::streamsize>(out.size()));
}

}  // namespace audio_test
