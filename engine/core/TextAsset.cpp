/*
 * Keeps the loaded bytes whole and makes a second copy, three bytes shorter, only when they start
 * with a UTF-8 byte-order mark.
 */
#include "engine/core/TextAsset.h"

namespace engine {

TextAsset::TextAsset(std::string name, std::string data) : data_(std::move(data)) {
    name_ = std::move(name);
    if (data_.size() >= 3 && static_cast<unsigned char>(data_[0]) == 0xEF &&
        static_cast<unsigned char>(data_[1]) == 0xBB && static_cast<unsigned char>(data_[2]) == 0xBF) {
        hasBom_ = true;
        withoutBom_ = data_.substr(3);
    }
}

}  // namespace engine
