#pragma once
// Where the remote boundary entries of the first-day flags come from. An implementation
// sets Configs before it raises OnFetchComplete, and raises it only after Init returned
// (the registry subscribes after calling Init), on the main thread.
#include <functional>
#include <string>
#include <vector>

#include "analytics/actionevents/ActionEventBase.h"
#include "engine/core/Event.h"

namespace Analytics {

class ActionEventConfigHelper {
  public:
    using FetchHandler = std::function<void(ActionEventConfigHelper& helper)>;

    virtual ~ActionEventConfigHelper() = default;
    // The entries of the last completed fetch.
    virtual std::vector<ActionEventConfig> Configs() const = 0;
    virtual engine::EventToken AddOnFetchComplete(FetchHandler handler) = 0;
    virtual void RemoveOnFetchComplete(engine::EventToken token) = 0;
    // Starts fetching; returns at once.
    virtual void Init() = 0;
};

// The remote-configuration reader. Stand-in until remote configuration exists here: it
// fetches nothing, so the flags keep their built-in boundaries.
class FirebaseActionEventConfigHelper final : public ActionEventConfigHelper {
  public:
    // The remote-configuration key the entries are read from.
    static constexpr const char* kConfigKey = "ActionEventConfigDataSet";
    std::string ConfigKey() const { return kConfigKey; }

    std::vector<ActionEventConfig> Configs() const override { return {}; }
    engine::EventToken AddOnFetchComplete(FetchHandler handler) override {
        return onFetchComplete_.Add([handler = std::move(handler), this] { handler(*this); });
    }
    void RemoveOnFetchComplete(engine::EventToken token) override { onFetchComplete_.Remove(token); }
    void Init() override {}

  private:
    engine::Event<> onFetchComplete_;
};

}  // namespace Analytics
