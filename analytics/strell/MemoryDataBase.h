/*
 * Keeps log records in one vector behind two interfaces: a database that hands out a collection,
 * and the collection itself. Insert appends and Query shows the vector in that order, so the front
 * is the oldest. Records are shared pointers, so one that is removed or dropped lives on for
 * whoever still holds it.
 */
#pragma once
// The in-house sender's record store: process memory only, oldest first. The collection is
// bounded (MaxStoredCount): past it the oldest record is dropped, so a long time without a
// network cannot grow memory without end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analytics/strell/LogSchema.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"

namespace Analytics {

template <typename T>
class IDataCollection {
  public:
    using Item = std::shared_ptr<T>;
    virtual ~IDataCollection() = default;
    virtual std::int32_t MaxLogCount() const = 0;
    virtual std::int32_t Insert(Item item) = 0;
    virtual std::int32_t EnsureIndex(const std::string& key) = 0;
    virtual void Update(const Item& item) = 0;
    virtual std::int32_t DeleteMany(const std::function<bool(const T&)>& predicate) = 0;
    virtual bool IsExceedMaxCount() const = 0;
    // The items in store order.
    virtual const std::vector<Item>& Query() const = 0;
    // Removes that very item; false when it is not held.
    virtual bool Remove(const Item& item) = 0;
    virtual std::size_t Count() const = 0;
};

template <typename T>
class MemoryList final : public IDataCollection<T> {
  public:
    using Item = typename IDataCollection<T>::Item;
    // Two separate limits: this one is only reported, by MaxLogCount and IsExceedMaxCount, and
    // removes nothing, while MaxStoredCount is the one Insert enforces. With 101 records
    // IsExceedMaxCount is true and all 101 stay.
    static constexpr std::int32_t DefaultMaxLogCount = 100;
    static constexpr std::size_t MaxStoredCount = 5000;

    std::int32_t MaxLogCount() const override { return DefaultMaxLogCount; }
    std::int32_t Insert(Item item) override {
        // Room is made before the append, so the size never passes 5000: a full list loses its
        // front record, shrinks to 4999 and grows back.
        if (items_.size() >= MaxStoredCount) {
            items_.erase(items_.begin());
            // Only the first drop of a run warns. Three inserts into a full list leave dropped_ at
            // 3 after one warning; the next successful Remove logs the 3 and sets it to 0, so a
            // later run warns again.
            if (++dropped_ == 1)
                TivraModule::TivraLogger::LogWarning("AnalyticsStrellSender: the record store holds " +
                                                     std::to_string(MaxStoredCount) +
                                                     " records; the oldest are dropped");
        }
        items_.push_back(std::move(item));
        return TivraModule::TivraConstants::Success;
    }
    std::int32_t EnsureIndex(const std::string&) override { return TivraModule::TivraConstants::Success; }
    // Nothing to write back: items are shared pointers, so a change made through one is already in
    // the list.
    void Update(const Item&) override {}
    std::int32_t DeleteMany(const std::function<bool(const T&)>& predicate) override {
        std::int32_t deleted = 0;
        // Walks from the end so that an erase shifts only items already tested. The predicate gets
        // the dereferenced item, so a null must not be inserted.
        for (std::size_t i = items_.size(); i-- > 0;) {
            if (predicate(*items_[i])) {
                items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
                ++deleted;
            }
        }
        return deleted;
    }
    bool IsExceedMaxCount() const override {
        return items_.size() > static_cast<std::size_t>(DefaultMaxLogCount);
    }
    // The live vector, not a copy: Insert, Remove and DeleteMany can invalidate iterators into it,
    // so a loop that removes records needs its own copy.
    const std::vector<Item>& Query() const override { return items_; }
    bool Remove(const Item& item) override {
        // Compares pointers, not contents: a copy with the same LogSchemaId is not found.
        auto at = std::find(items_.begin(), items_.end(), item);
        if (at == items_.end()) return false;
        items_.erase(at);
        // The end of a run of drops: say once how many records were lost.
        if (dropped_ > 0 && items_.size() < MaxStoredCount) {
            TivraModule::TivraLogger::LogWarning("AnalyticsStrellSender: " + std::to_string(dropped_) +
                                                 " records were dropped unsent while the store was full");
            dropped_ = 0;
        }
        return true;
    }
    std::size_t Count() const override { return items_.size(); }
    std::size_t DroppedCount() const { return dropped_; }

  private:
    std::vector<Item> items_;
    std::size_t dropped_ = 0;
};

class IDataBase {
  public:
    virtual ~IDataBase() = default;
    virtual bool UtcDate() const = 0;
    virtual void SetUtcDate(bool utc) = 0;
    virtual std::shared_ptr<IDataCollection<LogSchema>> GetCollection(const std::string& name) = 0;
    virtual bool CollectionExists(const std::string& name) const = 0;
};

// One list of records whatever the name asked for.
class MemoryDataBase final : public IDataBase {
  public:
    bool UtcDate() const override { return utcDate_; }
    void SetUtcDate(bool utc) override { utcDate_ = utc; }
    std::shared_ptr<IDataCollection<LogSchema>> GetCollection(const std::string&) override { return list_; }
    bool CollectionExists(const std::string&) const override { return true; }

  private:
    bool utcDate_ = false;
    std::shared_ptr<MemoryList<LogSchema>> list_ = std::make_shared<MemoryList<LogSchema>>();
};

}  // namespace Analytics
