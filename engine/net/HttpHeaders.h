#pragma once
// HTTP header fields in the order they were added; names compare ignoring ASCII case.
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class HttpHeaders {
  public:
    using Entry = std::pair<std::string, std::string>;
    using const_iterator = std::vector<Entry>::const_iterator;

    HttpHeaders() = default;
    HttpHeaders(std::initializer_list<Entry> entries);

    // Replaces the value of a field already there (keeping its place), else appends.
    void Set(std::string name, std::string value);
    // Appends to a field already there as "old, new" (how repeated fields combine).
    void Append(std::string name, std::string value);
    bool Remove(std::string_view name);
    void Clear() { entries_.clear(); }
    void Reserve(std::size_t count) { entries_.reserve(count); }

    bool Contains(std::string_view name) const { return Find(name) != nullptr; }
    const std::string* Find(std::string_view name) const;
    std::optional<std::string> Get(std::string_view name) const;

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }

    bool operator==(const HttpHeaders& other) const = default;

    static bool NameEquals(std::string_view a, std::string_view b);

  private:
    std::string* FindMutable(std::string_view name);
    std::vector<Entry> entries_;
};

}  // namespace engine
