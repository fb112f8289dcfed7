#include "puzzle/data/SaveText.h"

#include <nlohmann/json.hpp>

namespace Puzzle {

void SaveTextWriter::Value(const std::string& value) {
    for (unsigned char c : value) {
        if (c >= 0x80) {
            // Multi-byte text (and its repair when it is not UTF-8) is left to the library.
            out_ += nlohmann::ordered_json(value).dump(-1, ' ', false,
                                                       nlohmann::ordered_json::error_handler_t::replace);
            return;
        }
    }
    static const char* const kHex = "0123456789abcdef";
    out_ += '"';
    // Runs that need no escape (all of a block text but its quotes) go in whole.
    const char* run = value.data();
    const char* end = value.data() + value.size();
    for (const char* p = run; p != end; ++p) {
        auto c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out_.append(run, p);
        run = p + 1;
        switch (c) {
            case '"':
                out_ += "\\\"";
                break;
            case '\\':
                out_ += "\\\\";
                break;
            case '\b':
                out_ += "\\b";
                break;
            case '\f':
                out_ += "\\f";
                break;
            case '\n':
                out_ += "\\n";
                break;
            case '\r':
                out_ += "\\r";
                break;
            case '\t':
                out_ += "\\t";
                break;
            default:
                out_ += "\\u00";
                out_ += kHex[c >> 4];
                out_ += kHex[c & 0xF];
        }
    }
    out_.append(run, end);
    out_ += '"';
}

}  // namespace Puzzle
