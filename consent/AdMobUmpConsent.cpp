/*
 * Runs the consent dialogue with Google's UMP SDK as two flows that share a counter of wait
 * numbers. The start-up flow writes to one shared State: Load requests the information,
 * OnStartupUpdate settles the status or goes on to load the form, and OnStartupFormLoaded stores
 * it, while Show sleeps until the status has left BeforeLoad. ShowAgain keeps its progress in a
 * WaitRecord of its own and leaves the shared status and form alone. Each update request and form
 * load is raced against a timer; whichever comes first closes the wait number, and the other then
 * finds a mismatch and does nothing.
 */
#include "consent/AdMobUmpConsent.h"

#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "consent/CMPDataAccess.h"
#include "engine/core/TestResets.h"
#include "engine/tasks/Awaitables.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/tasks/TaskManager.h"
#include "foundation/tasks/TaskRunner.h"
#include "sdk/ump/UserMessagingPlatform.h"

namespace Consent {

namespace {

using TivraModule::TivraLogger;

// Main thread only: every SDK answer is handed there before it touches this.
struct State {
    // Show waits for as long as this is BeforeLoad, so each end of the start-up flow has to move
    // it on.
    UmpStatusType status = UmpStatusType::BeforeLoad;
    std::string message;
    // Filled only by a successful start-up load; the form that ShowAgain loads is never stored
    // here.
    std::shared_ptr<Ump::ConsentForm> consentForm;
    // The SDK wait of the start-up load still answered (0: none); a later answer or the
    // time limit finds another number and changes nothing.
    int loadWait = 0;
    // The last number handed out. NewWait increments before it returns, so numbers start at 1 and
    // 0 can stand for "no wait".
    int nextWait = 0;
    // In seconds. Read once as a wait begins, so a change affects later waits only.
    double waitLimit = AdMobUmpConsent::DefaultSdkWaitLimit;
};
State& S() {
    // The static makes the registration happen once, on the first use of the state.
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Consent::AdMobUmpConsent", &AdMobUmpConsent::ResetForTests);
    static State state;
    return state;
}

// One Show or ShowAgain call.
struct WaitRecord {
    // Empty until Finish; the coroutines dereference it only after isFinish has turned true.
    std::optional<UmpResult> result;
    bool isFinish = false;
    int wait = 0;  // the SDK wait it still takes an answer for
    // Setting wait to 0 also retires a timer still running for this record, because the number it
    // captured is at least 1.
    void Finish(UmpResult value) {
        result = std::move(value);
        isFinish = true;
        wait = 0;
    }
};

Ump::RequestParameters Parameters() {
    Ump::RequestParameters parameters;
    parameters.tagForUnderAgeOfConsent = false;
    return parameters;
}

// Hands an SDK answer to the main thread.
void OnMain(std::function<void()> action) {
    TivraModule::TaskManager::ExecuteOnMainThread(std::move(action));
}

// Ends an SDK wait that is still open after the limit.
engine::Task<void> WatchWait(std::function<bool()> stillWaiting, std::function<void()> onTimeout) {
    // The timer is not cancelled when the answer comes. If wait 3 is answered after 2 s under a
    // limit of 10 s, this still wakes at 10 s, finds 0 or a higher number in place of 3, and ends
    // without calling onTimeout.
    co_await engine::DelayUnscaled(S().waitLimit);
    if (stillWaiting()) onTimeout();
}

int NewWait() {
    return ++S().nextWait;
}

void OnStartupFormLoaded(std::shared_ptr<Ump::ConsentForm> form, const std::optional<Ump::FormError>& error) {
    // A missing form without an error also counts as a failed load, with an empty message.
    if (error || !form) {
        const std::string message = error ? error->message : std::string();
        TivraLogger::Log("ConsentForm.Load .. error : " + message);
        S().status = UmpStatusType::LoadError;
        S().message = message;
        S().consentForm = nullptr;
        return;
    }
    S().status = UmpStatusType::ReadyToShow;
    S().consentForm = std::move(form);
}

void OnStartupUpdate(const std::optional<Ump::FormError>& error) {
    if (error) {
        TivraLogger::Log("update error !!");
        S().status = UmpStatusType::UpdateError;
        S().message = error->message;
        S().consentForm = nullptr;
        return;
    }
    TivraLogger::Log("Consent information updated.");
    // Obtained and NotRequired end the start-up flow without loading a form, and Show then returns
    // them as its result.
    switch (Ump::ConsentInformation::GetConsentStatus()) {
        case Ump::ConsentStatus::Obtained:
            TivraLogger::Log("ConsentStatus is Obtained");
            S().status = UmpStatusType::Obtained;
            S().message = "ConsentStatus is Obtained";
            return;
        case Ump::ConsentStatus::NotRequired:
            TivraLogger::Log("ConsentStatus is NotRequired");
            S().status = UmpStatusType::NotRequired;
            S().message = "ConsentStatus is NotRequired";
            S().consentForm = nullptr;
            return;
        // For any other answer the status stays BeforeLoad until the form load ends, which keeps
        // Show waiting.
        default:
            break;
    }
    TivraLogger::Log("Load the initial consent request form for the user.");
    // The wait is opened before the SDK is called, so an answer that arrives during the call
    // already finds its number.
    const int wait = S().loadWait = NewWait();
    engine::Forget(WatchWait([wait] { return S().loadWait == wait; },
                             [] {
                                 S().loadWait = 0;
                                 // A made-up error sends the timeout down the same path as an SDK
                                 // failure: the status becomes LoadError with the message
                                 // "timeout".
                                 OnStartupFormLoaded(nullptr, Ump::FormError{0, "timeout"});
                             }));
    Ump::ConsentForm::Load(
        [wait](std::shared_ptr<Ump::ConsentForm> form, std::optional<Ump::FormError> error) {
            OnMain([wait, form = std::move(form), error] {
                // A form that arrives after the limit is dropped here, and the status stays
                // LoadError.
                if (S().loadWait != wait) return;
                S().loadWait = 0;
                OnStartupFormLoaded(form, error);
            });
        });
}

// The form's dismissal, shared by Show and ShowAgain.
Ump::ErrorCallback Dismissal(std::shared_ptr<WaitRecord> record) {
    // The callback shares ownership of the record, so the record is there however late the player
    // closes the form. No wait number is checked, as this step has no timer.
    return [record](std::optional<Ump::FormError> error) {
        OnMain([record, error] {
            if (error) {
                TivraLogger::Log("ConsentForm.Show .. error : " + error->message);
                record->Finish({UmpStatusType::ShowError, error->message});
                return;
            }
            TivraLogger::Log("Show success");
            // A dismissal without an error says only that the form was closed; the player's choice
            // is read from the stored purpose consent.
            if (CMPDataAccess::IsAgreedReadFromPurposeConsent())
                record->Finish({UmpStatusType::Agreed, "Agreed"});
            else
                record->Finish({UmpStatusType::Rejected, "Reject"});
        });
    };
}

engine::Task<UmpResult> ShowInternal() {
    auto beforeLoad = [] { return S().status == UmpStatusType::BeforeLoad; };
    // Ends only when the start-up flow or SetStatus moves the status on, so Load has to have been
    // started.
    co_await engine::WaitWhile(beforeLoad);
    switch (S().status) {
        case UmpStatusType::NotRequired:
        case UmpStatusType::Obtained:
        case UmpStatusType::UpdateError:
        case UmpStatusType::LoadError:
            // These four need no form. After an update timeout, for example, the result is
            // UpdateError with "timeout".
            co_return UmpResult{S().status, S().message};
        default:
            break;
    }
    // Guarded catches this, so the caller of Show gets an empty optional and the text goes to the
    // log.
    if (!S().consentForm) throw std::runtime_error("AdMobUmpConsent.Show: no consent form loaded");
    auto record = std::make_shared<WaitRecord>();
    S().consentForm->Show(Dismissal(record));
    auto finished = [record] { return record->isFinish; };
    co_await engine::WaitUntil(finished);
    co_return *record->result;
}

// Second half of ShowAgain, on the same record. The update's wait is closed by now, so the load
// opens one with a new number. A failed load is reported as ShowError here, while the start-up
// flow calls it LoadError.
void LoadFormAgain(std::shared_ptr<WaitRecord> record) {
    TivraLogger::Log("Load the initial consent request form for the user.");
    const int wait = record->wait = NewWait();
    engine::Forget(WatchWait([record, wait] { return record->wait == wait; },
                             [record] {
                                 record->Finish({UmpStatusType::ShowError, "timeout"});
                             }));
    Ump::ConsentForm::Load(
        [record, wait](std::shared_ptr<Ump::ConsentForm> form, std::optional<Ump::FormError> error) {
            OnMain([record, wait, form = std::move(form), error] {
                if (record->wait != wait) return;
                // Closed before the form is shown; otherwise the timer would finish the record
                // with "timeout" while the player is still reading.
                record->wait = 0;
                if (error || !form) {
                    const std::string message = error ? error->message : std::string();
                    TivraLogger::Log("ConsentForm.Load .. error : " + message);
                    record->Finish({UmpStatusType::ShowError, message});
                    return;
                }
                form->Show(Dismissal(record));
            });
        });
}

engine::Task<UmpResult> ShowAgainInternal() {
    auto record = std::make_shared<WaitRecord>();
    const int wait = record->wait = NewWait();
    engine::Forget(WatchWait([record, wait] { return record->wait == wait; },
                             [record] {
                                 record->Finish({UmpStatusType::UpdateError, "timeout"});
                             }));
    Ump::ConsentInformation::RequestConsentInfoUpdate(
        Parameters(), [record, wait](std::optional<Ump::FormError> error) {
            OnMain([record, wait, error] {
                if (record->wait != wait) return;
                record->wait = 0;
                if (error) {
                    TivraLogger::Log("update error !!");
                    record->Finish({UmpStatusType::UpdateError, error->message});
                    return;
                }
                TivraLogger::Log("Consent information updated.");
                // Only NotRequired ends the flow here. Obtained goes on to the form, unlike at
                // start-up, so a player who has already answered can choose again.
                if (Ump::ConsentInformation::GetConsentStatus() == Ump::ConsentStatus::NotRequired) {
                    TivraLogger::Log("ConsentStatus is NotRequired");
                    record->Finish({UmpStatusType::NotRequired, "ConsentStatus is NotRequired"});
                    return;
                }
                LoadFormAgain(record);
            });
        });
    auto finished = [record] { return record->isFinish; };
    co_await engine::WaitUntil(finished);
    co_return *record->result;
}

// Turns a std::exception from the operation into a log entry and an empty optional, so an empty
// result means the flow broke off, not that the player refused.
engine::Task<std::optional<UmpResult>> Guarded(engine::Task<UmpResult> operation) {
    std::optional<UmpResult> result;
    try {
        result = co_await std::move(operation);
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
    }
    co_return result;
}

}  // namespace

// Success means only that the request was sent; the outcome shows later in Status. A second call
// opens a new wait number, so the answer to the first request is then ignored.
std::int32_t AdMobUmpConsent::Load() {
    using namespace TivraModule;
    return GuardRun(GuardStyle::ProfiledPlatform, "AdMobUmpConsent.Load", TivraConstants::Fail, [] {
        const int wait = S().loadWait = NewWait();
        engine::Forget(WatchWait([wait] { return S().loadWait == wait; },
                                 [] {
                                     S().loadWait = 0;
                                     // Leaving BeforeLoad also releases a Show that is already
                                     // waiting.
                                     S().status = UmpStatusType::UpdateError;
                                     S().message = "timeout";
                                     S().consentForm = nullptr;
                                 }));
        Ump::ConsentInformation::RequestConsentInfoUpdate(Parameters(),
                                                          [wait](std::optional<Ump::FormError> error) {
                                                              OnMain([wait, error] {
                                                                  if (S().loadWait != wait) return;
                                                                  // Must be cleared before OnStartupUpdate, which may
                                                                  // open the form load's wait in the same field;
                                                                  // clearing afterwards would wipe that number and the
                                                                  // form would be dropped.
                                                                  S().loadWait = 0;
                                                                  OnStartupUpdate(error);
                                                              });
                                                          });
        return TivraConstants::Success;
    });
}

// The runner drains the answers handed to the main thread. It is made when a step asks, in a
// scene: one made before the first scene (where Load runs) would go with that scene's load.
engine::Task<std::optional<UmpResult>> AdMobUmpConsent::Show() {
    TivraModule::TaskRunner::Instance();
    return Guarded(ShowInternal());
}

engine::Task<std::optional<UmpResult>> AdMobUmpConsent::ShowAgain() {
    TivraModule::TaskRunner::Instance();
    return Guarded(ShowAgainInternal());
}

UmpStatusType AdMobUmpConsent::Status() {
    return S().status;
}
void AdMobUmpConsent::SetStatus(UmpStatusType status) {
    S().status = status;
}
std::string AdMobUmpConsent::Message() {
    return S().message;
}
void AdMobUmpConsent::SetMessage(std::string message) {
    S().message = std::move(message);
}
// Can be false with a status of Obtained, since that path loads no form.
bool AdMobUmpConsent::HasConsentForm() {
    return S().consentForm != nullptr;
}
double AdMobUmpConsent::SdkWaitLimit() {
    return S().waitLimit;
}
void AdMobUmpConsent::SetSdkWaitLimit(double seconds) {
    // Zero and negative values are ignored, and the former limit stays.
    if (seconds > 0) S().waitLimit = seconds;
}

void AdMobUmpConsent::ResetForTests() {
    // Wait numbers go on counting, so an answer or a limit of before the reset matches nothing.
    const int next = S().nextWait;
    // This puts the wait limit back to its default as well.
    S() = State{};
    S().nextWait = next;
}

}  // namespace Consent
