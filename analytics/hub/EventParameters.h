#pragma once
// The parameters of one analytics event: named parameters and positional values, which each
// sender names ("v1", "v2", ...) on its own copy. A parameters object is a handle: copies
// share the map and the array (as an object made from a Data does); Clone copies them.
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "analytics/hub/AnalyticsValue.h"
#include "analytics/hub/SlotList.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/util/JsonValidator.h"

namespace Analytics {

class IAnalyticsSender;

// Text keys to values; insertion order, a removed entry's place taken by the next one added.
using ParamDict = SlotMap<AnalyticsValue>;
using ParamArray = std::vector<AnalyticsValue>;
// Text to text, in the same order.
using StringDict = SlotMap<std::string>;

class EventParameters {
  public:
    struct Data {
        std::shared_ptr<ParamDict> dict;
        std::shared_ptr<ParamArray> array;
        Data();
        // An absent array becomes an empty one.
        Data(std::shared_ptr<ParamDict> dict, std::shared_ptr<ParamArray> array);
    };

    EventParameters();
    explicit EventParameters(Data data);

    const Data& data() const { return data_; }
    std::shared_ptr<ParamDict> dict() const { return data_.dict; }
    std::shared_ptr<ParamArray> array() const { return data_.array; }
    void set_dict(std::shared_ptr<ParamDict> dict) { data_.dict = std::move(dict); }
    void set_array(std::shared_ptr<ParamArray> array) { data_.array = std::move(array); }

    // This object (for chaining), or null when the key is present already (logged; the
    // present value stays).
    EventParameters* Add(const std::string& key, AnalyticsValue value);
    EventParameters* Remove(const std::string& key);
    // Each entry in order as Add; the first present key ends the call (logged, null) and the
    // entries before it stay added.
    EventParameters* AddDict(const ParamDict& map);
    EventParameters* AddDict(const StringDict& map);
    // Keeps the caller's array itself.
    EventParameters* SetValues(std::shared_ptr<ParamArray> values);
    EventParameters* SetValues(ParamArray values);
    // The value's own text, or "" when the key or its value is absent.
    std::string GetString(const std::string& key) const;
    ParamDict GetDict() const;
    // A new map and array with the same entries.
    EventParameters Clone() const;

    // "v1", "v2", ... to each value's invariant text, in order.
    static EventParameters CreateDictFromValues(const ParamArray* values);
    static EventParameters CreateDictFromValues(const ParamArray& values) {
        return CreateDictFromValues(&values);
    }
    // Text map entries in order (an absent value never arises here: texts are texts).
    static EventParameters CreateFromStringDict(const StringDict* map);
    // The named parameters as text in the current culture; positional values left out.
    StringDict ToStringDictionary() const;
    // Entries whose key is present already are skipped with a warning (the event's own
    // value wins).
    void AddUserProperties(const StringDict& userPropertyDict);

    // {"dict":{...},"array":[...]}; "" after a failure (logged).
    std::string ToJson() const;
    nlohmann::ordered_json ToJsonValue() const;
    // A flat JSON object as named parameters and no positional values; nothing after a
    // failure (logged as an error).
    static std::optional<EventParameters> FromJson(const std::string& json);
    // The stored Data form back (backup entries): null members stay absent.
    static std::optional<Data> DataFromJson(const nlohmann::ordered_json& json);

    // The named parameters as one JSON object read back as a record; nothing after a
    // failure (logged).
    template <typename T>
    std::optional<T> DeserializeFromDict() const {
        try {
            const std::string text = DictJson().dump();
            if (!TivraPlatform::JsonValidator::Validate(text))
                throw std::runtime_error("JSON validation failed " + text);
            return nlohmann::ordered_json::parse(text).get<T>();
        } catch (const std::exception& e) {
            TivraModule::TivraLogger::Log(std::string("EventParameters DeserializeFromDict Failed ") +
                                          e.what());
        } catch (...) {
            TivraModule::TivraLogger::Log("EventParameters DeserializeFromDict Failed");
        }
        return std::nullopt;
    }

    // Reduces the map's keys to letters, digits and "_" in place (positions kept); a reduced
    // key that is present already ends the pass with an error and loses that entry's value.
    // Absent values become "".
    void SafeDictToAlphaNumericOrUnderscore();
    // The copy a sender gets: the caller's named parameters plus the sender's names for the
    // positional values, and no positional values. This object itself when it has no array;
    // nothing when a name collides (logged).
    std::optional<EventParameters> Build(IAnalyticsSender& sender, bool logValues = true) const;

  private:
    nlohmann::ordered_json DictJson() const;
    Data data_;
};

}  // namespace Analytics
