#pragma once
// An ordered collection whose order players of the data see: entries enumerate in the order
// added, and an entry added after removals takes the place freed last. Parameter maps, the
// user-property table and the sender set share this order.
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Analytics {

template <typename T>
class SlotList {
  public:
    // Index of the first entry the predicate accepts, or nothing.
    template <typename P>
    std::optional<std::size_t> FindIf(P&& accept) const {
        for (std::size_t i = 0; i < slots_.size(); ++i)
            if (slots_[i] && accept(*slots_[i])) return i;
        return std::nullopt;
    }
    // Into the place freed last, else at the end.
    void Insert(T value) {
        if (!freed_.empty()) {
            slots_[freed_.back()].emplace(std::move(value));
            freed_.pop_back();
        } else {
            slots_.emplace_back(std::move(value));
        }
        ++count_;
    }
    void EraseAt(std::size_t index) {
        if (index >= slots_.size() || !slots_[index]) return;
        slots_[index].reset();
        freed_.push_back(index);
        --count_;
    }
    void Reserve(std::size_t count) { slots_.reserve(count); }
    T& At(std::size_t index) { return *slots_[index]; }
    const T& At(std::size_t index) const { return *slots_[index]; }
    std::size_t Count() const { return count_; }
    bool Empty() const { return count_ == 0; }
    void Clear() {
        slots_.clear();
        freed_.clear();
        count_ = 0;
    }

    template <typename F>
    void ForEach(F&& visit) const {
        for (const auto& slot : slots_)
            if (slot) visit(*slot);
    }
    template <typename F>
    void ForEach(F&& visit) {
        for (auto& slot : slots_)
            if (slot) visit(*slot);
    }
    // The entries in order.
    std::vector<T> Items() const {
        std::vector<T> out;
        out.reserve(count_);
        ForEach([&](const T& item) { out.push_back(item); });
        return out;
    }

  private:
    std::vector<std::optional<T>> slots_;
    std::vector<std::size_t> freed_;  // last freed at the back
    std::size_t count_ = 0;
};

// Text keys to values over the same order.
template <typename V>
class SlotMap {
  public:
    using Entry = std::pair<std::string, V>;

    bool Contains(const std::string& key) const { return Find(key).has_value(); }
    const V* Get(const std::string& key) const {
        auto at = Find(key);
        return at ? &list_.At(*at).second : nullptr;
    }
    V* Get(const std::string& key) {
        auto at = Find(key);
        return at ? &list_.At(*at).second : nullptr;
    }
    // False (nothing changed) when the key is present.
    bool TryAdd(std::string key, V value) {
        if (Contains(key)) return false;
        list_.Insert(Entry(std::move(key), std::move(value)));
        return true;
    }
    // For keys known to be new (the caller made them unique).
    void AddNew(std::string key, V value) { list_.Insert(Entry(std::move(key), std::move(value))); }
    void Reserve(std::size_t count) { list_.Reserve(count); }
    // Replaces a present value in its place, else adds.
    void Set(std::string key, V value) {
        if (V* present = Get(key)) {
            *present = std::move(value);
            return;
        }
        list_.Insert(Entry(std::move(key), std::move(value)));
    }
    bool Remove(const std::string& key) {
        auto at = Find(key);
        if (!at) return false;
        list_.EraseAt(*at);
        return true;
    }
    std::size_t Count() const { return list_.Count(); }
    bool Empty() const { return list_.Empty(); }
    void Clear() { list_.Clear(); }
    std::vector<Entry> Entries() const { return list_.Items(); }
    template <typename F>
    void ForEach(F&& visit) const {
        list_.ForEach([&](const Entry& e) { visit(e.first, e.second); });
    }

  private:
    std::optional<std::size_t> Find(const std::string& key) const {
        return list_.FindIf([&](const Entry& e) { return e.first == key; });
    }
    SlotList<Entry> list_;
};

}  // namespace Analytics
