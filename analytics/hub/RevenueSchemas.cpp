/*
 * Flattens the two revenue records into single debug strings, label by label. An absent text
 * prints the same as an empty one, so the output cannot tell them apart.
 */
#include "analytics/hub/RevenueSchemas.h"

namespace Analytics {

// Prints the text fields from ad_status onwards; the six before it, eventRevenue among them, do
// not appear.
std::string AdEventSchemaExtensions::ToString(const AdEventSchema& s) {
    auto v = [](const std::optional<std::string>& text) { return text.value_or(std::string()); };
    // No separator goes between pairs: precision "x" and impression "7" give "ad_unit_precision :
    // xad_imp_id : 7ad_unit_name : ".
    return "ad_unit_precision : " + v(s.ad_unit_precision) + "ad_imp_id : " + v(s.ad_imp_id) +
           "ad_unit_name : " + v(s.ad_unit_name) + "ad_unit_id : " + v(s.ad_unit_id) +
           "creative_id : " + v(s.creative_id) + "placement : " + v(s.placement) +
           "network_placement : " + v(s.network_placement) + "ad_status : " + v(s.ad_status) +
           "ad_unit_network_name : " + v(s.ad_unit_network_name) + "mediation : " + v(s.mediation) +
           "ad_unit_format : " + v(s.ad_unit_format) + "imp_level_revenue : " + v(s.imp_level_revenue) +
           "af_revenue : " + v(s.af_revenue) + "af_currency : " + v(s.af_currency);
}

std::string PurchaseEventSchemaExtensions::ToString(const PurchaseEventSchema& e) {
    auto v = [](const std::optional<std::string>& text) { return text.value_or(std::string()); };
    const PurchaseProduct& p = e.product;
    // The std::string is needed because two literals cannot be joined with +; from there each +
    // has a string on its left.
    return "product : " + std::string("    definition : ") + "        id : " + v(p.definition.id) +
           "    metadata : " + "        isoCurrencyCode : " + v(p.metadata.isoCurrencyCode) +
           "        localizedPrice : " + v(p.metadata.localizedPrice) +
           "    transactionID : " + v(p.transactionID) + "    receipt : " + v(p.receipt);
}

}  // namespace Analytics
