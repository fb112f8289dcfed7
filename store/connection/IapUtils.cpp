/*
 * Converts store failure reasons to names and back, names the store the app runs for, offers a
 * polling wait, and checks whether store initialisation may begin. One table serves both
 * directions of the name conversion. The initialisation check runs the network check first and
 * then reads the state held by IAPHelper. Either can refuse, which logs the reason's name and
 * throws it in a CustomStoreException, while other standard exceptions are logged and become Fail,
 * so callers have to handle both a result code and an exception.
 */
#include <algorithm>
#include <cctype>

#include "engine/core/ApplicationInfo.h"
#include "engine/tasks/Awaitables.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/config/ApplicationUtil.h"
#include "store/connection/IAPHelper.h"

namespace Store {

using TivraModule::TivraConstants;
using TivraModule::TivraLogger;
using TivraPlatform::ApplicationUtil;

namespace {
struct Named {
    Reason reason;
    const char* name;
};
// A reason added to the enum needs a row here: without one, ReasonName answers "Unknown" for it
// and Str2Reason cannot produce it. Both scan from the top and take the first match, so the names
// must stay distinct even when case is ignored.
constexpr Named kReasons[] = {
    {Reason::None, "None"},
    {Reason::AgeRestricted, "AgeRestricted"},
    {Reason::NetworkNotReachable, "NetworkNotReachable"},
    {Reason::AlreadyOnProcess, "AlreadyOnProcess"},
    {Reason::InvalidProductId, "InvalidProductId"},
    {Reason::InvalidId, "InvalidId"},
    {Reason::NullProduct, "NullProduct"},
    {Reason::FailRestoreTransactions, "FailRestoreTransactions"},
    {Reason::Unknown, "Unknown"},
    {Reason::Uninitialized, "Uninitialized"},
    {Reason::AlreadyInitialized, "AlreadyInitialized"},
    {Reason::PurchasingUnavailable, "PurchasingUnavailable"},
    {Reason::NoProductsAvailable, "NoProductsAvailable"},
    {Reason::AppNotKnown, "AppNotKnown"},
    {Reason::ExistingPurchasePending, "ExistingPurchasePending"},
    {Reason::ProductUnavailable, "ProductUnavailable"},
    {Reason::UserCancelled, "UserCancelled"},
    {Reason::PaymentDeclined, "PaymentDeclined"},
    {Reason::DuplicateTransaction, "DuplicateTransaction"},
    {Reason::UnsupportedStoreType, "UnsupportedStoreType"},
};

bool EqualsIgnoringCase(const std::string& a, const char* b) {
    const std::string other(b);
    // The sizes are compared first because this form of std::equal reads as many characters from
    // the second string as the first one has. The casts matter too: std::tolower is undefined for
    // a negative char.
    return a.size() == other.size() && std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Logged as a warning by the check that raises it, then raised to the caller.
[[noreturn]] void Refuse(Reason reason) {
    const std::string name = IapUtils::ReasonName(reason);
    TivraLogger::LogWarning(name);
    throw CustomStoreException(name);
}
}  // namespace

std::string Constants::IS_RICH_KEY() {
    return engine::ApplicationInfo::identifier() + ".isRich";
}

std::string IapUtils::ReasonName(Reason reason) {
    for (const Named& n : kReasons)
        if (n.reason == reason) return n.name;
    return "Unknown";
}

Reason IapUtils::Str2Reason(const std::string& text) {
    TivraModule::Assertion::Check(!text.empty(), "IapUtils.Str2Reason str instance is null or empty");
    for (const Named& n : kReasons)
        if (EqualsIgnoringCase(text, n.name)) return n.reason;
    // Reached by text that matches no row, such as a misspelt name. "usercancelled" does match and
    // gives UserCancelled.
    return Reason::Unknown;
}

std::string IapUtils::GetIapStoreName() {
    if (ApplicationUtil::IsGoogleStore()) return "GooglePlay";
    if (ApplicationUtil::IsAmazonStore()) return "AmazonApps";
    if (ApplicationUtil::IsAppleStore()) return "AppleAppStore";
    if (ApplicationUtil::IsWindowsStore()) return "WinRT";
    return "";
}

// The condition is tested before the first delay, so one that already holds returns true without
// waiting. Both numbers are in milliseconds: a frequency of 250 delays 0.25 seconds between tests.
// A negative timeout waits without limit.
engine::Task<bool> IapUtils::WaitUntil(std::function<bool()> condition, int frequency, int timeout) {
    int elapsed = 0;
    for (;;) {
        if (condition()) co_return true;
        co_await engine::Delay(static_cast<double>(frequency) / 1000.0);
        if (timeout >= 0 && timeout < elapsed) co_return false;
        elapsed += frequency;
    }
}

bool IapValidator::IsInitialized() {
    return IAPHelper::InitState() == InitStateType::Initialized;
}

std::int32_t IapValidator::ValidateInternetReachability() {
    try {
        if (engine::ApplicationInfo::internetReachability() == engine::NetworkReachability::NotReachable)
            Refuse(Reason::NetworkNotReachable);
        return TivraConstants::Success;
    } catch (const CustomStoreException&) {
        // Stands ahead of the std::exception handler so that a refusal reaches the caller as an
        // exception and is not turned into Fail.
        throw;
    } catch (const std::exception& failure) {
        TivraLogger::LogError(std::string("IapValidator.ValidateInternetReachability ") + failure.what());
        return TivraConstants::Fail;
    }
}

std::int32_t IapValidator::ValidateInitialization() {
    try {
        // Runs first, so an offline device is refused with NetworkNotReachable even when the store
        // is already initialised.
        ValidateInternetReachability();
        if (IsInitialized()) Refuse(Reason::AlreadyInitialized);
        if (IAPHelper::InitState() == InitStateType::Initializing) Refuse(Reason::AlreadyOnProcess);
        return TivraConstants::Success;
    } catch (const CustomStoreException&) {
        throw;
    } catch (const std::exception& failure) {
        TivraLogger::LogError(std::string("IapValidator.ValidateInitialization ") + failure.what());
        return TivraConstants::Fail;
    }
}

}  // namespace Store
