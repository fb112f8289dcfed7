#pragma once
// The non-template half of DataContainer: names, files, the engine log lines.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace TivraPlatform::DataContainerSupport {

// N + ".bin", or N + "." + postfix + ".bin".
std::string AssetName(const std::string& fullName, const std::string& postfix);
// Installs a ResourceFileSystem when the slot is empty.
void EnsureFileSystem();
float RealTime();
std::string Seconds(float since);
// The packaged asset's bytes; a missing asset, or one that is not a text asset, throws.
std::string LoadAssetBytes(const std::string& assetName);
// Writes to a temporary name, flushes and renames, so the file is never half written.
void WriteFileAtomically(const std::string& path, const std::string& bytes);
// Throws when the file cannot be read.
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
void CreateFolder(const std::string& path);
void SetProfilePrefix(const std::string& prefix);

}  // namespace TivraPlatform::DataContainerSupport
