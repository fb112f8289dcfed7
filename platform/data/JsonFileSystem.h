#pragma once
// The JSON layer's file-system interface and its one process-wide slot. The data container
// installs a ResourceFileSystem there on its first load; the context holders load and save
// their records through LoadContext and SaveContext.
#include <memory>
#include <optional>
#include <string>

#include "foundation/diagnostics/TivraException.h"

namespace TivraPlatform {

// A file system's Read may throw this for a name it has no file for.
class FileNotFoundException : public TivraModule::TivraException {
  public:
    using TivraException::TivraException;
};

class IJsonFileSystem {
  public:
    virtual ~IJsonFileSystem() = default;
    // The JSON text stored under a name; absent when unreadable.
    virtual std::optional<std::string> Read(const std::string& path) = 0;
    virtual void Write(const std::string& path, const std::string& content) = 0;
    // The saved record stored under a key; empty when there is none.
    virtual std::string LoadContext(const std::string& key) = 0;
    virtual void SaveContext(const std::string& key, const std::string& content) = 0;
};

class JsonFileSystem {
  public:
    static bool HasVaileFileSystem();
    static void SetFileSystem(std::shared_ptr<IJsonFileSystem> newFS);
    // Each forwards to the installed file system; with none installed it throws
    // (a missing object), which the caller's guard reports.
    static std::optional<std::string> Read(const std::string& path);
    static void Write(const std::string& path, const std::string& content);
    static std::string LoadContext(const std::string& key);
    static void SaveContext(const std::string& key, const std::string& content);

    static void ResetForTests();

  private:
    static IJsonFileSystem& Installed();
};

}  // namespace TivraPlatform
