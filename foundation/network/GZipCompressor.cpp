/*
 * Turns text into a single gzip stream, and gzip data back into UTF-8 text, using zlib on memory
 * buffers. Compress needs one deflate call because its output buffer is sized for the worst case,
 * while Decompress inflates chunk by chunk and checks the size cap before it keeps a chunk. Once a
 * zlib stream is initialised, its internal state is released only by the matching End call, so
 * that call comes before the throws that follow.
 */
#include "foundation/network/GZipCompressor.h"

#include <zlib.h>

#include <limits>

#include "engine/core/Utf.h"

namespace TivraModule::Network {

namespace {

constexpr int kGzipWindowBits = 15 + 16;  // 16: gzip wrapper instead of zlib's
constexpr std::size_t kChunk = 16 * 1024;

}  // namespace

std::vector<std::uint8_t> GZipCompressor::Compress(std::string_view text) {
    if (text.size() > std::numeric_limits<uInt>::max())
        throw InvalidDataException("Text too large to compress");
    z_stream zs{};
    if (deflateInit2(&zs, kLevel, Z_DEFLATED, kGzipWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw TivraException("deflateInit2 failed");
    // deflateBound gives the largest size this input can compress to, so a single Z_FINISH call
    // has room to complete; the resize below trims to the bytes written.
    std::vector<std::uint8_t> out(deflateBound(&zs, static_cast<uLong>(text.size())));
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    zs.avail_in = static_cast<uInt>(text.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&zs, Z_FINISH);
    std::size_t written = out.size() - zs.avail_out;
    deflateEnd(&zs);
    if (rc != Z_STREAM_END) throw TivraException("deflate did not finish the gzip stream");
    out.resize(written);
    return out;
}

std::string GZipCompressor::Decompress(const std::vector<std::uint8_t>& bytes, std::size_t maxBytes) {
    if (bytes.empty()) return {};
    if (bytes.size() > std::numeric_limits<uInt>::max())
        throw InvalidDataException("Data too large to inflate");
    z_stream zs{};
    if (inflateInit2(&zs, kGzipWindowBits) != Z_OK) throw TivraException("inflateInit2 failed");
    zs.next_in = const_cast<Bytef*>(bytes.data());
    zs.avail_in = static_cast<uInt>(bytes.size());
    std::string out;
    std::uint8_t buffer[kChunk];
    for (;;) {
        zs.next_out = buffer;
        zs.avail_out = sizeof buffer;
        int rc = inflate(&zs, Z_NO_FLUSH);
        std::size_t produced = sizeof buffer - zs.avail_out;
        // out.size() stays at or below maxBytes, so the subtraction cannot wrap. With a cap of
        // 20000, a full first chunk of 16384 leaves 3616, and a larger second chunk throws before
        // it is appended.
        if (produced > maxBytes - out.size()) {
            inflateEnd(&zs);
            throw InvalidDataException("Decompressed data is larger than " + std::to_string(maxBytes) +
                                       " bytes");
        }
        out.append(reinterpret_cast<const char*>(buffer), produced);
        if (rc == Z_STREAM_END) {
            if (zs.avail_in == 0) break;
            // Another member follows; it is read on like the first.
            if (inflateReset(&zs) != Z_OK) break;
            continue;
        }
        if (rc == Z_OK) continue;
        // No progress although the buffer has room means the input ran out before the end of the
        // stream.
        if (rc == Z_BUF_ERROR && zs.avail_out != 0) {
            inflateEnd(&zs);
            throw InvalidDataException("The gzip stream ends early");
        }
        if (rc == Z_BUF_ERROR) continue;
        std::string reason = zs.msg != nullptr ? zs.msg : "corrupt data";
        inflateEnd(&zs);
        throw InvalidDataException("Invalid gzip data: " + reason);
    }
    inflateEnd(&zs);
    // Converted as a whole, so a character split across two chunks stays intact.
    std::string text = engine::ToUtf8(engine::ToUtf16(out));
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);  // a reader drops the byte-order mark
    return text;
}

}  // namespace TivraModule::Network
