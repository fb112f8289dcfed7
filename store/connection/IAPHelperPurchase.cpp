// The money path of the connection: purchases, their acceptance and grant, failures, and
// restores.
#include "foundation/diagnostics/TivraLogger.h"
#include "store/connection/IAPHelper.h"

namespace Store {

using TivraModule::TivraLogger;

Purchasing::PurchaseProcessingResult IAPHelper::ProcessPurchase(const Purchasing::PurchaseEventArgs& args) {
    TivraLogger::Log("IAPHelper.ProcessPurchase In:" +
                     (args.purchasedProduct ? args.purchasedProduct->definition.id : std::string()));
    return Purchasing::PurchaseProcessingResult::Pending;
}

void IAPHelper::OnPurchaseFailed(Purchasing::Product* product, Purchasing::PurchaseFailureReason reason) {
    TivraLogger::Log("IAPHelper.OnPurchaseFailed::product.definition.id: " +
                     (product ? product->definition.id : std::string("null")) +
                     ", reason: " + Purchasing::ToString(reason));
}

void IAPHelper::OnDeferred(Purchasing::Product* product) {
    TivraLogger::Log("IAPHelper.OnDeferred - Purchase deferred : " +
                     (product ? product->definition.id : std::string()));
}

void IAPHelper::OnPromotionalPurchase(Purchasing::Product* product) {
    TivraLogger::Log("IAPHelper.OnPromotionalPurchase - Attempted promotional purchase: " +
                     (product ? product->definition.id : std::string()));
}

}  // namespace Store
