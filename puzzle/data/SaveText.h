#pragma once
// The saved record and each mode's block data written straight to compact JSON text, the
// same text the JSON library's compact dump gives (members in order, empty optionals as
// null, invalid UTF-8 replaced), without building a JSON tree first: a save runs every turn.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One member of a type's member list, for WriteSaveText (the writer is named tivraJson there).
#define PUZZLE_SAVE_TEXT_MEMBER(member) tivraJson.Member(#member, tivraValue.member);

namespace Puzzle {

class SaveTextWriter {
  public:
    void BeginObject() {
        out_ += '{';
        first_ = true;
    }
    void EndObject() {
        out_ += '}';
        first_ = false;
    }
    template <std::size_t N, typename T>
    void Member(const char (&name)[N], const T& value) {
        if (!first_) out_ += ',';
        first_ = false;
        out_ += '"';
        out_.append(name, N - 1);  // member names are plain identifiers
        out_.append("\":", 2);
        Value(value);
    }

    void Value(bool value) { out_ += value ? "true" : "false"; }
    void Value(std::int32_t value) { Integer(value); }
    void Value(std::int64_t value) { Integer(value); }
    void Value(const std::string& value);
    template <typename T>
    void Value(const std::optional<T>& value) {
        if (value)
            Value(*value);
        else
            out_ += "null";
    }
    template <typename T>
    void Value(const std::vector<T>& values) {
        out_ += '[';
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i > 0) out_ += ',';
            Value(values[i]);
        }
        out_ += ']';
    }

    template <typename T>
    void Value(const T& record) {
        WriteSaveText(*this, record);
    }

    // Room for a text of about this size, so it is not copied as it grows.
    void Reserve(std::size_t size) { out_.reserve(size); }
    std::string Take() { return std::move(out_); }

  private:
    template <typename T>
    void Integer(T value) {
        char buffer[24];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        out_.append(buffer, result.ptr);
    }

    std::string out_;
    bool first_ = true;
};

}  // namespace Puzzle
