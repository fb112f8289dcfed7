#pragma once
// The data container's file system: JSON text files under the packaged data folder (read
// only; writes are refused), and the context holders' records as strings in the engine's
// preference store, saved at once so a kill never loses the saved game.
#include <optional>
#include <string>

#include "platform/data/JsonFileSystem.h"

namespace TivraPlatform {

class ResourceFileSystem : public IJsonFileSystem {
  public:
    // <data path>/Data/text/<subPath>/<path>.txt; absent (and a warning) when unreadable.
    std::optional<std::string> Read(const std::string& path) override;
    // Writes nothing: an engine error line.
    void Write(const std::string& path, const std::string& content) override;
    // A record stored as anything but text is kept aside under key + ".corrupt" and read as none.
    std::string LoadContext(const std::string& key) override;
    void SaveContext(const std::string& key, const std::string& content) override;

    // The JSON texts' sub-folder, shared by all data types (DataContainer::SetPostfix).
    static const std::string& SubPath();
    static void SetSubPath(std::string subPath);
    // The app's data path: the packaged assets folder.
    static std::string DataPath();

    static void ResetForTests();
};

}  // namespace TivraPlatform
