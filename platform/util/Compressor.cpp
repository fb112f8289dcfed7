/*
 * Turns text into gzip bytes and back, in memory or between whole files. The file methods load and
 * convert the entire input before they open any output, so unreadable or invalid input leaves the
 * target as it was. The result is written beside the target and then renamed over it.
 */
#include "platform/util/Compressor.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "foundation/diagnostics/TivraException.h"
#include "foundation/network/GZipCompressor.h"

namespace TivraPlatform {
namespace {

std::string ReadAll(const std::filesystem::path& file) {
    // Binary mode, since newline translation on Windows would corrupt compressed bytes.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw TivraModule::TivraException("Could not find file '" + file.string() + "'");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteReplacing(const std::filesystem::path& file, const char* data, std::size_t size) {
    // "a.gz" is written as "a.gz.tmp" in the same directory, because a rename cannot cross file
    // systems.
    std::filesystem::path temp = file;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) throw TivraModule::TivraException("Could not write file '" + file.string() + "'");
        out.write(data, static_cast<std::streamsize>(size));
        // Brings buffered write errors out for the check below; the destructor would swallow them.
        // The block then closes the stream, as Windows may refuse to rename an open file.
        out.flush();
        if (!out) throw TivraModule::TivraException("Could not write file '" + file.string() + "'");
    }
    std::error_code ec;
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        // The error_code form does not throw, so a failed cleanup cannot replace the exception
        // below.
        std::filesystem::remove(temp, ec);
        throw TivraModule::TivraException("Could not replace file '" + file.string() + "'");
    }
}

std::string WithoutUtf8Bom(std::string text) {
    // The casts matter where char is signed: 0xEF would otherwise compare as a negative number.
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
        text.erase(0, 3);
    return text;
}

}  // namespace

std::vector<std::uint8_t> Compressor::CompressFromString(std::string_view str) {
    return TivraModule::Network::GZipCompressor::Compress(str);
}

std::string Compressor::DecompressFromBytes(const std::vector<std::uint8_t>& cmpData) {
    return TivraModule::Network::GZipCompressor::Decompress(cmpData);
}

void Compressor::CompressFile(const std::filesystem::path& fromFile,
                              const std::filesystem::path& toFile) const {
    // A byte-order mark is dropped before compression, so a file that had one comes back three
    // bytes shorter.
    std::vector<std::uint8_t> bytes = CompressFromString(WithoutUtf8Bom(ReadAll(fromFile)));
    WriteReplacing(toFile, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void Compressor::DecompressFile(const std::filesystem::path& fromFile,
                                const std::filesystem::path& toFile) const {
    std::string raw = ReadAll(fromFile);
    std::vector<std::uint8_t> bytes(raw.begin(), raw.end());
    std::string text = DecompressFromBytes(bytes);
    WriteReplacing(toFile, text.data(), text.size());
}

}  // namespace TivraPlatform
