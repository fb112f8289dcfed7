/*
 * Plain value records, where each struct hands its own fields to TIVRA_JSON_FIELDS and the
 * purchase record nests the smaller ones by value. Optional texts keep "absent" apart from
 * "empty", while numbers and flags start at 0 or false and cannot express absence. The ToString
 * helpers only read the records.
 */
#pragma once
// The two revenue requests the hub carries to the senders able to report revenue: one ad
// impression's revenue and one completed purchase. They travel as the named parameters of an
// EventParameters (the records' JSON members) and are read back into these records.
#include <cstdint>
#include <optional>
#include <string>

#include "foundation/storage/JsonMapping.h"

namespace Analytics {

// A new field has to be added to the TIVRA_JSON_FIELDS list as well as declared, since the mapping
// is given only the names listed there.
struct AdEventSchema {
    std::int32_t precisionType = 0;
    std::optional<std::string> adType;
    std::optional<std::string> monetizationNetwork;
    std::int32_t mediationNetwork = 0;
    // Held apart from the texts imp_level_revenue and af_revenue; nothing in this record keeps the
    // three in step.
    double eventRevenue = 0;
    std::optional<std::string> revenueCurrency;
    std::optional<std::string> ad_status;
    std::optional<std::string> ad_unit_network_name;
    std::optional<std::string> ad_unit_name;
    std::optional<std::string> ad_unit_format;
    std::optional<std::string> ad_unit_id;
    std::optional<std::string> ad_unit_precision;
    std::optional<std::string> ad_imp_id;
    std::optional<std::string> creative_id;
    std::optional<std::string> placement;
    std::optional<std::string> mediation;
    std::optional<std::string> network_placement;
    std::optional<std::string> imp_level_revenue;
    std::optional<std::string> af_revenue;
    std::optional<std::string> af_currency;
    TIVRA_JSON_FIELDS(AdEventSchema, precisionType, adType, monetizationNetwork, mediationNetwork,
                      eventRevenue, revenueCurrency, ad_status, ad_unit_network_name, ad_unit_name,
                      ad_unit_format, ad_unit_id, ad_unit_precision, ad_imp_id, creative_id, placement,
                      mediation, network_placement, imp_level_revenue, af_revenue, af_currency)
};

struct ProductDefinition {
    std::optional<std::string> id;
    TIVRA_JSON_FIELDS(ProductDefinition, id)
};

struct ProductMetadata {
    std::optional<std::string> isoCurrencyCode;
    std::optional<std::string> localizedPrice;
    TIVRA_JSON_FIELDS(ProductMetadata, isoCurrencyCode, localizedPrice)
};

// Holds its two parts by value, so both must be defined above it. Here receipt is a text, whereas
// PurchaseEventSchema::receipt is a record.
struct PurchaseProduct {
    ProductDefinition definition;
    ProductMetadata metadata;
    std::optional<std::string> transactionID;
    std::optional<std::string> receipt;
    // A plain stored flag, not derived from receipt: filling one leaves the other as it was.
    bool hasReceipt = false;
    TIVRA_JSON_FIELDS(PurchaseProduct, definition, metadata, transactionID, receipt, hasReceipt)
};

// The member is spelled transactionId, unlike transactionID in PurchaseProduct; member names serve
// as JSON names, so the two spellings are not interchangeable.
struct Receipt {
    std::optional<std::string> transactionId;
    TIVRA_JSON_FIELDS(Receipt, transactionId)
};

struct PurchaseEventSchema {
    PurchaseProduct product;
    Receipt receipt;
    TIVRA_JSON_FIELDS(PurchaseEventSchema, product, receipt)
};

// Debug texts.
struct AdEventSchemaExtensions {
    static std::string ToString(const AdEventSchema& schema);
};
struct PurchaseEventSchemaExtensions {
    static std::string ToString(const PurchaseEventSchema& purchaseEvent);
};

}  // namespace Analytics
