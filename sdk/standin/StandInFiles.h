#pragma once
// What the stand-ins share about their files: the packaged settings asset, and the state they
// keep in the data folder, written so that a kill at any point leaves the old file or the new
// one whole.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace StandIn {

// The packaged asset as a JSON object; an empty object when it is missing, and also (with a
// data-failure line naming `owner`) when it is not an object.
nlohmann::json ReadSettingsAsset(const std::string& assetName, const std::string& owner);
// The file as a JSON object; an empty object when it is missing, and also (reported) when
// it is not an object.
nlohmann::json ReadStateFile(const std::filesystem::path& file, const std::string& owner);

// Written to "<file>.tmp", flushed and renamed over the file. With `stopBeforeRename` the
// write ends after the temporary file, as a process killed there would. False (reported)
// when it could not be written.
bool WriteFileAtomically(const std::filesystem::path& file, const std::string& text, const std::string& owner,
                         bool stopBeforeRename = false);

}  // namespace StandIn
