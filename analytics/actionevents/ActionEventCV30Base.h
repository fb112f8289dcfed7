#pragma once
// A first-day flag: sends its bare key once per install when its related counter reaches
// a boundary (a remote entry, else the related counter's first threshold) within 24 hours
// of the install moment.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analytics/actionevents/ActionEventBase.h"

namespace Analytics {

class ActionEventCV30Base : public ActionEventBase {
  public:
    ~ActionEventCV30Base() override;

    ActionEventType Type() const override { return ActionEventType::INST; }
    CallResponsibility Responsibility() const override { return CallResponsibility::PLATFORM; }
    virtual std::string RelatedEventKey() const = 0;

    // Outside the first day: Fail, and the flag never listens in this run.
    std::int32_t Start() override;
    std::int32_t SetRelatedEvent();
    std::int32_t BoundaryForSend();
    void OnChangeRelatedEvent(const std::string& key, std::int32_t value);

  protected:
    bool UseSendWithOnChangeValue() const override { return false; }
    bool UseInterpolation() const override { return false; }
    bool UseFitToAllowedPostfix() const override { return false; }
    bool UsePostfix() const override { return false; }
    const std::vector<std::int32_t>& AllowedPostfixes() const override { return allowedPostfixes_; }

  private:
    void Unsubscribe();

    const std::vector<std::int32_t> allowedPostfixes_;
    std::shared_ptr<ActionEventBase> relatedEvent_;
    engine::EventToken relatedToken_ = 0;
};

}  // namespace Analytics
