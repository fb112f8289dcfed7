/*
 * Turns the JSON catalogue into inventory and shop records and answers price, action and sale
 * questions about them. A catalogue request goes through one replaceable loader slot; the packaged
 * loader fetches the text asset, hands it to the JSON reader and keeps the result by name. The
 * reader checks entries one at a time with small helpers that return false on a misfit, so a bad
 * entry costs only itself and not the catalogue. Shop item methods work from the parsed fields,
 * the current wallet and a store price kept in the preferences, while an inventory item built from
 * an id looks its record up again through CofferoInstance.
 */
#include "store/CofferoScriptable.h"

#include <fmt/format.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/Console.h"
#include "engine/core/Resources.h"
#include "engine/core/TestResets.h"
#include "engine/core/TextAsset.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "store/CofferoInstance.h"
#include "store/Wallet.h"

namespace Store {

using TivraModule::GuardRun;
using TivraModule::GuardStyle;

namespace {
// Holds the single loader slot. Being function-local, it is constructed on first use, so a
// SetLoader call during static initialisation elsewhere still finds it ready, and that same first
// use registers the test reset.
CofferoScriptable::Loader& Current() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Store::CofferoScriptable", &CofferoScriptable::ResetForTests);
    static CofferoScriptable::Loader loader;
    return loader;
}

void Skip(const std::string& what) {
    TivraModule::TivraLogger::LogError("CofferoScriptable: " + what + " left out");
}

// Keeps empty parts, so the result has one part more than there are separators: "a@b" gives two
// parts, "a@" gives "a" and an empty text, and an empty text gives one empty part. The action
// getters rely on this when they test for exactly two parts.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == separator)
            parts.emplace_back();
        else
            parts.back().push_back(c);
    }
    return parts;
}

// An empty text counts as blank. The loop variable is unsigned because std::isspace is undefined
// for negative char values, which UTF-8 bytes can be.
bool IsBlank(const std::string& text) {
    for (unsigned char c : text)
        if (!std::isspace(c)) return false;
    return true;
}

// Digits with at most one "." among them: a dollar amount without its sign.
bool IsDecimalText(const std::string& text) {
    // At least one digit is required, so "4.99", "5." and ".5" pass, while ".", an empty text,
    // "-1" and "1.2.3" do not.
    bool digit = false;
    bool dot = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.' && !dot) {
            dot = true;
        } else {
            return false;
        }
    }
    return digit;
}

// Accepts whole numbers within the 32-bit range and leaves `out` untouched otherwise; 3.0 is
// refused because JSON holds it as a float. The parser stores non-negative integers as unsigned
// and negative ones as signed, so each kind is range-checked in its own type before it is
// narrowed.
bool ReadInt32(const nlohmann::json& j, std::int32_t& out) {
    if (!j.is_number_integer()) return false;
    if (j.is_number_unsigned()) {
        const auto n = j.get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return false;
        out = static_cast<std::int32_t>(n);
        return true;
    }
    const auto n = j.get<std::int64_t>();
    if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
        return false;
    out = static_cast<std::int32_t>(n);
    return true;
}

// An optional member of the given kind; false when present with another kind.
template <typename T, typename Test>
bool Optional(const nlohmann::json& j, const char* member, T& out, Test test) {
    auto it = j.find(member);
    // A missing member is fine and leaves the field's default in place; an explicit null is
    // present with another kind, so it fails the test.
    if (it == j.end()) return true;
    if (!test(*it)) return false;
    out = it->get<T>();
    return true;
}

bool IsString(const nlohmann::json& j) {
    return j.is_string();
}
bool IsBool(const nlohmann::json& j) {
    return j.is_boolean();
}

// Accepts either a name or its number, so "Action2Item" and 1 give the same type. The position in
// `names` becomes the enum value, so the list has to stay in the order of the enum's numbers. An
// absent member keeps the default; an unknown name or a number outside the list rejects the entry.
template <typename E>
bool ReadEnum(const nlohmann::json& j, const char* member, const std::vector<const char*>& names, E& out) {
    auto it = j.find(member);
    if (it == j.end()) return true;
    if (it->is_string()) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (it->get<std::string>() == names[i]) {
                out = static_cast<E>(i);
                return true;
            }
        }
        return false;
    }
    std::int32_t n = 0;
    if (!ReadInt32(*it, n) || n < 0 || static_cast<std::size_t>(n) >= names.size()) return false;
    out = static_cast<E>(n);
    return true;
}

// Both members are required here, unlike an inventory item's count, which may be absent. A
// negative count passes, since it stands for an infinite grant.
bool ReadReward(const nlohmann::json& r, ShopItem::Package& out) {
    if (!r.is_object()) return false;
    auto id = r.find("itemId");
    auto count = r.find("count");
    if (id == r.end() || !id->is_string() || id->get<std::string>().empty()) return false;
    if (count == r.end() || !ReadInt32(*count, out.count)) return false;
    out.itemId = id->get<std::string>();
    return true;
}

// Brings both accepted forms to text. A string is kept exactly as written, so "4.90" keeps its
// zero, while the number 4.90 is printed as "4.9". Without a price member the text stays empty,
// and a negative number is refused just as a signed string is.
bool ReadPrice(const nlohmann::json& j, std::string& out) {
    auto price = j.find("price");
    if (price == j.end()) return true;
    if (price->is_string()) {
        if (!IsDecimalText(price->get<std::string>())) return false;
        out = price->get<std::string>();
        return true;
    }
    if (!price->is_number() || !std::isfinite(price->get<double>()) || price->get<double>() < 0) return false;
    out = price->dump();
    return true;
}

// Fills `out` as it goes, so after a false return it may be half filled and the caller has to drop
// it. The id must be non-empty, but productId only has to be a string.
bool ReadShopItem(const nlohmann::json& j, ShopItem& out) {
    if (!j.is_object()) return false;
    auto id = j.find("id");
    auto product = j.find("productId");
    if (id == j.end() || !id->is_string() || id->get<std::string>().empty()) return false;
    if (product == j.end() || !product->is_string()) return false;
    out.id = id->get<std::string>();
    out.productId = product->get<std::string>();
    if (!ReadEnum(j, "type", {"Cash2Item", "Action2Item"}, out.type)) return false;
    if (!ReadEnum(j, "productType", {"Consumable", "NonConsumable", "Subscription"}, out.productType))
        return false;
    if (!Optional(j, "icon", out.icon, IsString) || !Optional(j, "name", out.name, IsString) ||
        !Optional(j, "description", out.description, IsString) ||
        !Optional(j, "parentId", out.parentId, IsString) || !Optional(j, "enabled", out.enabled, IsBool))
        return false;
    if (!ReadPrice(j, out.price)) return false;
    if (auto rewards = j.find("rewards"); rewards != j.end()) {
        if (!rewards->is_array()) return false;
        for (const auto& r : *rewards) {
            ShopItem::Package package;
            // One unreadable reward rejects the whole shop item, so an item is never offered with
            // part of its grant missing.
            if (!ReadReward(r, package)) return false;
            out.rewards.push_back(std::move(package));
        }
    }
    return true;
}

bool ReadInventoryItem(const nlohmann::json& j, InventoryItem& out) {
    if (!j.is_object()) return false;
    auto id = j.find("id");
    if (id == j.end() || !id->is_string() || id->get<std::string>().empty()) return false;
    out.id = id->get<std::string>();
    if (!Optional(j, "name", out.name, IsString) || !Optional(j, "consumable", out.consumable, IsBool) ||
        !Optional(j, "hidden", out.hidden, IsBool))
        return false;
    if (auto count = j.find("count"); count != j.end() && !ReadInt32(*count, out.count)) return false;
    if (auto price = j.find("unitPrice"); price != j.end()) {
        if (!price->is_number() || !std::isfinite(price->get<double>())) return false;
        out.unitPrice = price->get<float>();
    }
    return true;
}
}  // namespace

// The initialiser sets hidden to false before the lookup, so an item whose id is not found ends
// with hidden false, not the true of a default-constructed item.
InventoryItem::InventoryItem(const std::string& itemId) : id(itemId), hidden(false) {
    std::optional<InventoryItem> record = CofferoInstance::Instance().GetInventoryItemByID(itemId);
    if (!record) {
        TivraModule::Assertion::Check(false, "Inventory Item Not Found : " + itemId);
        return;
    }
    name = record->name;
    consumable = record->consumable;
    hidden = record->hidden;
    // Folds the negative forms of infinite into one value: a catalogue count of -1 becomes
    // 2147483647, while 0 and finite counts are copied as they are.
    count = record->count < 0 ? InfiniteCount : record->count;
    unitPrice = record->unitPrice;
}

// Asks the wallet on each call, so the answer follows the balance at that moment and is not kept
// in the package.
std::optional<InventoryItem> ShopItem::Package::GetItem() const {
    return GuardRun(GuardStyle::ProfiledPlatform, "GetItem", [&] { return Wallet::Get(itemId); });
}

bool ShopItem::IsCashPrice() const {
    return GuardRun(GuardStyle::ProfiledPlatform, "IsCashPrice", [&] { return type == ItemType::Cash2Item; });
}

bool ShopItem::IsActionPrice() const {
    return GuardRun(GuardStyle::ProfiledPlatform, "IsActionPrice",
                    [&] { return type == ItemType::Action2Item; });
}

// Tests the same condition as IsCashPrice: an item counts as tangible exactly when its type is
// Cash2Item.
bool ShopItem::IsTangibleItem() const {
    return GuardRun(GuardStyle::ProfiledPlatform, "IsTangibleItem",
                    [&] { return type == ItemType::Cash2Item; });
}

PriceType ShopItem::GetPriceType() const {
    return GuardRun(GuardStyle::ProfiledPlatform, "GetPriceType",
                    [&] { return IsCashPrice() ? PriceType::Cash : PriceType::Action; });
}

std::string ShopItem::GetPrice() const {
    return GuardRun(GuardStyle::ProfiledPlatform, "GetPrice", [&] { return price; });
}

std::string ShopItem::GetPriceID() const {
    return GuardRun(GuardStyle::ProfiledPlatform, "GetPriceID", [&] { return productId; });
}

std::string ShopItem::GetProductID() const {
    return GuardRun(GuardStyle::ProfiledPlatform, "GetProductID", [&] { return productId; });
}

std::string ShopItem::GetParentID() const {
    return GuardRun(GuardStyle::ProfiledPlatform, "GetParentID", [&] { return parentId; });
}

// Tries the price held in this object, then the saved preference, then the catalogue price, so
// "4.99" with no store price shows as "$ 4.99". A saved price is copied into the object, which
// spares later calls the preference lookup. That copy belongs to this object alone: another
// ShopItem with the same id that has already cached a price keeps its own text after
// SetServerPrice is called here.
std::string ShopItem::GetPriceString() const {
    return GuardRun(GuardStyle::ProfiledPlatform, "GetPriceString", [&] {
        if (!IsBlank(serverPrice_)) return serverPrice_;
        const std::string key = ServerPriceKey();
        if (!engine::PlayerPrefs::HasKey(key)) return "$ " + price;
        serverPrice_ = engine::PlayerPrefs::GetString(key);
        return serverPrice_;
    });
}

std::int32_t ShopItem::SetServerPrice(const std::string& sPrice) {
    return GuardRun(GuardStyle::ProfiledPlatform, "SetServerPrice", TivraModule::TivraConstants::Fail, [&] {
        // Sets the object's own copy as well as the preference. The preference is what carries the
        // price to other copies of the same shop item, because they share the key built from the
        // id.
        serverPrice_ = sPrice;
        // Flushed once by the store context after all prices are set.
        engine::PlayerPrefs::SetString(ServerPriceKey(), sPrice);
        return TivraModule::TivraConstants::Success;
    });
}

void ShopItem::MalformedActionText() const {
    engine::Console::LogError("Action ShopItem \"" + id +
                              "\" PriceID is mal formrmed \n Valid Format : "
                              "[ButtonName]@[TargetObjectName].[MessageToSend]");
}

std::string ShopItem::GetBuyButtonName() const {
    return GuardRun(GuardStyle::ProfiledPlatform, "GetBuyButtonName", [&]() -> std::string {
        if (!IsActionPrice()) return "buy";
        std::vector<std::string> parts = Split(productId, '@');
        if (parts.size() == 2) return parts[0];
        MalformedActionText();
        return {};
    });
}

std::string ShopItem::GetActionTarget() const {
    return GuardRun(GuardStyle::ProfiledPlatform, "GetActionTarget", [&]() -> std::string {
        if (!IsActionPrice()) return "buy";
        std::vector<std::string> parts = Split(productId, '@');
        if (parts.size() == 2) {
            // The part after "@" must itself hold exactly one ".", so "BuyButton@Shop" is reported
            // as malformed here although GetBuyButtonName accepts it.
            std::vector<std::string> target = Split(parts[1], '.');
            if (target.size() == 2) return target[0];
        }
        MalformedActionText();
        return {};
    });
}

std::string ShopItem::GetActionMethod() const {
    return GuardRun(GuardStyle::ProfiledPlatform, "GetActionMethod", [&]() -> std::string {
        if (!IsActionPrice()) return "buy";
        std::vector<std::string> parts = Split(productId, '.');
        if (parts.size() == 2) return parts[1];
        MalformedActionText();
        return {};
    });
}

// Looks at the first reward alone; later rewards have no say, so their order in the catalogue
// matters.
bool ShopItem::IsInfinite() const {
    if (rewards.empty()) {
        engine::Console::LogError("ShopItem \"" + id + "\" rewards is not set");
        return false;
    }
    return rewards.front().IsInfinite();
}

bool ShopItem::IsSellable() const {
    if (!enabled) return false;
    // A shop item without rewards grants nothing, so it is not offered.
    if (rewards.empty()) return false;
    // With no wallet entry the item can be sold. An infinite balance is tested before consumable,
    // so even a consumable is not offered once its balance is infinite. After that a consumable is
    // sellable at any finite balance, and a non-consumable only at 0: owning 1 stops the sale.
    std::optional<InventoryItem> entry = Wallet::Get(rewards.front().itemId);
    if (!entry) return true;
    if (entry->IsInfinite()) return false;
    return entry->consumable || entry->count == 0;
}

std::shared_ptr<const CofferoScriptable> CofferoScriptable::Load(const std::string& name) {
    // Calls a copy of the loader, so a loader that replaces the slot through SetLoader while it
    // runs does not destroy itself.
    Loader loader = Current();
    return loader ? loader(name) : nullptr;
}

void CofferoScriptable::SetLoader(Loader loader) {
    Current() = std::move(loader);
}

bool CofferoScriptable::HasLoader() {
    return static_cast<bool>(Current());
}

std::shared_ptr<const CofferoScriptable> CofferoScriptable::FromJson(const std::string& text,
                                                                     const std::string& file) {
    // Parsing is asked not to throw; broken text comes back as a discarded value and takes the
    // same null return as valid JSON that is not an object.
    nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        if (file.empty())
            TivraModule::TivraLogger::LogError("CofferoScriptable: the catalogue is not a JSON object");
        else
            TivraModule::TivraLogger::LogDataFailure("CofferoScriptable: the catalogue '" + file +
                                                     "' is not a JSON object");
        return nullptr;
    }
    auto catalogue = std::make_shared<CofferoScriptable>();
    // A section that is missing or not an array is passed over without a log line and leaves its
    // list empty. The index logged for a rejected entry is its zero-based position in the JSON,
    // which can differ from its place in the resulting vector once an earlier entry was left out.
    if (auto items = root.find("inventoryItems"); items != root.end() && items->is_array()) {
        for (std::size_t i = 0; i < items->size(); ++i) {
            InventoryItem item;
            if (ReadInventoryItem((*items)[i], item))
                catalogue->inventoryItems.push_back(std::move(item));
            else
                Skip(fmt::format("inventory item {}", i));
        }
    }
    if (auto items = root.find("shopItems"); items != root.end() && items->is_array()) {
        for (std::size_t i = 0; i < items->size(); ++i) {
            ShopItem item;
            if (ReadShopItem((*items)[i], item))
                catalogue->shopItems.push_back(std::move(item));
            else
                Skip(fmt::format("shop item {}", i));
        }
    }
    return catalogue;
}

CofferoScriptable::Loader CofferoScriptable::PackagedLoader() {
    // The map sits behind a shared pointer because Load runs a copy of the loader: every copy must
    // reach the same map, or what one call caches would vanish with its copy. Each call of
    // PackagedLoader starts a separate cache.
    auto cache = std::make_shared<std::map<std::string, std::shared_ptr<const CofferoScriptable>>>();
    return [cache](const std::string& name) -> std::shared_ptr<const CofferoScriptable> {
        auto it = cache->find(name);
        // A stored null counts as a hit too, so a missing or unreadable catalogue is logged once
        // per loader and not tried again.
        if (it != cache->end()) return it->second;
        std::shared_ptr<const CofferoScriptable> catalogue;
        if (auto asset = engine::Resources::Load<engine::TextAsset>(name)) {
            // The asset name stands in when the asset has no file path, so a failure line can
            // still say which catalogue it concerns.
            catalogue = FromJson(asset->text(), asset->file().empty() ? name : asset->file().string());
        } else {
            TivraModule::TivraLogger::LogDataFailure("CofferoScriptable: no packaged catalogue \"" + name +
                                                     "\"");
        }
        (*cache)[name] = catalogue;
        return catalogue;
    };
}

}  // namespace Store
