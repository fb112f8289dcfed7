#pragma once
// Scriptable faults of the back-end. A fault matches a method and a path (exact or
// prefix), optionally a predicate on the request, and fires once, n times or always;
// the first matching fault that is not spent wins.
#include <cstddef>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace httplib {
struct Request;
}  // namespace httplib

namespace TivraBackend {

enum class FaultKind { Delay, Stall, Drip, Status, Body, WrongTypes, Cut, Reset, ResultWord };
enum class BodyShape { Blank, EmptyArray, EmptyObject, NotJson, Garbage, TruncatedJson };
// What a member of the route's record is replaced by.
enum class JsonSwap { Text, Number, Array, Object, Null, Boolean };

struct Fault {
    static constexpr int Always = -1;

    std::string method;  // empty: any
    std::string path;
    bool prefix = false;
    // Query pairs and headers the request must carry (all of them), then the predicate.
    std::vector<std::pair<std::string, std::string>> whenQuery;
    std::vector<std::pair<std::string, std::string>> whenHeader;
    std::function<bool(const httplib::Request&)> when;
    int times = 1;

    FaultKind kind = FaultKind::Status;
    int milliseconds = 0;  // delay; drip: between bytes
    int status = 500;      // status
    std::string body;      // status
    std::string contentType = "text/plain";
    BodyShape shape = BodyShape::Blank;
    std::vector<std::pair<std::string, JsonSwap>> members;  // wrong types; "a.b" reaches inside
    std::optional<std::size_t> cutAfter;                    // cut: bytes sent; default half
    std::optional<std::string> result = std::string();      // result word; none: left out
    std::optional<std::string> reason;

    // Control-route form; throws std::invalid_argument on a bad description.
    static Fault FromJson(const nlohmann::json& description);
};

class FaultBook {
  public:
    void Add(Fault fault);
    void Clear();
    // The first live fault for the request, its count taken; none when nothing matches.
    std::optional<Fault> Take(const httplib::Request& request, const std::string& path,
                              const std::vector<std::pair<std::string, std::string>>& query);
    std::size_t Fired() const;

  private:
    struct Entry {
        Fault fault;
        int left;
    };
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    std::size_t fired_ = 0;
};

// The record with the fault's members replaced.
void ApplyWrongTypes(nlohmann::json& record, const std::vector<std::pair<std::string, JsonSwap>>& members);
std::string ShapedBody(BodyShape shape, const std::string& normalBody);

}  // namespace TivraBackend
