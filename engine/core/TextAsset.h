#pragma once
// A text or binary file loaded through Resources: its bytes as they are, and its text
// (the bytes less a UTF-8 byte-order mark).
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "engine/core/Object.h"

namespace engine {

class TextAsset : public Object {
  public:
    TextAsset(std::string name, std::string data);

    const std::string& text() const { return hasBom_ ? withoutBom_ : data_; }
    std::span<const std::uint8_t> bytes() const {
        return {reinterpret_cast<const std::uint8_t*>(data_.data()), data_.size()};
    }
    std::size_t size() const { return data_.size(); }
    // The file it was read from (for failure lines); empty for a text made in code.
    const std::filesystem::path& file() const { return file_; }
    void SetFile(std::filesystem::path file) { file_ = std::move(file); }

  private:
    std::string data_;
    std::string withoutBom_;
    bool hasBom_ = false;
    std::filesystem::path file_;
};

}  // namespace engine
