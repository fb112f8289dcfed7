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

}  // namespace Analytics

// The reader the game registers.
#include "analytics/firebase/FirebaseActionEventConfigHelper.h"  // IWYU pragma: export
