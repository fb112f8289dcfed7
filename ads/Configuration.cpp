/*
 * Turns the ad configuration text of a store into a Configuration and fills its list of
 * interstitial zones. GetConfig loads the resource, LoadFromJson reads orders, mediation and
 * banner size, and UpdateZoneList takes the zones from PlayerPrefs or a resource and then tells
 * the zone updaters. In LoadFromJson a StructureError keeps what was read so far, while a
 * LoadFailure ends with null; zone lists are taken whole or not at all. Loading also writes
 * AdManager::AdconfigRewardDailyLimit and the zone text in PlayerPrefs, which outlive the returned
 * object.
 */
#include "ads/Configuration.h"

#include <fmt/format.h>

#include <cctype>
#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <variant>

#include "ads/AdManager.h"
#include "ads/RuntimeAdConfig.h"
#include "engine/core/Resources.h"
#include "engine/core/TextAsset.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/core/PlatformContext.h"
#include "platform/native/NativeInterface.h"
#include "platform/profile/Profile.h"
#include "platform/util/JsonValidator.h"

namespace Ads {

using Json = nlohmann::ordered_json;
using TivraModule::Assertion;
using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;
using TivraPlatform::JsonValidator;

namespace {

constexpr GuardStyle kStyle = GuardStyle::Game;

// A key or an index on the way from the root to a value.
using PathStep = std::variant<std::string, std::size_t>;
using Path = std::vector<PathStep>;

// A value of the wrong shape: where it is, so the warning can say the line and column.
struct StructureError : std::runtime_error {
    StructureError(const std::string& message, Path where)
        : std::runtime_error(message), path(std::move(where)) {}
    // Kept as steps because the parsed tree has no text offsets; Locator walks the same steps
    // through the raw text when the warning is written.
    Path path;
};

// Anything else that ends a load with no result (a missing or null required key, an
// unknown name).
struct LoadFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Gives compact text on one line with non-ASCII characters kept. A string value comes out with its
// quotes, so callers that want the bare text use get instead.
std::string Dump(const Json& value) {
    // Outside text may hold broken UTF-8; it is replaced, never thrown over.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The steps "order", 1, "placementID" read "order[1].placementID", and 0, "Name" reads "[0].Name";
// the dot is left out only before a key that comes first.
std::string PathText(const Path& path) {
    std::string out;
    for (const PathStep& step : path) {
        if (const auto* key = std::get_if<std::string>(&step))
            out += (out.empty() ? "" : ".") + *key;
        else
            out += "[" + std::to_string(std::get<std::size_t>(step)) + "]";
    }
    return out;
}

const char* KindOf(const Json& value) {
    if (value.is_object()) return "object";
    if (value.is_array()) return "array";
    if (value.is_string()) return "string";
    if (value.is_null()) return "null";
    if (value.is_boolean()) return "boolean";
    return "number";
}

// An object as the name of the first zone gives "Unexpected object where a text was expected. Path
// '[0].Name'". The path travels along so that the catch can find the place in the text.
[[noreturn]] void Misfit(const Json& value, const char* expected, const Path& path) {
    throw StructureError(fmt::format("Unexpected {} where {} was expected. Path '{}'", KindOf(value),
                                     expected, PathText(path)),
                         path);
}

// --- where a value begins in the text (1-based line and column) ---

class Locator {
  public:
    // Holds a reference only, so the text must outlive the Locator. The scan does little checking
    // of its own: it runs on text that Json::parse has already accepted.
    explicit Locator(const std::string& text) : text_(text) {}

    // The offset of the value the path leads to; the last one reached when the path breaks.
    std::size_t Find(const Path& path) {
        // Starting over from 0 lets one Locator serve several lookups.
        pos_ = 0;
        SkipSpace();
        for (const PathStep& step : path) {
            if (pos_ >= text_.size()) break;
            std::size_t found = std::string::npos;
            if (const auto* key = std::get_if<std::string>(&step)) {
                // A key step needs an object and an index step an array; otherwise the walk stops
                // at the value reached so far, which still gives the warning a place.
                if (text_[pos_] != '{') break;
                found = FindMember(*key);
            } else {
                if (text_[pos_] != '[') break;
                found = FindElement(std::get<std::size_t>(step));
            }
            if (found == std::string::npos) break;
            pos_ = found;
        }
        return pos_;
    }

    std::pair<std::size_t, std::size_t> LineAndColumn(std::size_t offset) const {
        std::size_t line = 1, column = 1;
        for (std::size_t i = 0; i < offset && i < text_.size(); ++i) {
            if (text_[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        return {line, column};
    }

  private:
    void SkipSpace() {
        while (pos_ < text_.size() &&
               (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
            ++pos_;
    }
    // Expects pos_ on the opening quote. A backslash skips two bytes, so an escaped quote does not
    // end the string. On a cut-off string pos_ can pass the end of the text, which is why callers
    // compare with >= and not ==.
    void SkipString() {
        ++pos_;  // opening quote
        while (pos_ < text_.size() && text_[pos_] != '"') pos_ += text_[pos_] == '\\' ? 2 : 1;
        ++pos_;
    }
    void SkipValue() {
        if (pos_ >= text_.size()) return;
        char c = text_[pos_];
        if (c == '"') return SkipString();
        if (c == '{' || c == '[') {
            // Depth counts both kinds of bracket together, which is enough for well-formed text:
            // in {"a":[1,2]} it goes 1, 2, 1, 0 and the scan stops just behind the last brace.
            // Strings are skipped whole, so brackets inside them do not count.
            int depth = 0;
            while (pos_ < text_.size()) {
                char d = text_[pos_];
                if (d == '"') {
                    SkipString();
                    continue;
                }
                if (d == '{' || d == '[') ++depth;
                if (d == '}' || d == ']') {
                    if (--depth == 0) {
                        ++pos_;
                        return;
                    }
                }
                ++pos_;
            }
            return;
        }
        // A number, true, false or null has no closing mark and runs up to the next separator,
        // bracket or space.
        while (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != '}' && text_[pos_] != ']' &&
               text_[pos_] != ' ' && text_[pos_] != '\n' && text_[pos_] != '\r' && text_[pos_] != '\t')
            ++pos_;
    }
    // The last member of that name (the one a parse keeps).
    std::size_t FindMember(const std::string& key) {
        std::size_t found = std::string::npos;
        // Steps over the opening brace; from here each round reads one name, colon, value and
        // comma, and anything else ends the search.
        ++pos_;
        for (;;) {
            SkipSpace();
            if (pos_ >= text_.size() || text_[pos_] != '"') break;
            std::size_t start = pos_;
            SkipString();
            std::string name;
            try {
                // The name is decoded by the parser, so a key written with escapes still equals
                // the plain key in the path.
                name = Json::parse(text_.substr(start, pos_ - start)).get<std::string>();
            } catch (const std::exception&) {
                break;
            }
            SkipSpace();
            if (pos_ >= text_.size() || text_[pos_] != ':') break;
            ++pos_;
            SkipSpace();
            // No early exit on a match: a later member of the same name must replace this
            // position.
            if (name == key) found = pos_;
            SkipValue();
            SkipSpace();
            if (pos_ >= text_.size() || text_[pos_] != ',') break;
            ++pos_;
        }
        return found;
    }
    // Expects pos_ on the opening bracket. For index 1 in "[10, 20]" it skips 10, the comma and
    // the space and returns offset 5; an index past the end returns npos.
    std::size_t FindElement(std::size_t index) {
        ++pos_;
        for (std::size_t i = 0;; ++i) {
            SkipSpace();
            if (pos_ >= text_.size() || text_[pos_] == ']') return std::string::npos;
            if (i == index) return pos_;
            SkipValue();
            SkipSpace();
            if (pos_ >= text_.size() || text_[pos_] != ',') return std::string::npos;
            ++pos_;
        }
    }

    const std::string& text_;
    std::size_t pos_ = 0;
};

// The text must be the one the failing value was parsed from, or line and column point to the
// wrong place.
std::string StructureWarning(const char* prefix, const StructureError& error, const std::string& text) {
    Locator locator(text);
    auto [line, column] = locator.LineAndColumn(locator.Find(error.path));
    return fmt::format("{}{} on Line:{}  Col:{}", prefix, error.what(), line, column);
}

// --- values ---

// A text key takes the value's text (123 reads "123"); null fails the load.
std::string TextOf(const Json& value, const std::string& key, const Path& path) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) throw LoadFailure("Required property '" + key + "' expects a non-null value");
    if (value.is_object() || value.is_array()) Misfit(value, "a text", path);
    return Dump(value);
}

// A missing or null key is a LoadFailure and costs the whole load, while an object or array is a
// StructureError and costs only what follows. The path is taken by value because the key is added
// for that message.
std::string RequiredText(const Json& entry, const std::string& key, Path path) {
    auto it = entry.find(key);
    if (it == entry.end()) throw LoadFailure("Required property '" + key + "' not found in JSON");
    path.emplace_back(key);
    return TextOf(*it, key, path);
}

// Accepts whole numbers and texts made of one whole number, within 32 bits; anything else, such as
// 3.0, true or null, gives nullopt instead of a rounded or cut value.
std::optional<std::int32_t> IntegerOf(const Json& value) {
    if (value.is_number_integer()) {
        // Unsigned values are tested first in their own type. Read as a signed 64-bit number,
        // 18446744073709551615 would turn into -1 and pass the range check below.
        if (value.is_number_unsigned()) {
            auto u = value.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) return std::nullopt;
            return static_cast<std::int32_t>(u);
        }
        auto v = value.get<std::int64_t>();
        if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
        return static_cast<std::int32_t>(v);
    }
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        std::int32_t number = 0;
        const char* end = text.data() + text.size();
        auto [ptr, ec] = std::from_chars(text.data(), end, number);
        // The whole text must be used up: "30" and "-5" pass, while "30s", " 30" and "+30" are
        // refused, as is a number beyond 32 bits, which from_chars reports through ec.
        if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
        return number;
    }
    return std::nullopt;
}

// A good value goes straight into the static AdManager setting, negatives included. A bad one is
// only logged and the setting keeps the value it had, so it never fails the load.
void ReadDailyVideoViewLimit(const Json& value) {
    std::optional<std::int32_t> limit = IntegerOf(value);
    if (limit) {
        AdManager::AdconfigRewardDailyLimit = *limit;
        return;
    }
    TivraLogger::Log("daily video view limit 값이 올바르지 않습니다. 기본값으로 설정합니다.");
    TivraLogger::LogWarning("error message : '" + Dump(value) + "' is not a 32-bit integer");
}

// Numbers and booleans are taken as their text, so ["a", 7] gives "a" and "7". A null, object or
// array inside the list throws with its index in the path, and no ids are returned.
std::vector<std::string> PlacementIds(const Json& value, const Path& path) {
    if (!value.is_array()) Misfit(value, "an array of texts", path);
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const Json& id = value[i];
        Path at = path;
        at.emplace_back(i);
        if (id.is_object() || id.is_array() || id.is_null()) Misfit(id, "a text", at);
        ids.push_back(id.is_string() ? id.get<std::string>() : Dump(id));
    }
    return ids;
}

// All or nothing: the first misfit throws and the zones read before it are lost. A missing key
// leaves the field at the initial value of InterstitialZone.
std::vector<InterstitialZone> ParseZones(const Json& root) {
    if (!root.is_array()) Misfit(root, "an array of zones", {});
    std::vector<InterstitialZone> zones;
    for (std::size_t i = 0; i < root.size(); ++i) {
        const Json& item = root[i];
        // The braces make a path of one index step; parentheses would make a path of i empty
        // steps.
        Path at{i};
        if (!item.is_object()) Misfit(item, "a zone object", at);
        InterstitialZone zone;
        // A null name counts as missing. When and Interval are stricter: there a null is a misfit.
        if (auto it = item.find("Name"); it != item.end() && !it->is_null()) {
            Path p = at;
            p.emplace_back("Name");
            if (it->is_object() || it->is_array()) Misfit(*it, "a text", p);
            zone.Name = it->is_string() ? it->get<std::string>() : Dump(*it);
        }
        if (auto it = item.find("When"); it != item.end()) {
            Path p = at;
            p.emplace_back("When");
            if (it->is_string()) {
                const std::string& name = it->get_ref<const std::string&>();
                if (name == "NONE")
                    zone.When = InterstitialZone::WHEN::NONE;
                else if (name == "IN")
                    zone.When = InterstitialZone::WHEN::IN;
                else if (name == "OUT")
                    zone.When = InterstitialZone::WHEN::OUT;
                else
                    Misfit(*it, "NONE, IN or OUT", p);
            } else {
                // Only a real number is tried here, because texts went to the name branch above;
                // "1" in quotes is therefore a misfit although IntegerOf would read it.
                std::optional<std::int32_t> number = it->is_number_integer() ? IntegerOf(*it) : std::nullopt;
                // The range is checked before the cast, since static_cast would accept a number
                // that no WHEN value stands for.
                if (!number || *number < 0 || *number > 2) Misfit(*it, "0, 1 or 2", p);
                zone.When = static_cast<InterstitialZone::WHEN>(*number);
            }
        }
        if (auto it = item.find("Interval"); it != item.end()) {
            Path p = at;
            p.emplace_back("Interval");
            // Both 30 and "30" are taken, and the sign is not checked.
            std::optional<std::int32_t> seconds = IntegerOf(*it);
            if (!seconds) Misfit(*it, "an integer", p);
            zone.Interval = *seconds;
        }
        zones.push_back(std::move(zone));
    }
    return zones;
}

}  // namespace

// --- Order ---

Order::Order(const std::optional<std::string>& network, const std::optional<std::string>& type,
             const std::optional<std::vector<std::string>>& pids, const std::optional<std::string>& key,
             std::string lowKey)
    : lowMemoryKey(std::move(lowKey)) {
    // Each absent argument is reported by its own check. Where a check returns, the value_or calls
    // below put in empty values, and an absent type leaves adType at its initial value.
    Assertion::Check(network.has_value(), "Order network is null");
    Assertion::Check(type.has_value(), "Order type is null");
    Assertion::Check(pids.has_value(), "Order pids is null");
    Assertion::Check(key.has_value(), "Order key is null");
    adNetwork = network.value_or("");
    if (type) {
        std::optional<AdType> kind = AdTypeFromName(*type);
        // An unknown type name throws even though an absent one does not; LoadFromJson turns this
        // into a LoadFailure.
        if (!kind) throw std::invalid_argument("Requested value '" + *type + "' was not found.");
        adType = *kind;
    }
    placementID = pids.value_or(std::vector<std::string>());
    primaryKey = key.value_or("");
}

// --- zones ---

const char* ToString(InterstitialZone::WHEN when) {
    switch (when) {
        case InterstitialZone::WHEN::NONE:
            return "NONE";
        case InterstitialZone::WHEN::IN:
            return "IN";
        case InterstitialZone::WHEN::OUT:
            return "OUT";
    }
    // Reached only by a value outside the three names, as a cast can produce; the switch has no
    // default.
    return "UNKNOWN";
}

std::string InterstitialZone::ToString() const {
    return "Zone (" + Name + ") When (" + Ads::ToString(When) + ") Interval (" + std::to_string(Interval) +
           ")";
}

// Traverse hands over the entries one by one; null entries are passed over.
std::int32_t ZoneUpdaterList::UpdateZones() {
    return Traverse([](IZoneUpdater* updater) {
        if (updater != nullptr) updater->UpdateZone();
    });
}

// --- remote promotion ---

std::string RemotePromotion::ToString() const {
    // Writes the two keys that FromJson reads, so the text can be read back into an equal record.
    Json json;
    json["interstitialTriggerLevel"] = interstitialTriggerLevel;
    json["rewardDailyLimit"] = rewardDailyLimit;
    return Dump(json);
}

// Gives nullopt for the whole record when one value is bad, and never a half-filled one. An absent
// key is no error and keeps the default of the record.
std::optional<RemotePromotion> RemotePromotion::FromJson(const std::string& json) {
    return GuardRun(
        kStyle, "RemotePromotion.FromJson", std::optional<RemotePromotion>(),
        [&]() -> std::optional<RemotePromotion> {
            if (!JsonValidator::Validate(json)) return std::nullopt;
            // With exceptions turned off, a syntax error comes back as a discarded value, which
            // the next line tests.
            Json root = Json::parse(json, nullptr, false);
            if (root.is_discarded() || !root.is_object()) return std::nullopt;
            RemotePromotion record;
            // Pairs each key with a pointer to its field, so both go through the same checks and
            // write directly into record.
            for (auto [key, slot] : {std::pair{"interstitialTriggerLevel", &record.interstitialTriggerLevel},
                                     std::pair{"rewardDailyLimit", &record.rewardDailyLimit}}) {
                auto it = root.find(key);
                if (it == root.end()) continue;
                // Stricter than IntegerOf alone: 10 is taken, "10" in quotes is refused.
                std::optional<std::int32_t> value = it->is_number_integer() ? IntegerOf(*it) : std::nullopt;
                if (!value) return std::nullopt;
                *slot = *value;
            }
            return record;
        });
}

// --- configuration ---

std::string Configuration::ResourceName(TivraPlatform::StoreType store) {
    return "adconfig." + TivraPlatform::StoreTypeExtensions::ToLabel(store);
}

std::shared_ptr<Configuration> Configuration::GetConfig() {
    return GuardRun(kStyle, "GetConfig", std::shared_ptr<Configuration>(),
                    [] { return GetConfig(TivraPlatform::PlatformContext::storeType()); });
}

std::shared_ptr<Configuration> Configuration::GetConfig(TivraPlatform::StoreType store) {
    return GuardRun(kStyle, "GetConfig", std::shared_ptr<Configuration>(),
                    [&]() -> std::shared_ptr<Configuration> {
                        const std::string name = ResourceName(store);
                        // Stays empty when the resource is missing. LoadFromJson answers null for
                        // empty text, so a missing and an unreadable configuration end in the same
                        // check below.
                        std::string text;
                        if (auto asset = engine::Resources::Load<engine::TextAsset>(name))
                            text = asset->text();
                        else
                            TivraLogger::LogWarning("adconfig not found - " + name);
                        std::shared_ptr<Configuration> config = LoadFromJson(text);
                        if (!config) {
                            Assertion::Check(false, "Configurtaion is null");
                            return nullptr;
                        }
                        // Zones come from their own source and not from this text. If that step
                        // finds none, the configuration is still returned, with zoneList unset.
                        config->UpdateZoneList();
                        return config;
                    });
}

// The nested try blocks give two outcomes. The inner one catches StructureError, logs its place
// and goes on to return config with what was read; the outer one catches every other
// std::exception, parse errors included, and returns null. Orders are read first, so a misfit
// among them leaves mediation, banner size and mediation key unread.
std::shared_ptr<Configuration> Configuration::LoadFromJson(const std::string& json) {
    return GuardRun(
        kStyle, "LoadFromJson", std::shared_ptr<Configuration>(), [&]() -> std::shared_ptr<Configuration> {
            TivraLogger::Log("json: " + json);
            if (json.empty() || !JsonValidator::Validate(json)) return nullptr;
            auto config = std::make_shared<Configuration>();
            try {
                Json root = Json::parse(json);
                try {
                    if (!root.is_object()) Misfit(root, "an object", {});
                    auto orderIt = root.find("order");
                    if (orderIt == root.end())
                        throw LoadFailure("Required property 'order' not found in JSON");
                    // An order value refused by the validator ends with null, whereas an object
                    // that passes is a misfit and leaves a configuration without orders.
                    if (!JsonValidator::Validate(Dump(*orderIt))) return nullptr;
                    const Json& orders = *orderIt;
                    if (!orders.is_array()) Misfit(orders, "an array of orders", {"order"});
                    for (std::size_t i = 0; i < orders.size(); ++i) {
                        const Json& entry = orders[i];
                        Path at{std::string("order"), i};
                        if (!entry.is_object()) Misfit(entry, "an order object", at);
                        // Looked at before the other keys, so an entry skipped for its placementID
                        // cannot fail the load through a missing adNetwork, adType or primaryKey.
                        auto pidIt = entry.find("placementID");
                        if (pidIt == entry.end())
                            throw LoadFailure("Required property 'placementID' not found in JSON");
                        if (pidIt->is_null())
                            throw LoadFailure("Required property 'placementID' expects a non-null value");
                        // Neither an array nor an object: the entry is skipped.
                        if (!JsonValidator::Validate(Dump(*pidIt))) continue;
                        Path pidPath = at;
                        pidPath.emplace_back("placementID");
                        std::vector<std::string> pids = PlacementIds(*pidIt, pidPath);
                        std::string network = RequiredText(entry, "adNetwork", at);
                        std::string type = RequiredText(entry, "adType", at);
                        std::string key = RequiredText(entry, "primaryKey", at);
                        std::string lowKey;
                        // Optional: missing or null leaves the key empty, while an object or array
                        // is a misfit like in the required texts.
                        if (auto low = entry.find("lowMemoryKey"); low != entry.end() && !low->is_null()) {
                            Path p = at;
                            p.emplace_back("lowMemoryKey");
                            lowKey = TextOf(*low, "lowMemoryKey", p);
                        }
                        try {
                            // The order is added only after all its keys were read, so a misfit
                            // inside an entry leaves the earlier orders and no partial one.
                            config->order.emplace_back(network, type, pids, key, lowKey);
                        } catch (const std::invalid_argument& bad) {
                            throw LoadFailure(bad.what());
                        }
                        // Takes effect at once, even if a later key fails the load. With several
                        // VIDEO entries, the last readable limit wins.
                        if (type == "VIDEO")
                            if (auto limit = entry.find("dailyVideoViewLimit"); limit != entry.end())
                                ReadDailyVideoViewLimit(*limit);
                    }
                    // The key is only checked for presence; its content is not read here.
                    Assertion::Check(root.contains("networks"),
                                     "AdManager.LoadFromJson adconfig should have 'networks' colume");
                    auto mediation = root.find("mediation");
                    if (mediation == root.end())
                        throw LoadFailure("Required property 'mediation' not found in JSON");
                    // The key must exist, but a null or any other value that is not a text is
                    // accepted and stored as nullopt.
                    config->mediation = mediation->is_string()
                                            ? std::optional<std::string>(mediation->get<std::string>())
                                            : std::nullopt;
                    // May be left out, but a key that is present must hold a known size: null or
                    // an unknown name fails the whole load, unlike mediationKey below, which falls
                    // back to nullopt.
                    if (auto size = root.find("bannerSize"); size != root.end()) {
                        if (!size->is_string())
                            throw LoadFailure("'bannerSize' is not a text: " + Dump(*size));
                        std::optional<AdSize> parsed = AdSizeFromText(size->get<std::string>());
                        if (!parsed)
                            throw LoadFailure("Requested value '" + size->get<std::string>() +
                                              "' was not found.");
                        config->bannerSize = *parsed;
                    }
                    if (auto key = root.find("mediationKey"); key != root.end())
                        config->mediationKey = key->is_string()
                                                   ? std::optional<std::string>(key->get<std::string>())
                                                   : std::nullopt;
                } catch (const StructureError& error) {
                    // What was read before the misfit stays.
                    TivraLogger::LogWarning(StructureWarning(
                        "AdManager.LoadFromJson JsonSerializationException : ", error, json));
                }
            } catch (const std::exception& failure) {
                TivraLogger::LogError(std::string("AdManager.LoadFromJson ") + failure.what());
                return nullptr;
            }
            // Also reached after a misfit, so the order count shows how many entries were kept.
            TivraLogger::Log(fmt::format("Configuration.LoadFromJson Mediation:{0}, Order Count:{1}, ",
                                         config->mediation.value_or(""), config->order.size()));
            return config;
        });
}

// A returned list has at least one zone; empty text, refused or broken JSON, a misfit and an empty
// array all give nullopt. Callers need to test only the optional.
std::optional<std::vector<InterstitialZone>> Configuration::LoadZoneListByJson(const std::string& json) {
    using Result = std::optional<std::vector<InterstitialZone>>;
    return GuardRun(kStyle, "LoadZoneListByJson", Result(), [&]() -> Result {
        if (json.empty()) {
            Assertion::Check(false, "Configuration.LoadZoneList zonelist is null or empty!!");
            return std::nullopt;
        }
        if (!JsonValidator::Validate(json)) return std::nullopt;
        std::vector<InterstitialZone> zones;
        try {
            zones = ParseZones(Json::parse(json));
        } catch (const StructureError& error) {
            TivraLogger::LogWarning(
                StructureWarning("AdManager.LoadFromJson JsonSerializationException : ", error, json));
            // Unlike in LoadFromJson nothing is kept, because ParseZones threw before it returned
            // a list.
            return std::nullopt;
        } catch (const Json::exception& failure) {
            TivraLogger::LogError(std::string("Configuration.LoadZoneList ") + failure.what());
            return std::nullopt;
        }
        if (zones.empty()) {
            Assertion::Check(false, "Configuration.LoadZoneList zone is null or empty!!");
            return std::nullopt;
        }
        return zones;
    });
}

void Configuration::UpdateZoneList() {
    GuardRun(kStyle, "UpdateZoneList", [&] {
        // The saved copy is used while the app version stays the same. After a version change, or
        // with nothing saved, the resource is read, which also renews the saved copy.
        if (engine::PlayerPrefs::HasKey(ZonePrefsKey) && !TivraPlatform::Profile::IsVersionChanged())
            UpdateZoneListByPrefs();
        else
            UpdateZoneListByResource();
        // Runs after either path, even when that path found no zones, so an updater can be called
        // while zoneList is unset.
        ZoneUpdaters().UpdateZones();
    });
}

// Every early return leaves zoneList as it was; it is replaced only by a parsed list with at least
// one zone.
void Configuration::UpdateZoneListByPrefs() {
    GuardRun(kStyle, "UpdateZoneListByPrefs", [&] {
        std::string text = engine::PlayerPrefs::GetString(ZonePrefsKey);
        if (!JsonValidator::Validate(text)) return;
        std::vector<InterstitialZone> zones;
        try {
            zones = ParseZones(Json::parse(text));
        } catch (const StructureError& error) {
            // Logs the path without line and column, since it does not go through
            // StructureWarning.
            TivraLogger::LogWarning(
                std::string("Promotion.UpdateZoneListByPrefs JsonSerializationException : ") + error.what());
            return;
        } catch (const Json::exception& failure) {
            TivraLogger::LogError(std::string("Promotion.UpdateZoneListByPrefs ") + failure.what());
            return;
        }
        // No fallback to the resources: the next version change reads them again.
        if (zones.empty()) {
            Assertion::Check(false, "zone is null or empty!!");
            return;
        }
        zoneList = std::move(zones);
    });
}

// Lists names from the most special to the plain one. Locale "ko_KR" with variant "B" gives the
// base name with "_ko_KR_B", with "_ko_KR" and alone. An empty locale or variant just drops its
// suffix, so a name may appear twice, which costs only a repeated lookup.
std::vector<std::string> Configuration::ZoneResourceCandidates() {
    if (!RuntimeAdConfig::IsInterstitialVariantEnabled()) return {ZoneResourceName};
    std::string locale = TivraPlatform::NativeInterface::GetCurrentLocaleID().value_or("");
    std::string l;
    if (locale.empty())
        TivraLogger::LogWarning("Configuration :: GetVariantSuffix : userLocale is null or empty");
    else
        l = "_" + locale;
    const std::string& variant = RuntimeAdConfig::InterstitialTestVariant();
    std::string v = variant.empty() ? std::string() : "_" + variant;
    const std::string base = ZoneResourceName;
    return {base + l + v, base + l, base};
}

void Configuration::UpdateZoneListByResource() {
    GuardRun(kStyle, "UpdateZoneListByResource", [&] {
        std::shared_ptr<engine::TextAsset> asset;
        for (const std::string& name : ZoneResourceCandidates()) {
            asset = engine::Resources::Load<engine::TextAsset>(name);
            // The first resource that loads decides; if its content turns out to be unusable, the
            // remaining names are not tried.
            if (asset) break;
        }
        if (!asset) {
            Assertion::Check(false, "Configuration :: UpdateZoneListByResource : InterstitialZone is null");
            return;
        }
        std::optional<std::vector<InterstitialZone>> zones = LoadZoneListByJson(asset->text());
        if (!zones) {
            Assertion::Check(false, "Configuration.LoadZoneList zonelist Load done and empty!!");
            return;
        }
        zoneList = std::move(zones);
        // Saves the raw text, which UpdateZoneListByPrefs parses again with the same ParseZones.
        // It comes after the checks, so text that gave no zones does not replace the saved copy.
        engine::PlayerPrefs::SetString(ZonePrefsKey, asset->text());
        engine::PlayerPrefs::Save();
    });
}

// Returns a copy of the first zone with exactly this name and direction. The direction is always
// IN or OUT, so a zone marked NONE is never found.
std::optional<InterstitialZone> Configuration::GetZoneByCondition(const std::string& zone,
                                                                  bool isEnter) const {
    using Result = std::optional<InterstitialZone>;
    return GuardRun(kStyle, "GetZoneByCondition", Result(), [&]() -> Result {
        const InterstitialZone::WHEN when =
            isEnter ? InterstitialZone::WHEN::IN : InterstitialZone::WHEN::OUT;
        TivraLogger::Log(fmt::format("Configuration.GetZoneByCondition {0}, {1}", zone, Ads::ToString(when)));
        if (!zoneList) return std::nullopt;
        for (const InterstitialZone& candidate : *zoneList)
            if (candidate.Name == zone && candidate.When == when) return candidate;
        return std::nullopt;
    });
}

// Follows the same rule as GetZoneByCondition and must change together with it, or the two would
// disagree about a zone.
bool Configuration::IsMatchCondition(const std::string& zoneName, bool isEnter) const {
    return GuardRun(kStyle, "IsMatchCondition", false, [&] {
        if (!zoneList) return false;
        const InterstitialZone::WHEN when =
            isEnter ? InterstitialZone::WHEN::IN : InterstitialZone::WHEN::OUT;
        for (const InterstitialZone& candidate : *zoneList)
            if (candidate.Name == zoneName && candidate.When == when) return true;
        return false;
    });
}

// Gives copies in the order of the configuration. No match is nullopt and not an empty list, so a
// caller must test the result before using it.
std::optional<std::vector<Order>> Configuration::GetOrdersByFilter(
    AdType typeFilter, const std::optional<std::string>& networkFilter) const {
    using Result = std::optional<std::vector<Order>>;
    return GuardRun(kStyle, "GetOrdersByFilter", Result(), [&]() -> Result {
        std::vector<Order> found;
        for (const Order& candidate : order) {
            if (candidate.adType != typeFilter) continue;
            // An absent and an empty network filter both mean any network; otherwise the names
            // must be equal, including case.
            if (networkFilter && !networkFilter->empty() && candidate.adNetwork != *networkFilter) continue;
            found.push_back(candidate);
        }
        if (found.empty()) return std::nullopt;
        return found;
    });
}

// Reports the first problem only, or "success". The missing zone list is tested first, so it hides
// any network mismatch.
std::string Configuration::Validate() const {
    return GuardRun(kStyle, "Validate", [&]() -> std::string {
        if (!zoneList) return "Error: zoneList is null";
        std::string lowered = mediation.value_or("");
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values, which bytes above 127 can be in a plain char.
        for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const Order& candidate : order) {
            // Only the mediation name is lowered: mediation "ABC" matches adNetwork "abc" but not
            // "ABC". Orders of type NONE are exempt. Without a mediation the name is empty, so an
            // order with a network is reported.
            if (candidate.adType == AdType::NONE || candidate.adNetwork == lowered) continue;
            return fmt::format(
                "Error: Order AdType:{0}, Network:{1}, Mediation:{2} order's network must be equal to "
                "mediation!",
                Ads::ToString(candidate.adType), candidate.adNetwork, lowered);
        }
        return "success";
    });
}

bool Configuration::GetVersionChanged() const {
    return GuardRun(kStyle, "GetVersionChanged", false, [] {
        // With nothing saved, "1.0.0" stands in, so a first run of bundle version 1.0.0 counts as
        // unchanged. The saved version is only read here, never updated.
        std::string saved = engine::PlayerPrefs::GetString("CurrentVersion", "1.0.0");
        return saved != TivraPlatform::NativeInterface::GetBundleVersion().value_or("");
    });
}

ZoneUpdaterList& Configuration::ZoneUpdaters() {
    // One list shared by all Configuration objects and never deleted, so registered updaters stay
    // reachable when a configuration is loaded again and up to the end of the process.
    static auto* updaters = new ZoneUpdaterList();
    return *updaters;
}

}  // namespace Ads
