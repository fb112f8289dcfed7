#pragma once
// A source of the current UTC time for the server clock. A fetch yields (ok, time, jump);
// a fetch ended by a newer one or by disposal fails with engine::OperationCanceled.
#include <optional>

#include "engine/tasks/CancellationToken.h"
#include "engine/tasks/Task.h"
#include "foundation/time/DateTime.h"

namespace TivraModule::TimeUtility {

struct TimeResult {
    bool ok = false;
    DateTime time;      // UTC
    float jump = 0.0f;  // the source's developer time jump, seconds

    bool operator==(const TimeResult&) const = default;
};

class ITimeGetter {
  public:
    virtual ~ITimeGetter() = default;
    virtual engine::Task<TimeResult> GetTime() = 0;
};

class BaseTimeGetter : public ITimeGetter {
  public:
    BaseTimeGetter() = default;
    BaseTimeGetter(const BaseTimeGetter&) = delete;
    BaseTimeGetter& operator=(const BaseTimeGetter&) = delete;

    virtual void Dispose();
    engine::Task<TimeResult> GetTime() override = 0;

    bool isDisposed() const { return isDisposed_; }

  protected:
    // Cancels the fetch in flight, when there is one, and forgets its source.
    void InvokeCancelTokenSource();
    // Cancels the fetch in flight and makes the source the next one is bound to.
    engine::CancellationToken RenewCancelTokenSource();

  private:
    std::optional<engine::CancellationTokenSource> cancelTokenSrc_;
    bool isDisposed_ = false;
};

}  // namespace TivraModule::TimeUtility
