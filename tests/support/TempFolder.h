#pragma once
// A folder of the test's own under the process's data home (the test main makes one per
// process, so parallel test processes never share one), removed with the object.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace testing_support {

class TempFolder {
  public:
    explicit TempFolder(const std::string& prefix) {
        static int counter = 0;
        const char* home = std::getenv("XDG_DATA_HOME");
        std::filesystem::path base =
            home != nullptr ? std::filesystem::path(home) : std::filesystem::temp_directory_path();
        root_ = base / (prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(root_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    void Write(const std::string& name, const std::string& text) const {
        std::ofstream(root_ / name, std::ios::binary) << text;
    }
    const std::filesystem::path& root() const { return root_; }

  private:
    std::filesystem::path root_;
};

}  // namespace testing_support
