#pragma once
// A small map from text keys that keeps its entries in the order they were added (the order
// items go on the wire and kinds are asked in). Copyable and assignable, unlike the JSON
// library's own ordered map. Lookups are linear: maps here hold a game's data kinds and items.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace TivraPlatform::Mirrane {

template <typename V>
class OrderedMap {
  public:
    using value_type = std::pair<std::string, V>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<value_type> entries) {
        for (const auto& entry : entries) emplace(entry.first, entry.second);
    }

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }

    iterator find(const std::string& key) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->first == key) return it;
        return entries_.end();
    }
    const_iterator find(const std::string& key) const {
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->first == key) return it;
        return entries_.end();
    }
    bool contains(const std::string& key) const { return find(key) != end(); }
    const V& at(const std::string& key) const {
        auto found = find(key);
        if (found == end()) throw std::out_of_range("no entry under the key " + key);
        return found->second;
    }
    // An entry added at the end when the key is new.
    V& operator[](const std::string& key) {
        auto found = find(key);
        if (found != end()) return found->second;
        entries_.emplace_back(key, V{});
        return entries_.back().second;
    }
    // False, and the map unchanged, when the key is there already.
    bool emplace(std::string key, V value) {
        if (contains(key)) return false;
        entries_.emplace_back(std::move(key), std::move(value));
        return true;
    }

    bool operator==(const OrderedMap& other) const = default;

  private:
    std::vector<value_type> entries_;
};

}  // namespace TivraPlatform::Mirrane
