/*
 * Takes one gzip file from a multipart form, checks it, stores it on disk and records it in a
 * table. Upload does the work: its checks run one after another and each leaves through Refuse,
 * which throws, so the code below them can rely on a complete form. The bytes are written under a
 * ".part" name, then renamed, and the row is inserted last, so a row is written only once its file
 * has its final name. A later step that fails tries to remove what the earlier ones left.
 */
#include "server/LogUpload.h"

#include <httplib.h>
#include <openssl/rand.h>
#include <zlib.h>

#include <fstream>
#include <string>
#include <system_error>

#include "server/Backend.h"

namespace TivraBackend {

namespace fs = std::filesystem;

namespace {

// Throws instead of returning, so a check in Upload needs no return of its own. The reason goes to
// the client as well as into the exception text, so keep it a fixed phrase.
[[noreturn]] void Refuse(int status, const char* reason) {
    throw RouteRefusal(Answer::Json(status, nlohmann::json{{"result", "failure"}, {"reason", reason}}),
                       std::string("log upload refused: ") + reason);
}

// A missing, non-integer or negative setting gives the default. Zero is taken as a real limit and
// refuses any form that has content.
std::size_t MaxBytes(const Backend& backend) {
    const auto& all = backend.settings().all;
    auto it = all.find("logUploadMaxBytes");
    if (it != all.end() && it->is_number_integer() && it->get<long long>() >= 0) return it->get<std::size_t>();
    return LogUploadDefaultMaxBytes;
}

// One or more complete gzip members, nothing else.
bool IsGzip(const std::string& bytes) {
    // A gzip member has at least a 10-byte header and an 8-byte trailer, hence 18.
    if (bytes.size() < 18 || static_cast<unsigned char>(bytes[0]) != 0x1f ||
        static_cast<unsigned char>(bytes[1]) != 0x8b) {
        return false;
    }
    z_stream stream{};
    // Adding 16 to the window bits makes zlib accept the gzip format alone.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return false;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    unsigned char sink[16384];
    int status = Z_OK;
    while (status == Z_OK) {
        // The sink is overwritten on each turn, so memory use stays the same however far the data
        // expands.
        stream.next_out = sink;
        stream.avail_out = sizeof sink;
        status = inflate(&stream, Z_NO_FLUSH);
        if (status == Z_STREAM_END && stream.avail_in > 0) {
            // A further member follows.
            if (inflateReset(&stream) != Z_OK) break;
            status = Z_OK;
        }
    }
    // Truncated or damaged input ends the loop with another status. Input left over after a failed
    // reset is caught by the second condition.
    bool whole = status == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    return whole;
}

std::string StoredName() {
    unsigned char random[16];
    if (RAND_bytes(random, sizeof random) != 1) throw std::runtime_error("no random bytes");
    static const char* digits = "0123456789abcdef";
    std::string name;
    for (unsigned char b : random) {
        name.push_back(digits[b >> 4]);
        name.push_back(digits[b & 15]);
    }
    return name + ".gz";
}

Answer Upload(const Call& call) {
    const httplib::Request& request = call.request;
    if (!request.is_multipart_form_data()) Refuse(400, "not a multipart form");
    // All parts count towards the limit, so a large extra field is refused too.
    std::size_t total = 0;
    for (const auto& [name, part] : request.files) total += part.content.size();
    if (total > MaxBytes(call.backend)) Refuse(413, "too large");
    auto file = request.files.find("file");
    auto user = request.files.find("username");
    if (file == request.files.end() || user == request.files.end()) Refuse(400, "missing field");
    if (file->second.filename.empty()) Refuse(400, "missing file name");
    if (!IsGzip(file->second.content)) Refuse(415, "not gzip");

    const fs::path folder = LogUploadFolder(call.backend);
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw std::runtime_error("cannot create the upload folder");
    const std::string stored = StoredName();
    // The same folder keeps the rename within one directory, and an unfinished file never bears a
    // final name.
    const fs::path temporary = folder / (stored + ".part");
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(file->second.content.data(), static_cast<std::streamsize>(file->second.content.size()));
        // Without the flush, an error in writing buffered bytes would show only after the check.
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temporary, ec);
            throw std::runtime_error("cannot write the upload");
        }
    }
    fs::rename(temporary, folder / stored, ec);
    if (ec) {
        fs::remove(temporary, ec);
        throw std::runtime_error("cannot store the upload");
    }
    try {
        call.backend.store().Execute(
            "INSERT INTO log_uploads(stored_name, client_name, username, size, arrival) VALUES(?, ?, ?, ?, ?)",
            {stored, file->second.filename, user->second.content,
             static_cast<std::int64_t>(file->second.content.size()), BackendClock::Stamp(call.recorded.arrival)});
    } catch (...) {
        fs::remove(folder / stored, ec);
        throw;
    }
    return Answer::Json(200, nlohmann::json{{"result", "success"}});
}

}  // namespace

// A non-empty setting wins, then the folder of the database file. The last choice carries the
// port, so back-ends on different ports get separate folders.
fs::path LogUploadFolder(const Backend& backend) {
    const auto& all = backend.settings().all;
    auto it = all.find("logUploadFolder");
    if (it != all.end() && it->is_string() && !it->get<std::string>().empty()) return it->get<std::string>();
    const fs::path& data = backend.options().dataFile;
    if (!data.empty() && data.has_parent_path()) return data.parent_path() / "log-uploads";
    return fs::temp_directory_path() / ("tivra-log-uploads-" + std::to_string(backend.port()));
}

void RegisterLogUpload(Backend& backend) {
    Store::AddSchema(
        "CREATE TABLE IF NOT EXISTS log_uploads(id INTEGER PRIMARY KEY AUTOINCREMENT, stored_name TEXT NOT NULL, "
        "client_name TEXT NOT NULL, username TEXT NOT NULL, size INTEGER NOT NULL, arrival TEXT NOT NULL)");
    backend.Route("POST", LogUploadPath, Upload);
}

}  // namespace TivraBackend
