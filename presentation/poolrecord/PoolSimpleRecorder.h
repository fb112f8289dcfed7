#pragma once
// The light pool usage recorder: per item only the objects in use now and the highest
// and lowest number seen; warm-ups are not counted.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "presentation/pool/IPoolEvent.h"
#include "presentation/pool/PoolSetting.h"

namespace TivraModule {

class PoolSimpleRecorder : public IPoolRecorder, public IPoolEvent {
  public:
    using SubjectEvents = Messlo::SubjectEventList<IPoolEvent>;
    static constexpr const char* Header = "itemName,minTotal,maxTotal";

    class Record {
      public:
        std::int32_t Count() const { return count_; }
        // Widens Max and Min to the new value.
        void SetCount(std::int32_t value);
        std::int32_t Max = 0;
        std::int32_t Min = 0;

      private:
        std::int32_t count_ = 0;
    };

    void OnInstantiate(const std::string& itemName, InstantiateReason reason) override;
    void OnGetItem(const std::string& itemName) override;
    void OnAbandon(const std::string& itemName) override;
    void OnClearPool() override;
    void WriteProfile() override;

    std::string ProfileText() const;
    std::vector<PoolSetting::WarmUpInfo> Summary() const;
    const std::vector<std::pair<std::string, Record>>& recordsDictionary() const { return records_; }

  private:
    Record& FindOrAdd(const std::string& itemName);

    std::vector<std::pair<std::string, Record>> records_;
};

}  // namespace TivraModule
