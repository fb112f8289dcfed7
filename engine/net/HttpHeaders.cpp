/*
 * Keeps header fields in a vector and looks them up by a linear scan that ignores ASCII case. Set
 * and Append both search before they add, so a name occurs at most once and the first match is the
 * only one. Find returns a pointer into the vector, to be used only until the fields next change;
 * Get returns a copy.
 */
#include "engine/net/HttpHeaders.h"

#include <algorithm>

namespace engine {

namespace {
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
}  // namespace

bool HttpHeaders::NameEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

HttpHeaders::HttpHeaders(std::initializer_list<Entry> entries) {
    // Goes through Set, so a name repeated in the list keeps its first place and takes the last
    // value.
    for (const auto& e : entries) Set(e.first, e.second);
}

void HttpHeaders::Set(std::string name, std::string value) {
    if (auto* existing = FindMutable(name)) {
        *existing = std::move(value);
        return;
    }
    entries_.emplace_back(std::move(name), std::move(value));
}

void HttpHeaders::Append(std::string name, std::string value) {
    if (auto* existing = FindMutable(name)) {
        // A field holding "gzip" that is given "br" becomes "gzip, br".
        existing->append(", ").append(value);
        return;
    }
    entries_.emplace_back(std::move(name), std::move(value));
}

bool HttpHeaders::Remove(std::string_view name) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [name](const Entry& e) { return NameEquals(e.first, name); });
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
}

const std::string* HttpHeaders::Find(std::string_view name) const {
    for (const auto& e : entries_) {
        if (NameEquals(e.first, name)) return &e.second;
    }
    return nullptr;
}

std::string* HttpHeaders::FindMutable(std::string_view name) {
    for (auto& e : entries_) {
        if (NameEquals(e.first, name)) return &e.second;
    }
    return nullptr;
}

std::optional<std::string> HttpHeaders::Get(std::string_view name) const {
    if (const auto* v = Find(name)) return *v;
    return std::nullopt;
}

}  // namespace engine
