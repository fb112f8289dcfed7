/*
 * Turns descriptions of faults into Fault values, keeps them in a book and hands out at most one
 * per request. Fault::FromJson checks a description and Add appends the result with its own
 * countdown; Take walks the entries in the order they were added and returns a copy of the first
 * match. Carrying out the fault is left to the caller, which gets two helpers for it:
 * ApplyWrongTypes alters a JSON record and ShapedBody builds a damaged body. One mutex guards the
 * entries and the fired count, so requests on different threads can share a book.
 */
#include "server/Faults.h"

#include <httplib.h>

#include <cctype>
#include <stdexcept>

namespace TivraBackend {
namespace {

// The names are the control route's vocabulary and are matched exactly, case included. An unknown
// name throws, so a misspelt fault is rejected when it is described and not silently ignored
// later.
FaultKind KindNamed(const std::string& name) {
    static const std::vector<std::pair<std::string, FaultKind>> kinds = {
        {"delay", FaultKind::Delay},   {"stall", FaultKind::Stall}, {"drip", FaultKind::Drip},
        {"status", FaultKind::Status}, {"body", FaultKind::Body},   {"wrongTypes", FaultKind::WrongTypes},
        {"cut", FaultKind::Cut},       {"reset", FaultKind::Reset}, {"resultWord", FaultKind::ResultWord}};
    for (const auto& [key, kind] : kinds) {
        if (key == name) return kind;
    }
    throw std::invalid_argument("unknown fault kind");
}

BodyShape ShapeNamed(const std::string& name) {
    static const std::vector<std::pair<std::string, BodyShape>> shapes = {
        {"blank", BodyShape::Blank},     {"[]", BodyShape::EmptyArray},
        {"{}", BodyShape::EmptyObject},  {"notJson", BodyShape::NotJson},
        {"garbage", BodyShape::Garbage}, {"truncated", BodyShape::TruncatedJson}};
    for (const auto& [key, shape] : shapes) {
        if (key == name) return shape;
    }
    throw std::invalid_argument("unknown body shape");
}

JsonSwap SwapNamed(const std::string& name) {
    static const std::vector<std::pair<std::string, JsonSwap>> swaps = {
        {"text", JsonSwap::Text},     {"number", JsonSwap::Number}, {"array", JsonSwap::Array},
        {"object", JsonSwap::Object}, {"null", JsonSwap::Null},     {"boolean", JsonSwap::Boolean}};
    for (const auto& [key, swap] : swaps) {
        if (key == name) return swap;
    }
    throw std::invalid_argument("unknown member type");
}

// Conditions are compared as text, so a value that is not a string is written out as JSON:
// {"page": 2} becomes the pair page and "2". Anything but an object gives no pairs, which means no
// condition.
std::vector<std::pair<std::string, std::string>> PairsOf(const nlohmann::json& object) {
    std::vector<std::pair<std::string, std::string>> pairs;
    if (!object.is_object()) return pairs;
    for (const auto& [key, value] : object.items()) {
        pairs.emplace_back(key, value.is_string() ? value.get<std::string>() : value.dump());
    }
    return pairs;
}

// True when each wanted pair occurs among those present, so an empty wanted list always matches.
// Only names can ignore case, as header names do; values must be equal. When a name occurs several
// times, one occurrence with the right value is enough.
bool HasAll(const std::vector<std::pair<std::string, std::string>>& wanted,
            const std::vector<std::pair<std::string, std::string>>& present, bool ignoreCase) {
    auto equal = [ignoreCase](const std::string& a, const std::string& b) {
        if (!ignoreCase) return a == b;
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            // The cast to unsigned char is needed because tolower is undefined for negative
            // values, which bytes above 127 have where char is signed.
            if (std::tolower(static_cast<unsigned char>(a[i])) !=
                std::tolower(static_cast<unsigned char>(b[i])))
                return false;
        }
        return true;
    };
    for (const auto& [name, value] : wanted) {
        bool found = false;
        for (const auto& [key, have] : present) {
            if (equal(key, name) && have == value) found = true;
        }
        if (!found) return false;
    }
    return true;
}

// Text and Number keep a value that already has the type. Otherwise Text writes it out, so 42
// becomes "42", and Number gives 0. For Array an object turns into the list of its values,
// {"a":1,"b":2} into [1,2], null into an empty list, and a single 5 into [5].
nlohmann::json Swapped(const nlohmann::json& value, JsonSwap swap) {
    switch (swap) {
        case JsonSwap::Text:
            return value.is_string() ? value : nlohmann::json(value.dump());
        case JsonSwap::Number:
            return value.is_number() ? value : nlohmann::json(0);
        case JsonSwap::Array: {
            nlohmann::json array = nlohmann::json::array();
            if (value.is_object()) {
                for (const auto& item : value) array.push_back(item);
            } else if (!value.is_null()) {
                array.push_back(value);
            }
            return array;
        }
        case JsonSwap::Object:
            return nlohmann::json::object();
        case JsonSwap::Null:
            return nullptr;
        case JsonSwap::Boolean:
            return true;
    }
    return nullptr;
}

}  // namespace

Fault Fault::FromJson(const nlohmann::json& d) {
    if (!d.is_object()) throw std::invalid_argument("a fault is a JSON object");
    Fault fault;
    fault.method = d.value("method", std::string());
    fault.path = d.value("path", std::string());
    // The path is required and must start with a slash. An empty one combined with prefix would
    // match every request.
    if (fault.path.empty() || fault.path.front() != '/') throw std::invalid_argument("a fault needs a path");
    fault.prefix = d.value("prefix", false);
    if (d.contains("when")) {
        fault.whenQuery = PairsOf(d["when"].value("query", nlohmann::json::object()));
        fault.whenHeader = PairsOf(d["when"].value("header", nlohmann::json::object()));
    }
    // Without "times" the fault keeps its default of one firing. Zero and negative counts are
    // refused because -1 is the internal mark for always and 0 means spent.
    if (d.contains("times")) {
        const auto& times = d["times"];
        if (times.is_string() && times.get<std::string>() == "always") {
            fault.times = Always;
        } else if (times.is_number_integer() && times.get<int>() >= 1) {
            fault.times = times.get<int>();
        } else {
            throw std::invalid_argument("times: a count of at least 1 or \"always\"");
        }
    }
    // The kind must be given: a missing one is read as an empty name, which KindNamed refuses, so
    // the struct's default does not apply to this form.
    fault.kind = KindNamed(d.value("kind", std::string()));
    fault.milliseconds = d.value("ms", 0);
    if (fault.milliseconds < 0 || fault.milliseconds > 600000) throw std::invalid_argument("ms out of range");
    fault.status = d.value("status", 500);
    if (fault.status < 100 || fault.status > 599) throw std::invalid_argument("status out of range");
    fault.body = d.value("body", std::string());
    fault.contentType = d.value("contentType", std::string("text/plain"));
    if (d.contains("shape")) fault.shape = ShapeNamed(d["shape"].get<std::string>());
    if (d.contains("members")) {
        for (const auto& [member, type] : d["members"].items())
            fault.members.emplace_back(member, SwapNamed(type));
    }
    if (d.contains("cutAfter")) {
        // Read as a signed number so that a negative value can be refused; converted straight to
        // size_t it would become a huge count.
        auto after = d["cutAfter"].get<long long>();
        if (after < 0) throw std::invalid_argument("cutAfter below 0");
        fault.cutAfter = static_cast<std::size_t>(after);
    }
    // "result": null leaves the member out.
    if (d.contains("result") && d["result"].is_null())
        fault.result.reset();
    else
        fault.result = d.value("result", std::string());
    if (d.contains("reason")) fault.reason = d["reason"].get<std::string>();
    return fault;
}

// The countdown lives in the entry beside the fault, so the fault's own times stays as described
// while left goes down.
void FaultBook::Add(Fault fault) {
    std::lock_guard lock(mutex_);
    int left = fault.times;
    entries_.push_back({std::move(fault), left});
}

// Removes the faults but leaves the fired count, which runs on across clears.
void FaultBook::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

std::optional<Fault> FaultBook::Take(const httplib::Request& request, const std::string& path,
                                     const std::vector<std::pair<std::string, std::string>>& query) {
    std::vector<std::pair<std::string, std::string>> headers(request.headers.begin(), request.headers.end());
    std::lock_guard lock(mutex_);
    for (auto& entry : entries_) {
        // Zero marks a spent entry, which stays in the list and is stepped over. An entry for
        // always holds -1, so it passes this test and is not counted down below.
        if (entry.left == 0) continue;
        const Fault& fault = entry.fault;
        if (!fault.method.empty() && fault.method != request.method) continue;
        // The prefix is compared as plain text, not by path segments: as a prefix
        // "/quibel/user/Read" also matches "/quibel/user/ReadAll", as an exact path it does not.
        if (fault.prefix ? path.rfind(fault.path, 0) != 0 : path != fault.path) continue;
        if (!HasAll(fault.whenQuery, query, false) || !HasAll(fault.whenHeader, headers, true)) continue;
        // The predicate comes only from code, since FromJson does not set it. It runs with the
        // mutex held, so it must not call back into this book: the mutex is not recursive and the
        // thread would block on itself.
        if (fault.when && !fault.when(request)) continue;
        if (entry.left > 0) --entry.left;
        ++fired_;
        return fault;
    }
    return std::nullopt;
}

std::size_t FaultBook::Fired() const {
    std::lock_guard lock(mutex_);
    return fired_;
}

// Follows each dotted name from the record's root and replaces the value it ends at. In
// "items.0.id" the steps are the member items, its first element, then the member id. A path that
// leads nowhere is skipped, so no new members are added. Names are applied in order, and a later
// one sees the earlier changes.
void ApplyWrongTypes(nlohmann::json& record, const std::vector<std::pair<std::string, JsonSwap>>& members) {
    for (const auto& [member, swap] : members) {
        nlohmann::json* at = &record;
        std::size_t start = 0;
        bool found = true;
        while (found) {
            std::size_t dot = member.find('.', start);
            std::string part =
                member.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
            if (at->is_object() && at->contains(part)) {
                at = &(*at)[part];
            } else if (at->is_array() && !part.empty() &&
                       part.find_first_not_of("0123456789") == std::string::npos && part.size() < 9 &&
                       std::stoul(part) < at->size()) {
                at = &(*at)[std::stoul(part)];
            } else {
                found = false;
            }
            if (dot == std::string::npos) break;
            start = dot + 1;
        }
        if (found) *at = Swapped(*at, swap);
    }
}

std::string ShapedBody(BodyShape shape, const std::string& normalBody) {
    switch (shape) {
        case BodyShape::Blank:
            return {};
        case BodyShape::EmptyArray:
            return "[]";
        case BodyShape::EmptyObject:
            return "{}";
        case BodyShape::NotJson:
            return "this is not JSON";
        case BodyShape::Garbage:
            // The length is passed explicitly because the first byte is zero; built from the bare
            // literal, the string would end there and be empty.
            return std::string("\x00\xff\xfe<\x01{\x80\"\x7f", 10);
        case BodyShape::TruncatedJson:
            // A 15-byte body is cut to its first 7 bytes. Below two bytes half would be nothing,
            // the same as Blank, so a fixed unfinished object is sent instead.
            if (normalBody.size() >= 2) return normalBody.substr(0, normalBody.size() / 2);
            return "{\"result\":";
    }
    return {};
}

}  // namespace TivraBackend
