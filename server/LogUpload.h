#pragma once
// The log service's upload: POST "/log/zentra/v1/files/upload", a multipart form of "file"
// (gzip bytes) and "username". The bytes go to a file named by the server in its upload
// folder; the client's file name, the user name, the size and the arrival go into the table
// "log_uploads".
#include <cstddef>
#include <filesystem>

namespace TivraBackend {

class Backend;

inline constexpr const char* LogUploadPath = "/log/zentra/v1/files/upload";
// Settings: "logUploadFolder" (default: "log-uploads" beside the database file, else a
// folder of the system's temporary folder) and "logUploadMaxBytes" (default 8 MiB).
inline constexpr std::size_t LogUploadDefaultMaxBytes = std::size_t{8} * 1024 * 1024;

void RegisterLogUpload(Backend& backend);
// Where the stored uploads of this back-end go.
std::filesystem::path LogUploadFolder(const Backend& backend);

}  // namespace TivraBackend
