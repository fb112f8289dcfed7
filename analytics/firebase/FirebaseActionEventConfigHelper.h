#pragma once
// The remote source of the first-day flags' boundaries: Remote Config's
// "ActionEventConfigDataSet" (a JSON array of {"key", "cv30BoundaryValue"}), read once after
// a successful Firebase check, the activated text cached in the preference store and used
// when a fetch fails. OnFetchComplete is raised on the main thread.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "analytics/actionevents/ActionEventConfigHelper.h"

namespace Analytics {

class FirebaseActionEventConfigHelper final
    : public ActionEventConfigHelper,
      public std::enable_shared_from_this<FirebaseActionEventConfigHelper> {
  public:
    static constexpr const char* CONFIG_DATASET_KEY = "ActionEventConfigDataSet";
    // The remote-configuration key the entries are read from.
    static constexpr const char* kConfigKey = CONFIG_DATASET_KEY;
    std::string ConfigKey() const { return kConfigKey; }

    std::vector<ActionEventConfig> Configs() const override { return configs_; }
    engine::EventToken AddOnFetchComplete(FetchHandler handler) override;
    void RemoveOnFetchComplete(engine::EventToken token) override { onFetchComplete_.Remove(token); }
    void Init() override;

    // An invalid or unreadable text gives no entries.
    static std::vector<ActionEventConfig> SafeDeserialize(const std::string& text);

  private:
    void InitWithFirebaseRemoteConfig();
    void FetchDataAsync();
    void FetchComplete(bool canceled, bool faulted);
    void RaiseFetchComplete();

    std::vector<ActionEventConfig> configs_;
    engine::Event<> onFetchComplete_;
};

}  // namespace Analytics
