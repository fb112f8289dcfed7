#pragma once
// A stand-in of Meta Audience Network's data-processing options: each call is recorded.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace AudienceNetwork {

class AdSettings {
  public:
    struct Options {
        std::vector<std::string> options;
        std::optional<int> country;
        std::optional<int> state;
        bool operator==(const Options&) const = default;
    };
    static void SetDataProcessingOptions(std::vector<std::string> options);
    static void SetDataProcessingOptions(std::vector<std::string> options, int country, int state);
    static std::vector<Options> Calls();
    static void ResetForTests();
};

}  // namespace AudienceNetwork
