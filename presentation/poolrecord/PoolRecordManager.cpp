/*
 * Stores recorder output as dated, numbered files and reads the newest warm-up summary of the day
 * back. WriteRecord first puts the whole content into a temporary file, then hard-links it to the
 * first free name, so a reader never finds a half-written record. ReadLatestSummary walks the same
 * names upward and parses the last one, and ApplyLatestWarmUpInfo passes the result to the pool.
 * Install connects the two recorder classes to the pool manager.
 */
#include "presentation/poolrecord/PoolRecordManager.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/core/Application.h"
#include "engine/core/ApplicationInfo.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/time/DateTime.h"
#include "presentation/pool/Pool.h"
#include "presentation/poolrecord/PoolRecorder.h"
#include "presentation/poolrecord/PoolSimpleRecorder.h"

namespace TivraModule {

namespace {

bool KnownPrefix(const std::string& prefix) {
    // The prefix becomes part of a file name, so WriteRecord accepts these three and nothing else.
    return prefix == PoolRecordManager::SummaryPrefix || prefix == PoolRecordManager::DeepProfilePrefix ||
           prefix == PoolRecordManager::SimpleProfilePrefix;
}

std::string Folder() {
    return engine::ApplicationInfo::persistentDataPath().string();
}

std::string ErrnoText(int error) {
    return std::strerror(error);
}

// The whole content under a name of this writer's own, flushed to the disk.
std::string WriteTemporary(const std::string& prefix, const std::string& content) {
    // The process id separates processes and the counter separates calls within one process, so
    // two writers do not share a temporary file.
    static std::atomic<unsigned> counter{0};
    std::string path = Folder() + "/." + prefix + "_" + DateTime::Now().ToString("yyyyMMdd") + ".tmp" +
                       std::to_string(::getpid()) + "-" + std::to_string(++counter);
    // O_EXCL makes an existing file of that name an error instead of writing into it.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) throw TivraException("PoolRecordManager : cannot create " + path + ": " + ErrnoText(errno));
    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        // An interrupted write is tried again with the same data. A short one moves on: 100 of 250
        // bytes written leaves 150 for the next round.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // Saved first because close and unlink may overwrite errno.
            int error = errno;
            ::close(fd);
            ::unlink(path.c_str());
            throw TivraException("PoolRecordManager : cannot write " + path + ": " + ErrnoText(error));
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    // The flush comes before WriteRecord links the file, so the final name appears only after the
    // content was handed to the disk.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        int error = errno;
        ::unlink(path.c_str());
        throw TivraException("PoolRecordManager : cannot write " + path + ": " + ErrnoText(error));
    }
    return path;
}

}  // namespace

std::string PoolRecordManager::GetPath(const std::string& prefix, std::int32_t index) {
    std::string date = DateTime::Now().ToString("yyyyMMdd");
    if (index < 1) return Folder() + "/" + prefix + "_" + date + ".csv";
    return Folder() + "/" + prefix + "_" + date + "_" + std::to_string(index) + ".csv";
}

void PoolRecordManager::WriteRecord(const std::string& prefix, const std::string& content, bool) {
    if (!KnownPrefix(prefix))
        throw TivraException("PoolRecordManager : unknown record prefix '" + prefix + "'");
    std::string temporary = WriteTemporary(prefix, content);
    // A link fails on an existing name, so a file is never replaced, even by a writer
    // that took the same index at the same moment.
    for (std::int32_t index = 0;; ++index) {
        // With the bare name and _1 already taken, the first two links fail with EEXIST and index
        // 2 is used.
        std::string path = GetPath(prefix, index);
        if (::link(temporary.c_str(), path.c_str()) == 0) break;
        int error = errno;
        // Only a taken name moves on to the next index. Any other error ends the search, as does
        // the largest index, which could not be incremented without overflow.
        if (error != EEXIST || index == std::numeric_limits<std::int32_t>::max()) {
            ::unlink(temporary.c_str());
            throw TivraException("PoolRecordManager : cannot write " + path + ": " + ErrnoText(error));
        }
    }
    ::unlink(temporary.c_str());
}

void PoolRecordManager::WriteSummary(const std::vector<PoolSetting::WarmUpInfo>& warmUpInfos) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& info : warmUpInfos) list.push_back(info);
    // The content is indented JSON although GetPath gives the name a .csv ending;
    // ReadLatestSummary parses it as JSON.
    WriteRecord(SummaryPrefix, list.dump(2));
}

std::vector<PoolSetting::WarmUpInfo> PoolRecordManager::ReadLatestSummary() {
    std::int32_t index = 0;
    std::error_code ec;
    // Stops at the first free index, so the numbering must have no gaps: with the bare name, _1
    // and _2 present it ends at 3 and index 2 is read. A failed existence check also ends the
    // scan.
    while (index < std::numeric_limits<std::int32_t>::max() &&
           std::filesystem::exists(GetPath(SummaryPrefix, index), ec))
        ++index;
    // Should Assert return, index - 1 is -1, which GetPath maps to the bare name just found
    // absent, so opening it fails and throws below.
    if (index == 0) Debugger::Assert(false, NoSummaryMessage);
    std::string path = GetPath(SummaryPrefix, index - 1);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw TivraException("PoolRecordManager : cannot read " + path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // With exceptions turned off, bad JSON comes back as a discarded value, which the next check
    // reports together with a non-array.
    auto json = nlohmann::ordered_json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_array())
        throw TivraException("PoolRecordManager : " + path + " is not a warm-up summary");
    std::vector<PoolSetting::WarmUpInfo> infos;
    try {
        for (const auto& entry : json) {
            // Non-object entries are skipped, as in PoolSetting::FromJson, but an object with a
            // wrongly typed field rejects the file.
            if (entry.is_object()) infos.push_back(entry.get<PoolSetting::WarmUpInfo>());
        }
    } catch (const nlohmann::ordered_json::exception&) {
        throw TivraException("PoolRecordManager : " + path + " is not a warm-up summary");
    }
    return infos;
}

void PoolRecordManager::ApplyLatestWarmUpInfo() {
    Pool::SetWarmUpInfosEditorOnly(ReadLatestSummary());
}

void PoolRecordManager::OpenRecordSavedFolder() {}

void PoolRecordManager::Install() {
    // Each call makes a new recorder, so counts are not shared between two of them.
    PoolManager::SetRecorderFactory([](bool simple) -> std::shared_ptr<IPoolRecorder> {
        if (simple) return std::make_shared<PoolSimpleRecorder>();
        return std::make_shared<PoolRecorder>();
    });
}

}  // namespace TivraModule
