#pragma once
// Whole-file reads in one call: reading byte by byte through stream iterators costs seconds
// for a font family in an unoptimised build.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

namespace engine {

// The file's bytes; nullopt when it cannot be opened or read.
inline std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    const std::streamoff size = in.tellg();
    if (size < 0) return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size)) return std::nullopt;
    return bytes;
}

}  // namespace engine
