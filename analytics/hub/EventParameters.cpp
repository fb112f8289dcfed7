/*
 * Holds an event's parameters in two forms, a keyed map and a positional array, and prepares them
 * for a sender. Callers fill the map with Add and AddDict or the array with SetValues; Build then
 * has the sender name the array's values and merges them into a copy of the map. Either part may
 * be null, and Clone, ToJsonValue and DataFromJson keep null distinct from empty. Add, AddDict and
 * Build turn a repeated key into a logged failure and a null or empty result.
 */
#include "analytics/hub/EventParameters.h"

#include <stdexcept>

#include "analytics/AnalyticsSenders.h"
#include "analytics/hub/AnalyticsUtils.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/storage/JsonMapping.h"

namespace Analytics {

using TivraModule::Assertion;
using TivraModule::TivraLogger;

namespace {

// The operation guard's report of a failure inside a parameters operation.
void ReportFailure(const std::exception& failure) {
    TivraLogger::LogError(failure);
}

// Thrown inside the guarded operations, whose catch logs it through ReportFailure.
[[noreturn]] void ThrowDuplicate(const std::string& key) {
    throw TivraModule::ArgumentException("An item with the same key has already been added. Key: " + key,
                                         "key");
}

// Every entry of `map` into `dict`, failing on the first key already there.
template <class Map>
void AddEntries(ParamDict* dict, const Map& map) {
    // Not all or nothing: entries added before a repeated key stay. Adding {a, b} to a map that
    // holds b puts a in and then throws.
    if (dict == nullptr) throw TivraModule::NullReferenceException("EventParameters.dict is null");
    for (const auto& [key, value] : map.Entries())
        if (!dict->TryAdd(key, value)) ThrowDuplicate(key);
}

}  // namespace

EventParameters::Data::Data() : dict(std::make_shared<ParamDict>()), array(std::make_shared<ParamArray>()) {}

// A null map stays null, but a null array is replaced by an empty one. Code that must keep a null
// array has to reset or assign it afterwards, as Clone and DataFromJson do.
EventParameters::Data::Data(std::shared_ptr<ParamDict> d, std::shared_ptr<ParamArray> a)
    : dict(std::move(d)), array(a ? std::move(a) : std::make_shared<ParamArray>()) {}

EventParameters::EventParameters() = default;

EventParameters::EventParameters(Data data) : data_(std::move(data)) {}

// Null means the value was not added, so check the result before chaining another call on it.
EventParameters* EventParameters::Add(const std::string& key, AnalyticsValue value) {
    try {
        if (!data_.dict) throw TivraModule::NullReferenceException("EventParameters.dict is null");
        if (!data_.dict->TryAdd(key, std::move(value))) ThrowDuplicate(key);
        return this;
    } catch (const std::exception& e) {
        ReportFailure(e);
        return nullptr;
    }
}

// Unlike in Add, a missing map is no failure here, and the chain goes on.
EventParameters* EventParameters::Remove(const std::string& key) {
    if (data_.dict) data_.dict->Remove(key);
    return this;
}

EventParameters* EventParameters::AddDict(const ParamDict& map) {
    try {
        AddEntries(data_.dict.get(), map);
        return this;
    } catch (const std::exception& e) {
        ReportFailure(e);
        return nullptr;
    }
}

EventParameters* EventParameters::AddDict(const StringDict& map) {
    try {
        AddEntries(data_.dict.get(), map);
        return this;
    } catch (const std::exception& e) {
        ReportFailure(e);
        return nullptr;
    }
}

// Replaces the array and shares it with the caller, so later changes to it show up here. Null is
// accepted and makes Build skip the naming step.
EventParameters* EventParameters::SetValues(std::shared_ptr<ParamArray> values) {
    data_.array = std::move(values);
    return this;
}

EventParameters* EventParameters::SetValues(ParamArray values) {
    return SetValues(std::make_shared<ParamArray>(std::move(values)));
}

// An unknown key, an absent value and a missing map all give "", so the result cannot tell them
// apart.
std::string EventParameters::GetString(const std::string& key) const {
    if (!data_.dict) return {};
    const AnalyticsValue* value = data_.dict->Get(key);
    return value != nullptr ? value->InvariantText() : std::string();
}

// Returns a copy; adding to it does not reach this object.
ParamDict EventParameters::GetDict() const {
    return data_.dict ? *data_.dict : ParamDict();
}

EventParameters EventParameters::Clone() const {
    // New map and array objects, so adding to the clone leaves the original alone.
    Data copy(data_.dict ? std::make_shared<ParamDict>(*data_.dict) : nullptr,
              data_.array ? std::make_shared<ParamArray>(*data_.array) : nullptr);
    // A clone of an object without an array has none either.
    if (!data_.array) copy.array.reset();
    return EventParameters(std::move(copy));
}

// Names values by position from 1 and turns each into text: {5, true, 0.25} gives v1 = "5", v2 =
// "True", v3 = "0.25". Invariant text keeps the result independent of the current culture.
EventParameters EventParameters::CreateDictFromValues(const ParamArray* values) {
    EventParameters out;
    if (values == nullptr) return out;
    out.data_.dict->Reserve(values->size());
    for (std::size_t i = 0; i < values->size(); ++i)
        out.data_.dict->AddNew("v" + std::to_string(i + 1), (*values)[i].InvariantText());
    return out;
}

EventParameters EventParameters::CreateFromStringDict(const StringDict* map) {
    EventParameters out;
    if (map == nullptr) return out;
    for (const auto& [key, value] : map->Entries()) {
        if (!out.data_.dict->TryAdd(key, value))
            Assertion::Check(false, "EventParameters.CreateFromStringDict entry.Key is null");
    }
    return out;
}

StringDict EventParameters::ToStringDictionary() const {
    StringDict out;
    if (!data_.dict) return out;
    data_.dict->ForEach([&](const std::string& key, const AnalyticsValue& value) {
        // An absent value is reported, but its key still goes out with "" so that the name is not
        // lost.
        if (value.IsAbsent()) {
            Assertion::Check(false, "EventParameters.ToStringDictionary param.Value is null");
            out.TryAdd(key, std::string());
            return;
        }
        // Culture text, so 0.25 can become "0,25" here, unlike in CreateDictFromValues.
        out.TryAdd(key, value.CultureText());
    });
    return out;
}

void EventParameters::AddUserProperties(const StringDict& userPropertyDict) {
    if (!data_.dict) return;
    userPropertyDict.ForEach([&](const std::string& key, const std::string& value) {
        // A parameter of the event wins over a user property of the same name; that property is
        // skipped and the loop goes on.
        if (data_.dict->Contains(key)) {
            TivraLogger::LogWarning("UserProperty Key " + key +
                                    "가 이미 존재합니다. 기존에 값을 유지합니다.");
            return;
        }
        data_.dict->TryAdd(key, value);
    });
}

nlohmann::ordered_json EventParameters::DictJson() const {
    // Null for no map and {} for an empty one, so that DataFromJson can restore the difference.
    if (!data_.dict) return nullptr;
    nlohmann::ordered_json dict = nlohmann::ordered_json::object();
    data_.dict->ForEach(
        [&](const std::string& key, const AnalyticsValue& value) { dict[key] = value.ToJson(); });
    return dict;
}

// Writes the stored form, such as {"dict":{"level":5},"array":[]}. DataFromJson reads it back;
// FromJson takes the parameters from the top level instead.
nlohmann::ordered_json EventParameters::ToJsonValue() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["dict"] = DictJson();
    if (data_.array) {
        nlohmann::ordered_json array = nlohmann::ordered_json::array();
        for (const AnalyticsValue& value : *data_.array) array.push_back(value.ToJson());
        json["array"] = std::move(array);
    } else {
        json["array"] = nullptr;
    }
    return json;
}

// A failure is logged and gives "", which is not valid JSON, so a caller can tell it from an empty
// set of parameters.
std::string EventParameters::ToJson() const {
    try {
        return TivraModule::JsonMapping::DumpOutsideText(ToJsonValue());
    } catch (const std::exception& e) {
        TivraLogger::Log(std::string("EventParameters ToJson Failed ") + e.what());
        return {};
    }
}

// Each top-level member becomes a parameter: {"level":5} gives one Int64 named level. The
// exceptions thrown below end in this method's own catch, so the caller sees nullopt.
std::optional<EventParameters> EventParameters::FromJson(const std::string& json) {
    try {
        if (!TivraPlatform::JsonValidator::Validate(json))
            throw TivraModule::TivraException("EventParameters FromJson JSON validation Failed " + json);
        // With exceptions off, unreadable text gives a discarded value, which fails the object
        // test below just as an array or a bare number does.
        nlohmann::ordered_json tree = nlohmann::ordered_json::parse(json, nullptr, false);
        if (!tree.is_object()) throw TivraModule::TivraException("EventParameters FromJson Failed " + json);
        auto dict = std::make_shared<ParamDict>();
        for (auto it = tree.begin(); it != tree.end(); ++it)
            dict->Set(it.key(), AnalyticsValue::FromJson(it.value()));
        // A "dict" member is not our stored form's map here: the reader hands it over as
        // its own object value, so it stays one named parameter like any other.
        return EventParameters(Data(std::move(dict), nullptr));
    } catch (const std::exception& e) {
        TivraLogger::LogError(std::string(e.what()));
        return std::nullopt;
    }
}

std::optional<EventParameters::Data> EventParameters::DataFromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object()) return std::nullopt;
    // Both start null, and a member that is missing or of the wrong type leaves them so.
    std::shared_ptr<ParamDict> dict;
    std::shared_ptr<ParamArray> array;
    auto d = json.find("dict");
    if (d != json.end() && d->is_object()) {
        dict = std::make_shared<ParamDict>();
        for (auto it = d->begin(); it != d->end(); ++it)
            dict->Set(it.key(), AnalyticsValue::FromJson(it.value()));
    }
    auto a = json.find("array");
    if (a != json.end() && a->is_array()) {
        array = std::make_shared<ParamArray>();
        for (const auto& value : *a) array->push_back(AnalyticsValue::FromJson(value));
    }
    Data data(std::move(dict), nullptr);
    // Assigned after construction because the constructor would turn a null array into an empty
    // one, and Build treats the two differently.
    data.array = std::move(array);
    return data;
}

void EventParameters::SafeDictToAlphaNumericOrUnderscore() {
    if (!data_.dict) return;
    // A first pass looks for anything to change, so a map that already fits is left untouched.
    bool clean = true;
    data_.dict->ForEach([&](const std::string& key, const AnalyticsValue& value) {
        if (value.IsAbsent() || !AnalyticsUtils::IsAlphanumericOrUnderscore(key)) clean = false;
    });
    if (clean) return;
    try {
        for (const auto& [key, value] : data_.dict->Entries()) {
            if (AnalyticsUtils::IsAlphanumericOrUnderscore(key)) continue;
            // "a-b" becomes "a_b". If "a_b" is already taken, the entry just removed is dropped
            // and the exception ends the renaming, so later keys keep their names.
            const std::string reduced = AnalyticsUtils::Convert2AlphanumericOrUnderscore(key);
            data_.dict->Remove(key);
            if (!data_.dict->TryAdd(reduced, value)) ThrowDuplicate(reduced);
        }
    } catch (const std::exception& e) {
        ReportFailure(e);
    }
    // Runs even after the renaming stopped early, and turns absent values into empty texts.
    ParamDict& dict = *data_.dict;
    for (const auto& [key, value] : dict.Entries())
        if (value.IsAbsent()) dict.Set(key, std::string());
}

std::optional<EventParameters> EventParameters::Build(IAnalyticsSender& sender, bool logValues) const {
    try {
        // With a null array this copy is the result as it stands.
        EventParameters result = *this;
        if (data_.array) {
            // Cloned before merging, so this object stays unchanged and can be built again for
            // another sender.
            result = Clone();
            if (!result.data_.dict) result.data_.dict = std::make_shared<ParamDict>();
            const EventParameters named = sender.MakeParamsFromValues(*result.data_.array);
            if (named.data_.dict) {
                result.data_.dict->Reserve(result.data_.dict->Count() + named.data_.dict->Count());
                named.data_.dict->ForEach([&](const std::string& key, const AnalyticsValue& value) {
                    // A name from the sender that the map already holds fails the whole build:
                    // with v1 in the map and a sender naming the first value v1, the caller gets
                    // nullopt.
                    if (!result.data_.dict->TryAdd(key, value)) ThrowDuplicate(key);
                });
            }
            // Emptied because its values now sit in the map; building the result again must not
            // name them twice.
            result.data_.array = std::make_shared<ParamArray>();
        }
        // The level is tested first to avoid writing the JSON for a message that would be dropped.
        // With logValues false the line is logged without the values.
        if (TivraLogger::CurrentLogLevel() <= TivraModule::LogLevel::Log)
            TivraLogger::Log(std::string("EventParameters Build. sender: ") +
                             AnalyticsTypeName(sender.AnalyticsType()) +
                             ", value:" + (logValues ? result.ToJson() : std::string()));
        return result;
    } catch (const std::exception& e) {
        ReportFailure(e);
        return std::nullopt;
    }
}

}  // namespace Analytics
