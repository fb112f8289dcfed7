#pragma once
// A stable per-device bucket: the MD5 digest of the vendor identifier, read as a number
// and reduced modulo the bucket count. Same device, same bucket, across runs.
#include <array>
#include <cstdint>

namespace TivraModule::Utility {

class UserUniqueIndex {
  public:
    using Digest = std::array<std::uint8_t, 16>;

    // Computed on first use from PlatformServices::VID() (ASCII) and kept for the run.
    static const Digest& HashedVid();
    // In 0..|max|-1 (also for the most negative digest); max 0 answers the non-negative
    // number itself, max -1 answers 0. -999999999 after a caught failure.
    static std::int32_t GetUniqueIndex(std::int32_t max);
    // The reduction of a digest's number (its first four bytes, little-endian) to a bucket.
    static std::int32_t Bucket(std::int32_t number, std::int32_t max);

    static void ResetForTests();
};

}  // namespace TivraModule::Utility
