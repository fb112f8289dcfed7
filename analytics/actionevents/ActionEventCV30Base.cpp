/*
 * Turns a rise of one counter into a one-time flag. Start subscribes to the related counter's
 * OnChangeValue through SetRelatedEvent; later changes reach OnChangeRelatedEvent, which compares
 * the new value with BoundaryForSend and raises the flag's own value to 1. The counter is looked
 * up by key in ActionEventManager, so it must be known there before the flag starts.
 */
#include "analytics/actionevents/ActionEventCV30Base.h"

#include <limits>

#include "analytics/ActionEventManager.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"

namespace Analytics {

using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

ActionEventCV30Base::~ActionEventCV30Base() {
    Unsubscribe();
}

// Token 0 stands for not listening, so a repeated call removes nothing. The token belongs to the
// counter held in relatedEvent_, so this has to run before that pointer changes.
void ActionEventCV30Base::Unsubscribe() {
    if (relatedEvent_ && relatedToken_ != 0) relatedEvent_->OnChangeValue.Remove(relatedToken_);
    relatedToken_ = 0;
}

std::int32_t ActionEventCV30Base::Start() {
    return GuardRun(GuardStyle::InlinePlatform, "ActionEventCV30Base.Start", TivraConstants::Fail, [&] {
        if (IsTimeout()) return TivraConstants::Fail;
        SetRelatedEvent();
        return TivraConstants::Success;
    });
}

std::int32_t ActionEventCV30Base::SetRelatedEvent() {
    return GuardRun(
        GuardStyle::InlinePlatform, "ActionEventCV30Base.SetRelatedEvent", TivraConstants::Fail, [&] {
            // A second start listens once, not twice.
            Unsubscribe();
            relatedEvent_ = ActionEventManager::GetActionEvent(RelatedEventKey());
            if (!relatedEvent_) return TivraConstants::Fail;
            // The flag owns the counter through relatedEvent_, so a strong capture in the
            // counter's handler would close a cycle and keep both alive.
            std::weak_ptr<ActionEventBase> self = weak_from_this();
            relatedToken_ =
                relatedEvent_->OnChangeValue.Add([self](const std::string& key, std::int32_t value) {
                    if (auto flag = std::static_pointer_cast<ActionEventCV30Base>(self.lock()))
                        flag->OnChangeRelatedEvent(key, value);
                });
            return TivraConstants::Success;
        });
}

std::int32_t ActionEventCV30Base::BoundaryForSend() {
    if (Config()) return Config()->cv30BoundaryValue;
    TivraLogger::Log("ActionEventCV30Base::BoundaryForSend _ config is null");
    if (!relatedEvent_) relatedEvent_ = ActionEventManager::GetActionEvent(RelatedEventKey());
    // Without its counter a flag has nothing to reach.
    if (!relatedEvent_) return std::numeric_limits<std::int32_t>::max();
    return relatedEvent_->FirstPostfixValue();
}

void ActionEventCV30Base::OnChangeRelatedEvent(const std::string&, std::int32_t value) {
    GuardRun(GuardStyle::InlinePlatform, "ActionEventCV30Base.OnChangeRelatedEvent", [&] {
        // Tested again because a run can start inside the window and go on past its end.
        if (IsTimeout()) return;
        // With a boundary of 20, a value of 19 does nothing and 20 sets the flag; a later 21 asks
        // for 1 again, which SetValue refuses because 1 is not above 1.
        if (BoundaryForSend() <= value) SetValue(1);
    });
}

}  // namespace Analytics
