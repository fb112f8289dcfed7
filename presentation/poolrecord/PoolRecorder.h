#pragma once
// The detailed pool usage recorder: every pool event appends a record (objects in use,
// objects free, local time) to its item's list; a profile lists every record by time and
// a summary gives each item's peak of objects made.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/time/DateTime.h"
#include "presentation/pool/IPoolEvent.h"
#include "presentation/pool/PoolSetting.h"

namespace TivraModule {

class PoolRecorder : public IPoolRecorder, public IPoolEvent {
  public:
    using SubjectEvents = Messlo::SubjectEventList<IPoolEvent>;
    static constexpr const char* Header = "date,itemName,activeCount,inactiveCount";

    class Record {
      public:
        Record(std::int32_t activeCount, std::int32_t inactiveCount, DateTime date)
            : activeCount_(activeCount), inactiveCount_(inactiveCount), date_(date) {}
        std::int32_t activeCount() const { return activeCount_; }
        std::int32_t inactiveCount() const { return inactiveCount_; }
        DateTime date() const { return date_; }

      private:
        std::int32_t activeCount_;
        std::int32_t inactiveCount_;
        DateTime date_;
    };

    void OnInstantiate(const std::string& itemName, InstantiateReason reason) override;
    void OnGetItem(const std::string& itemName) override;
    void OnAbandon(const std::string& itemName) override;
    void OnClearPool() override;
    void WriteProfile() override;

    // The profile's text and the summary, as WriteProfile writes them.
    std::string ProfileText() const;
    std::vector<PoolSetting::WarmUpInfo> Summary() const;
    // Items in the order first recorded.
    const std::vector<std::pair<std::string, std::vector<Record>>>& recordsDictionary() const {
        return records_;
    }

  private:
    struct Row {
        const std::string* itemName;
        const Record* record;
    };
    std::vector<Record>* Find(const std::string& itemName);
    std::vector<Record>& FindOrAdd(const std::string& itemName);
    std::vector<Row> SortedRows() const;

    std::vector<std::pair<std::string, std::vector<Record>>> records_;
};

}  // namespace TivraModule
