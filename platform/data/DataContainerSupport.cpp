/*
 * Carries the parts of data loading and saving that do not depend on the data type: names, timing,
 * asset and file access. DataContainer joins them: AssetName feeds LoadAssetBytes when reading,
 * and CreateFolder comes before WriteFileAtomically when saving. Failures to read an asset or
 * write a file are thrown, for the container's guard or catch to handle.
 */
#include "platform/data/DataContainerSupport.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/core/Resources.h"
#include "engine/core/TextAsset.h"
#include "engine/core/Time.h"
#include "foundation/diagnostics/LogValue.h"
#include "foundation/diagnostics/TivraException.h"
#include "platform/data/DataNames.h"
#include "platform/data/JsonFileSystem.h"
#include "platform/data/ResourceFileSystem.h"
#include "platform/profile/Profile.h"

namespace TivraPlatform {

std::string FullNameOf(const std::type_info& type) {
    std::string full = engine::Demangle(type.name());
    std::string out;
    out.reserve(full.size());
    for (std::size_t i = 0; i < full.size(); ++i) {
        // Turns "Data::Root" into "Data.Root"; the extra step skips the second colon, and a lone
        // colon is copied as it is.
        if (full[i] == ':' && i + 1 < full.size() && full[i + 1] == ':') {
            out += '.';
            ++i;
        } else {
            out += full[i];
        }
    }
    return out;
}

namespace DataContainerSupport {

std::string AssetName(const std::string& fullName, const std::string& postfix) {
    return postfix.empty() ? fullName + ".bin" : fullName + "." + postfix + ".bin";
}

// Fills in a default only, so a file system installed earlier stays in place.
void EnsureFileSystem() {
    if (!JsonFileSystem::HasVaileFileSystem())
        JsonFileSystem::SetFileSystem(std::make_shared<ResourceFileSystem>());
}

float RealTime() {
    return static_cast<float>(engine::Time::realtimeSinceStartup());
}

std::string Seconds(float since) {
    return TivraModule::FloatText(RealTime() - since);
}

std::string LoadAssetBytes(const std::string& assetName) {
    auto asset = engine::Resources::Load<engine::TextAsset>(assetName);
    if (!asset)
        throw TivraModule::TivraException("Object reference not set to an instance of an object: " +
                                          assetName);
    auto bytes = asset->bytes();
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void WriteFileAtomically(const std::string& path, const std::string& bytes) {
    // Written beside the target and renamed over it, so readers find the old or the new content,
    // not half of one.
    std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Flushed before the test, so buffered write errors show; the scope then closes the file
        // before the rename.
        out.flush();
        if (!out) throw TivraModule::TivraException("Could not write file '" + temporary + "'.");
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        throw TivraModule::TivraException("Could not replace file '" + path + "'.");
    }
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw TivraModule::TivraException("Could not find file '" + path + "'.");
    std::ostringstream bytes;
    // An empty file marks the string stream as failed, but str() still gives an empty string.
    bytes << in.rdbuf();
    return bytes.str();
}

bool FileExists(const std::string& path) {
    // With the error code, a failed lookup returns false instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

void CreateFolder(const std::string& path) {
    // Makes missing parents too; an existing folder is no error.
    std::filesystem::create_directories(path);
}

void SetProfilePrefix(const std::string& prefix) {
    Profile::SetPrefix(prefix);
}

}  // namespace DataContainerSupport
}  // namespace TivraPlatform
