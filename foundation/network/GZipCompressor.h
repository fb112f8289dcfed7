#pragma once
// gzip (RFC 1952) of UTF-8 text in memory: one member at deflate level 6, and back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/diagnostics/TivraException.h"

namespace TivraModule::Network {

// Data that is not a whole gzip stream, or inflates past the limit.
class InvalidDataException : public TivraException {
  public:
    explicit InvalidDataException(std::string message) : TivraException(std::move(message)) {}
};

class GZipCompressor {
  public:
    static constexpr int kLevel = 6;
    // Compressed data from the network could inflate without bound; this caps it.
    static constexpr std::size_t kDefaultMaxDecompressedBytes = std::size_t{64} * 1024 * 1024;

    static std::vector<std::uint8_t> Compress(std::string_view text);
    // Reads every member to the end as UTF-8 (invalid bytes become U+FFFD, a leading
    // byte-order mark is dropped). Empty input
    // gives empty text; a truncated or corrupt stream, or one past maxBytes, throws
    // InvalidDataException.
    static std::string Decompress(const std::vector<std::uint8_t>& bytes,
                                  std::size_t maxBytes = kDefaultMaxDecompressedBytes);
};

}  // namespace TivraModule::Network
