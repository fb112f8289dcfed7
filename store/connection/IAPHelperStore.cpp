// The store's view of the catalogue and of the user: prices, payer status, switches,
// refunds, store pages and search, subscription information.
#include <cctype>
#include <chrono>
#include <limits>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/Culture.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/config/ApplicationUtil.h"
#include "platform/config/PlatformServiceAddresses.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformContext.h"
#include "platform/profile/Profile.h"
#include "store/CofferoInstance.h"
#include "store/Wallet.h"
#include "store/connection/IAPHelper.h"

namespace Store {

namespace connection_detail {
// Empty until the stored flag has been read. Rich() fills it on first use, and InitIsRich empties
// it again so that the next read goes back to PlayerPrefs.
std::optional<bool>& RichFlag();
// A plain result rather than a live check: InitIsRich computes it and IsRichOver24Hours hands it
// out, so a SetIsRich in between leaves it as it was.
bool& RichOver24Hours();
}  // namespace connection_detail

using TivraModule::Assertion;
using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;
using TivraPlatform::ApplicationUtil;

namespace {

// Ticks between 0001-01-01 and the Unix epoch.
constexpr std::int64_t kEpochTicks = 621355968000000000;

// Loads the flag from PlayerPrefs once and then serves the cached value; any stored text other
// than YES counts as false. The result is a reference into that cache, so assigning through it
// changes memory only, and callers that want the change kept must write the preference as well.
bool& Rich() {
    auto& flag = connection_detail::RichFlag();
    if (!flag) flag = engine::PlayerPrefs::GetString(Constants::IS_RICH_KEY()) == Constants::YES;
    return *flag;
}

// Outside text in an address: everything but unreserved characters percent-encoded.
std::string Escape(const std::string& text) {
    // Works byte by byte, so a multi-byte UTF-8 character becomes several escapes: "a é" gives
    // "a%20%C3%A9". The loop variable is unsigned because a negative char would be undefined for
    // isalnum and would give a negative index into hex.
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

// Yields an empty string when there is no configuration table or the table has no storekey.
// OpenStore appends the result without checking, so its address then ends up with no id.
std::string StoreKey() {
    auto table = TivraPlatform::PlatformContext::ConfigurationTable();
    return table && table->storekey ? *table->storekey : std::string();
}

// The store apps' own schemes are fixed here, so they may pass the opener's check.
void Open(const std::string& url) {
    const std::string scheme = url.substr(0, url.find(':'));
    for (const char* store : {"market", "amzn", "ms-windows-store", "itms-apps"})
        if (scheme == store) engine::ApplicationInfo::AddAllowedUrlScheme(scheme);
    engine::ApplicationInfo::OpenURL(url);
}

}  // namespace

// One tick is 100 nanoseconds, hence ten per microsecond. One second after the Unix epoch is
// 1,000,000 microseconds and becomes kEpochTicks + 10,000,000.
std::int64_t IAPHelper::ToTicks(engine::UtcTime time) {
    const auto since = std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
    return kEpochTicks + since * 10;
}

// Inverse of ToTicks. The division drops anything finer than a microsecond, so kEpochTicks + 15
// comes back as 1 microsecond; values made by ToTicks are multiples of ten from the epoch and lose
// nothing here.
engine::UtcTime IAPHelper::FromTicks(std::int64_t ticks) {
    return engine::UtcTime(std::chrono::microseconds((ticks - kEpochTicks) / 10));
}

// Currencies listed in the table are shown with the store's own localized price string; all others
// get the ISO code in front of a formatted number, as SetServerPriceFrom does.
bool IAPHelper::UseSymbol(const Purchasing::Product& product) {
    const auto& table = symbolSupportIsoTable();
    return std::find(table.begin(), table.end(), product.metadata.isoCurrencyCode) != table.end();
}

void IAPHelper::SetServerPriceFrom(ShopItem& shopItem, const Purchasing::Product& product, bool useSymbol) {
    if (useSymbol) {
        shopItem.SetServerPrice(product.metadata.localizedPriceString);
    } else {
        shopItem.SetServerPrice(product.metadata.isoCurrencyCode + " " +
                                engine::Culture::FormatDecimal(product.metadata.localizedPrice));
    }
}

// Edits a copy of the shop items and hands the whole list back at the end. A null controller, or a
// product without a shop item, throws inside the try, which ends the loop: products after that
// point keep their former prices, a warning is logged and the result is false.
bool IAPHelper::UpdateServerPrices() {
    CofferoInstance& cntx = CofferoInstance::Instance();
    std::vector<ShopItem> items = cntx.shopItems();
    bool ok = true;
    try {
        if (storeController == nullptr) throw TivraModule::TivraException("storeController is null");
        for (const auto& product : storeController->products().all()) {
            auto found = std::find_if(items.begin(), items.end(), [&](const ShopItem& item) {
                return item.id == product->definition.id;
            });
            if (found == items.end())
                throw TivraModule::TivraException("no shop item has the id " + product->definition.id);
            ShopItem& shopItem = *found;
            const bool useSymbol = UseSymbol(*product);
            SetServerPriceFrom(shopItem, *product, useSymbol);
            // A numeric price of zero would leave only the code and a zero, so the amount is
            // recovered from the price string. With EUR and "4,99 €", the filter drops the bytes
            // of the symbol, trimming removes the space left behind, and the item gets "EUR 4,99".
            if (ApplicationUtil::IsRuntimeWindowsStore() && product->metadata.localizedPrice == 0 &&
                !useSymbol) {
                std::string text;
                for (char c : product->metadata.localizedPriceString) {
                    const bool keep = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                                      c == ',' || c == '+' || std::isspace(static_cast<unsigned char>(c));
                    if (keep) text.push_back(c);
                }
                const auto first = text.find_first_not_of(" \t\r\n");
                const auto last = text.find_last_not_of(" \t\r\n");
                // The npos test covers a string with nothing left but whitespace; substr from npos
                // would throw and end the whole update.
                text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
                shopItem.SetServerPrice(product->metadata.isoCurrencyCode + " " + text);
            } else if (ApplicationUtil::IsRuntimeAmazonStore() &&
                       shopItem.productType == ProductType::Subscription) {
                // Replaces the price set above from the parent product with that of its child. The
                // returned code is not looked at, so a Fail from here does not turn the result of
                // UpdateServerPrices to false.
                AmazonStoreSupport::UpdateServerPrice(shopItem, *storeController, useSymbol);
            }
        }
    } catch (const std::exception& failure) {
        TivraLogger::LogWarning(std::string("IAPHelper.UpdateServerPrices::exception.Message: ") +
                                failure.what());
        ok = false;
    }
    // The prices set so far stay, also after a failure.
    cntx.SetShopItems(std::move(items));
    return ok;
}

// Copies the price of a child product onto its parent subscription. An empty childProductID means
// the child is looked up, which works only when the parent has exactly one.
std::int32_t AmazonStoreSupport::UpdateServerPrice(ShopItem& parentProduct,
                                                   Purchasing::IStoreController& storeController,
                                                   bool useSymbol, const std::string& childProductID) {
    return GuardRun(
        GuardStyle::ProfiledPlatform, "AmazonStoreSupport.UpdateServerPrice", TivraConstants::Fail, [&] {
            std::string child = childProductID;
            if (child.empty()) {
                // A parent with no entry becomes an empty list, so the size check below handles it
                // together with the cases of none and several. With two children there is no
                // telling which price applies, and the method gives Fail.
                std::vector<std::string> children = CofferoInstance::Instance()
                                                        .GetChildProductIDs(parentProduct.GetProductID())
                                                        .value_or(std::vector<std::string>{});
                if (children.size() != 1) {
                    std::string joined;
                    for (const std::string& id : children) joined += (joined.empty() ? "" : ",") + id;
                    const std::string parent = parentProduct.GetProductID();
                    TivraLogger::LogWarning(
                        "There is not one child id corresponding to the parent id(" + parent +
                        "), so it is not possible to specify which child price to use for "
                        "UpdateServerPrice.\nThe parent id(" +
                        parent + ")'s server price will set to 0\nchildProductIDs: " + joined);
                    return TivraConstants::Fail;
                }
                child = children.front();
            }
            // Looks the child up by the store's own id, whereas UpdateServerPrices matches
            // products on definition.id.
            Purchasing::Product* product = storeController.products().WithStoreSpecificID(child);
            if (product == nullptr) throw TivraModule::TivraException("no store product " + child);
            IAPHelper::SetServerPriceFrom(parentProduct, *product, useSymbol);
            return TivraConstants::Success;
        });
}

// A non-consumable in the wallet turns the flag on for good, in the cache and in PlayerPrefs. The
// whale profile only affects the answer and is never stored. No first payment time is written on
// this path; if none is stored, InitIsRich counts the user as past the 24 hours.
bool IAPHelper::IsRich() {
    bool& rich = Rich();
    if (!rich && Wallet::hasNonConsumable()) {
        rich = true;
        engine::PlayerPrefs::SetString(Constants::IS_RICH_KEY(), Constants::YES);
    }
    return rich || TivraPlatform::Profile::IsIapWhale();
}

void IAPHelper::SetIsRich(bool value) {
    bool& rich = Rich();
    // Must run before the flag is assigned, since it tests the old value. Only a change from false
    // to true records the time, so repeated payments keep the first one, while switching off and
    // on again starts a new one.
    if (value && !rich) SetFirstRichDateTime(engine::Clock::UtcNow());
    rich = value;
    engine::PlayerPrefs::SetString(Constants::IS_RICH_KEY(), value ? Constants::YES : Constants::NO);
    // Also flushes the first payment time, which SetFirstRichDateTime writes without saving.
    engine::PlayerPrefs::Save();
}

// The answer dates from the last InitIsRich: a session that passes the 24 hour mark sees no change
// until that runs again.
bool IAPHelper::IsRichOver24Hours() {
    return connection_detail::RichOver24Hours();
}

// UtcTime::min() stands for "no known time", both when the key is absent and when its text cannot
// be parsed or is out of range for stoll. InitIsRich relies on this value.
engine::UtcTime IAPHelper::FirstRichDateTime() {
    if (!engine::PlayerPrefs::HasKey(Constants::FIRST_RICH_DATETIME_KEY)) return engine::UtcTime::min();
    const std::string text = engine::PlayerPrefs::GetString(Constants::FIRST_RICH_DATETIME_KEY);
    try {
        return FromTicks(std::stoll(text));
    } catch (const std::exception&) {
        TivraLogger::LogDataFailure(std::string("IAPHelper: the first payment time under \"") +
                                    Constants::FIRST_RICH_DATETIME_KEY + "\" is not a tick count");
        return engine::UtcTime::min();
    }
}

void IAPHelper::SetFirstRichDateTime(engine::UtcTime time) {
    engine::PlayerPrefs::SetString(Constants::FIRST_RICH_DATETIME_KEY, std::to_string(ToTicks(time)));
}

// Drops the cached flag first, so that Rich() rereads the preference. It uses Rich() and not
// IsRich(), so neither the wallet nor the whale profile counts here.
void IAPHelper::InitIsRich() {
    connection_detail::RichFlag().reset();
    const bool rich = Rich();
    const engine::UtcTime first = FirstRichDateTime();
    bool& over = connection_detail::RichOver24Hours();
    // Without a known first payment time the flag alone decides. Otherwise the limit is inclusive:
    // a first payment at 10:00 counts as over 24 hours from exactly 10:00 the next day.
    if (first == engine::UtcTime::min() || first + std::chrono::hours(24) <= engine::Clock::UtcNow()) {
        over = rich;
    } else {
        over = false;
    }
}

// Clears enabled on a copy of the items and then stores the full list; without the SetShopItems
// call the change would stay in the copy.
std::int32_t IAPHelper::DisableCashPurchase() {
    return GuardRun(GuardStyle::ProfiledPlatform, "IAPHelper.DisableCashPurchase", TivraConstants::Fail, [&] {
        TivraLogger::Log("IAPHelper.DisableCashPurchase::");
        CofferoInstance& cntx = CofferoInstance::Instance();
        std::vector<ShopItem> items = cntx.shopItems();
        for (ShopItem& item : items)
            if (item.IsCashPrice()) item.enabled = false;
        cntx.SetShopItems(std::move(items));
        return TivraConstants::Success;
    });
}

std::int32_t IAPHelper::DisableShopItemByPriceID(const std::string& priceId) {
    return GuardRun(
        GuardStyle::ProfiledPlatform, "IAPHelper.DisableShopItemByPriceID", TivraConstants::Fail, [&] {
            TivraLogger::Log("IAPHelper.DisableShopItemByPriceID::priceID: " + priceId);
            Assertion::Check(!priceId.empty(), "IAPHelper.DisableShopItemByPriceID priceId is null or empty");
            CofferoInstance& cntx = CofferoInstance::Instance();
            std::vector<ShopItem> items = cntx.shopItems();
            auto found = std::find_if(items.begin(), items.end(),
                                      [&](const ShopItem& item) { return item.GetProductID() == priceId; });
            // An unknown id is reported through the assertion, yet the return code is Success and
            // the stored list is left alone. Callers cannot tell from the code whether an item was
            // disabled.
            if (found == items.end()) {
                Assertion::Check(false, "IAPHelper.DisableShopItemByPriceID::priceID: " + priceId);
                return TivraConstants::Success;
            }
            found->enabled = false;
            cntx.SetShopItems(std::move(items));
            return TivraConstants::Success;
        });
}

std::int32_t IAPHelper::Refund(const std::string& priceId) {
    return GuardRun(GuardStyle::ProfiledPlatform, "IAPHelper.Refund", TivraConstants::Fail, [&] {
        // The lookup gives an optional item by value. An id without an item refunds nothing,
        // raises the assertion and still returns Success.
        std::optional<ShopItem> item = CofferoInstance::Instance().GetShopItemByProductID(priceId);
        if (item)
            Wallet::Refund(*item);
        else
            Assertion::Check(false, "IAPHelper.Refund::sitem is null - productId: " + priceId);
        return TivraConstants::Success;
    });
}

// An absent storeParam means the app's own page. Only the Apple and Google branches use
// storeParam, and only the Apple and Windows branches use reviewPage. On any other runtime nothing
// opens and the result is still Success.
std::int32_t IAPHelper::OpenStore(const std::optional<std::string>& storeParam, bool reviewPage) {
    return GuardRun(GuardStyle::ProfiledPlatform, "IAPHelper.OpenStore", TivraConstants::Fail, [&] {
        TivraLogger::Log("IAPHelper.OpenStore");
        TivraPlatform::Platform::SetRecoverPoint(std::string("coffero"));
        if (ApplicationUtil::IsRuntimeAppleStore()) {
            // A caller's id is escaped because it is outside text, while the configured key goes
            // in as it stands. Asking for the review page adds "&action=write-review" after
            // "?mt=8".
            const std::string appId = storeParam ? Escape(*storeParam) : StoreKey();
            Open("https://" + TivraPlatform::PlatformServiceAddresses::Get("apple_store_web_host") +
                 "/app/id" + appId + (reviewPage ? "?mt=8&action=write-review" : "?mt=8"));
        } else if (ApplicationUtil::IsRuntimeGoogleStore()) {
            Open("market://details?id=" +
                 (storeParam ? Escape(*storeParam) : engine::ApplicationInfo::identifier()));
        } else if (ApplicationUtil::IsRuntimeAmazonStore()) {
            Open("amzn://apps/android?p=" + engine::ApplicationInfo::identifier());
        } else if (ApplicationUtil::IsRuntimeWindowsStore()) {
            Open(std::string(reviewPage ? "ms-windows-store://review/?ProductId="
                                        : "ms-windows-store://pdp/?ProductId=") +
                 StoreKey());
        }
        return TivraConstants::Success;
    });
}

std::int32_t IAPHelper::SearchStore(const std::string& keyword) {
    return GuardRun(GuardStyle::ProfiledPlatform, "IAPHelper.SearchStore", TivraConstants::Fail, [&] {
        TivraPlatform::Platform::SetRecoverPoint(std::string("coffero"));
        // An empty keyword is the one case that returns Fail from the body; a platform that is
        // neither Apple nor Google opens nothing and returns Success.
        if (keyword.empty()) {
            Assertion::Check(false, "IAPHelper.SearchStore - keywork is null");
            return TivraConstants::Fail;
        }
        TivraLogger::Log("IAPHelper.SearchStore: " + keyword);
        if (ApplicationUtil::IsAppleStore()) {
            // Escaping keeps the keyword inside its parameter: "cats & dogs" becomes
            // "cats%20%26%20dogs", where a bare ampersand would start a new parameter.
            Open("itms-apps://" + TivraPlatform::PlatformServiceAddresses::Get("apple_store_search_host") +
                 "/WebObjects/MZSearch.woa/wa/search?media=software&submit=media&term=" + Escape(keyword));
        } else if (ApplicationUtil::IsGoogleStore()) {
            Open("market://search?c=apps&q=" + Escape(keyword));
        }
        return TivraConstants::Success;
    });
}

// Returns nullopt alike for an uninitialized store, a null controller, an unknown id and an
// exception from the subscription manager; only the log tells some of them apart. Unlike
// GetSubscriptionInfoList, it checks neither the product type nor the receipt.
std::optional<Purchasing::SubscriptionInfo> IAPHelper::GetSubscriptionInfoById(const std::string& id) {
    TivraLogger::Log("IAPHelper.GetSubscriptionInfoById::id : " + id);
    if (!IapValidator::IsInitialized()) {
        TivraLogger::Log("IAPHelper.GetSubscriptionInfoById - IAPHelper.Instance hasn't initialized");
        return std::nullopt;
    }
    try {
        if (storeController == nullptr) throw TivraModule::TivraException("storeController is null");
        for (const auto& product : storeController->products().all()) {
            if (product->definition.id != id) continue;
            // The product is found by definition.id, but the introductory data is keyed by the
            // store's own id. With no entry, text stays empty and the manager is built without it.
            auto intro = intro_dict.find(product->definition.storeSpecificId);
            std::optional<std::string> text;
            if (intro != intro_dict.end()) text = intro->second;
            return Purchasing::SubscriptionManager(*product, text).getSubscriptionInfo();
        }
        return std::nullopt;
    } catch (const std::exception& failure) {
        TivraLogger::Log(std::string("IAPHelper.GetSubscriptionInfoById::exception: ") + failure.what());
        return std::nullopt;
    }
}

// Lists the subscription products that have a receipt. An uninitialized store or a null controller
// gives an empty list, the same result as a user with no subscriptions.
std::vector<Purchasing::SubscriptionInfo> IAPHelper::GetSubscriptionInfoList() {
    return GuardRun(GuardStyle::ProfiledPlatform, "IAPHelper.GetSubscriptionInfoList", [&] {
        TivraLogger::Log("IAPHelper.GetSubscriptionInfoList");
        std::vector<Purchasing::SubscriptionInfo> list;
        if (!IapValidator::IsInitialized()) {
            TivraLogger::Log("IAPHelper.GetSubscriptionInfoList - IAPHelper.Instance hasn't initialized");
            return list;
        }
        if (storeController == nullptr) return list;
        for (const auto& product : storeController->products().all()) {
            if (product->definition.type != Purchasing::ProductType::Subscription || !product->hasReceipt())
                continue;
            auto intro = intro_dict.find(product->definition.storeSpecificId);
            std::optional<std::string> text;
            if (intro != intro_dict.end()) text = intro->second;
            // Nothing in the loop catches a failure, so a throw for one product leaves the body
            // before the list is returned, and the entries gathered so far are lost.
            list.push_back(Purchasing::SubscriptionManager(*product, text).getSubscriptionInfo());
        }
        return list;
    });
}

}  // namespace Store
