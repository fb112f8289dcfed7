#pragma once
// gzip of UTF-8 text into bytes and back, and of whole files. Unguarded: a missing file or
// data that is not gzip reaches the caller as thrown (InvalidDataException, TivraException).
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace TivraPlatform {

class Compressor {
  public:
    // One gzip member at the default level; the empty text gives a valid stream too.
    static std::vector<std::uint8_t> CompressFromString(std::string_view str);
    // UTF-8 text; a leading UTF-8 byte-order mark is dropped.
    static std::string DecompressFromBytes(const std::vector<std::uint8_t>& cmpData);

    // `toFile` is created or replaced through a temporary file, so it is never half written.
    void CompressFile(const std::filesystem::path& fromFile, const std::filesystem::path& toFile) const;
    // Writes the text as UTF-8 without a byte-order mark.
    void DecompressFile(const std::filesystem::path& fromFile, const std::filesystem::path& toFile) const;
};

}  // namespace TivraPlatform
