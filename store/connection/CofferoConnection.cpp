/*
 * Hands the store facade's calls on to the process-wide IAPHelper and keeps no state of its own.
 * InitState and IsPurchasing read the shared state without making the connection, while the calls
 * through Instance() make it on first use. A task is returned as it comes, so the caller awaits
 * IAPHelper's own.
 */
#include "engine/tasks/Awaitables.h"
#include "store/connection/IAPHelper.h"

namespace Store {

engine::Task<InitializationOutput> CofferoConnection::Initialize() {
    return IAPHelper::Instance()->Initialize();
}
// The same check that ValidatePurchase and ValidateRestore make before they let a call through.
bool CofferoConnection::IsInitialized() {
    return IapValidator::IsInitialized();
}
InitStateType CofferoConnection::InitState() {
    return IAPHelper::InitState();
}
bool CofferoConnection::IsPurchasing() {
    return IAPHelper::IsPurchasing();
}
bool CofferoConnection::IsRich() {
    return IAPHelper::IsRich();
}
bool CofferoConnection::IsRichOver24Hours() {
    return IAPHelper::IsRichOver24Hours();
}
// A listener set here replaces the default wallet grant for consumables delivered outside a
// purchase call, so it must make the grant itself before it returns.
void CofferoConnection::SetOnProcessPurchasePendingConsumables(ProductHook listener) {
    IAPHelper::Instance()->SetOnProcessPurchasePendingConsumables(std::move(listener));
}
void CofferoConnection::SetOnProcessPurchaseFail(ProductHook listener) {
    IAPHelper::Instance()->SetOnProcessPurchaseFail(std::move(listener));
}
// A refusal comes back as an output with ok false. When ok is true the caller must grant in the
// frame it resumes in, as the commit follows at that frame's end.
engine::Task<PurchaseOutput> CofferoConnection::Purchase(std::string productId) {
    return IAPHelper::Instance()->Purchase(std::move(productId));
}
engine::Task<RestoreOutput> CofferoConnection::Restore() {
    return IAPHelper::Instance()->Restore();
}
bool CofferoConnection::UpdateServerPrices() {
    return IAPHelper::Instance()->UpdateServerPrices();
}
std::int32_t CofferoConnection::DisableCashPurchase() {
    return IAPHelper::Instance()->DisableCashPurchase();
}
std::int32_t CofferoConnection::DisableShopItemByPriceID(const std::string& priceId) {
    return IAPHelper::Instance()->DisableShopItemByPriceID(priceId);
}
std::int32_t CofferoConnection::Refund(const std::string& priceId) {
    return IAPHelper::Instance()->Refund(priceId);
}
std::int32_t CofferoConnection::OpenStore(const std::optional<std::string>& storeParam, bool reviewPage) {
    return IAPHelper::Instance()->OpenStore(storeParam, reviewPage);
}
std::int32_t CofferoConnection::SearchStore(const std::string& keyword) {
    return IAPHelper::Instance()->SearchStore(keyword);
}
std::optional<Purchasing::SubscriptionInfo> CofferoConnection::GetSubscriptionInfoById(
    const std::string& id) {
    return IAPHelper::Instance()->GetSubscriptionInfoById(id);
}
std::vector<Purchasing::SubscriptionInfo> CofferoConnection::GetSubscriptionInfoList() {
    return IAPHelper::Instance()->GetSubscriptionInfoList();
}

}  // namespace Store
