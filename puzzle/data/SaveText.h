#pragma once
// The saved record and each mode's block data written straight to compact JSON text, the
// same text the JSON library's compact dump gives (members in order, empty optionals as
// null, invalid UTF-8 replaced), without building a JSON tree first: a save runs every turn.
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

// One member of a type's member list, for WriteSaveText (the writer is named tivraJson there).
#define PUZZLE_SAVE_TEXT_MEMBER(member) tivraJson.Member(#member, tivraValue.member);

namespace Puzzle {

class SaveTextWriter {
  public:
    void BeginObject() {
        Put('{');
        first_ = true;
    }
    void EndObject() {
        Put('}');
        first_ = false;
    }
    template <std::size_t N, typename T>
    void Member(const char (&name)[N], const T& value) {
        // Member names are plain identifiers: written whole, with the comma and quotes.
        char* w = Room(N + 3);
        if (!first_) *w++ = ',';
        first_ = false;
        *w++ = '"';
        std::memcpy(w, name, N - 1);
        w += N - 1;
        *w++ = '"';
        *w++ = ':';
        used_ = static_cast<std::size_t>(w - out_.data());
        Value(value);
    }

    void Value(bool value) {
        if (value)
            Put("true", 4);
        else
            Put("false", 5);
    }
    void Value(std::int32_t value) { Integer(value); }
    void Value(std::int64_t value) { Integer(value); }
    void Value(const std::string& value);
    // The board and block arrays: the bulk of a save.
    void Value(const std::vector<std::int32_t>& values);
    template <typename T>
    void Value(const std::optional<T>& value) {
        if (value)
            Value(*value);
        else
            Put("null", 4);
    }
    template <typename T>
    void Value(const std::vector<T>& values) {
        Put('[');
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i > 0) Put(',');
            Value(values[i]);
        }
        Put(']');
    }

    template <typename T>
    void Value(const T& record) {
        WriteSaveText(*this, record);
    }

    // Room for a text of about this size, so it is not copied as it grows.
    void Reserve(std::size_t size) {
        if (out_.size() < size) out_.resize(size);
    }
    // The whole text of a record or block data, with room for about the size of the last
    // text of the same type: one allocation instead of one per doubling.
    template <typename T>
    static std::string Write(const T& value) {
        thread_local std::size_t lastSize = 0;
        SaveTextWriter writer;
        writer.Reserve(lastSize + lastSize / 8);
        writer.Value(value);
        std::string text = writer.Take();
        lastSize = text.size();
        return text;
    }
    std::string Take() {
        out_.resize(used_);
        used_ = 0;
        return std::move(out_);
    }

  private:
    // The text is out_'s first used_ bytes; the rest is room already made, written in place
    // rather than through the string's own appends (a save writes thousands of pieces).
    char* Room(std::size_t bytes) {
        if (out_.size() - used_ < bytes) Grow(bytes);
        return out_.data() + used_;
    }
    void Grow(std::size_t bytes) { out_.resize(std::max(used_ + bytes, out_.size() * 2 + 64)); }
    void Put(char c) {
        *Room(1) = c;
        ++used_;
    }
    void Put(const char* text, std::size_t size) {
        std::memcpy(Room(size), text, size);
        used_ += size;
    }
    template <typename T>
    void Integer(T value) {
        char* w = Room(24);
        used_ = static_cast<std::size_t>(std::to_chars(w, w + 24, value).ptr - out_.data());
    }

    std::string out_;
    std::size_t used_ = 0;
    bool first_ = true;
};

}  // namespace Puzzle
