/*
 * Serves packaged JSON texts from disk and keeps saved records in PlayerPrefs. The sub-folder is
 * one process-wide string that Read picks up at call time, so it must be set before the reads that
 * depend on it. The four interface methods do their work inside GuardRun, which handles failures
 * under the operation's name.
 */
#include "platform/data/ResourceFileSystem.h"

#include <fstream>
#include <sstream>

#include "engine/core/Console.h"
#include "engine/core/Resources.h"
#include "engine/core/TestResets.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/OperationGuard.h"

namespace TivraPlatform {

using TivraModule::GuardRun;
using TivraModule::GuardStyle;

namespace {

std::string& SubPathSlot() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraPlatform::ResourceFileSystem", &ResourceFileSystem::ResetForTests);
    static std::string subPath;
    return subPath;
}

}  // namespace

const std::string& ResourceFileSystem::SubPath() {
    return SubPathSlot();
}

void ResourceFileSystem::SetSubPath(std::string subPath) {
    SubPathSlot() = std::move(subPath);
}

std::string ResourceFileSystem::DataPath() {
    return engine::Resources::root().string();
}

void ResourceFileSystem::ResetForTests() {
    SubPathSlot().clear();
}

std::optional<std::string> ResourceFileSystem::Read(const std::string& path) {
    // Declared outside the guard and assigned last, so a missing file leaves it absent. An empty
    // file gives an empty string instead.
    std::optional<std::string> result;
    GuardRun(GuardStyle::WarningOnlyPlatform, "Read", [&] {
        // With sub-path "v2" and path "Levels" this is the data path plus
        // "/Data/text/v2/Levels.txt".
        std::string file = DataPath() + "/Data/text/" + SubPath() + "/" + path + ".txt";
        std::ifstream in(file, std::ios::binary);
        if (!in) throw FileNotFoundException("Could not find file '" + file + "'.");
        std::ostringstream text;
        text << in.rdbuf();
        result = text.str();
    });
    return result;
}

void ResourceFileSystem::Write(const std::string& path, const std::string&) {
    GuardRun(GuardStyle::WarningOnlyPlatform, "Write", [&] {
        engine::Console::LogError("ResourceFileSystem.Write is not implemented while writing " + path);
    });
}

std::string ResourceFileSystem::LoadContext(const std::string& key) {
    return GuardRun(GuardStyle::WarningOnlyPlatform, "LoadContext",
                    [&] { return engine::PlayerPrefs::GetStringChecked(key, ""); });
}

void ResourceFileSystem::SaveContext(const std::string& key, const std::string& content) {
    GuardRun(GuardStyle::WarningOnlyPlatform, "SaveContext", [&] {
        // The value must be set before Save, or the store would be written without it.
        engine::PlayerPrefs::SetString(key, content);
        engine::PlayerPrefs::Save();
    });
}

}  // namespace TivraPlatform
