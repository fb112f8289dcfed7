/*
 * Reads JSON objects from assets and files, and replaces files by way of a temporary neighbour.
 * The readers turn missing or malformed input into an empty object, so callers can look up keys
 * with defaults at once. Failures are logged with the caller's name, not thrown by the parser.
 */
#include "sdk/standin/StandInFiles.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/core/Console.h"
#include "engine/core/Resources.h"
#include "engine/core/TextAsset.h"

namespace StandIn {

nlohmann::json ReadSettingsAsset(const std::string& assetName, const std::string& owner) {
    auto asset = engine::Resources::Load<engine::TextAsset>(assetName);
    if (!asset) return nlohmann::json::object();
    // The last argument turns parse exceptions off; broken text gives a discarded value, which is
    // not an object.
    auto json = nlohmann::json::parse(asset->text(), nullptr, false);
    if (json.is_object()) return json;
    engine::Console::LogDataFailure(owner + ": the settings asset " + assetName + " is not a JSON object");
    return nlohmann::json::object();
}

nlohmann::json ReadStateFile(const std::filesystem::path& file, const std::string& owner) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return nlohmann::json::object();
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_object()) return json;
    engine::Console::LogDataFailure(owner + ": " + file.string() + " is not a JSON object; starting empty");
    return nlohmann::json::object();
}

bool WriteFileAtomically(const std::filesystem::path& file, const std::string& text, const std::string& owner,
                         bool stopBeforeRename) {
    const std::filesystem::path temp = file.string() + ".tmp";
    std::error_code ec;
    // The result is not tested here: without the folder, the temporary file cannot be opened and
    // the check below reports it.
    std::filesystem::create_directories(file.parent_path(), ec);
    {
        // The inner scope closes the stream before the rename.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) {
            engine::Console::LogError(owner + ": could not write " + temp.string());
            return false;
        }
    }
    // Counts as success, with the target untouched and the temporary file left behind.
    if (stopBeforeRename) return true;
    std::filesystem::rename(temp, file, ec);
    if (!ec) return true;
    engine::Console::LogError(owner + ": could not replace " + file.string() + ": " + ec.message());
    return false;
}

}  // namespace StandIn
