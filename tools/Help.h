#pragma once
// The customer-support facade: pages and services attach metadata to the player's next support
// request and open the help screen. Until the support tools choose a channel, nothing opens:
// every call is recorded (and forwarded to a channel a test or the tools install).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Tools {

// One support channel (help desk or e-mail).
class IHelpable {
  public:
    virtual ~IHelpable() = default;
    virtual std::int32_t ShowHelp() = 0;
    virtual std::int32_t ShowContact() = 0;
    virtual std::int32_t SetCustomMetaData(const std::string& metaKey, const std::string& metaValue) = 0;
};

class Help {
  public:
    static std::int32_t ShowHelp();
    static std::int32_t ShowContact();
    static std::int32_t SetCustomMetaData(const std::string& metaKey, const std::string& metaValue);

    // Null: no channel, calls are only recorded.
    static void SetChannel(std::shared_ptr<IHelpable> channel);

    struct MetaDataCall {
        std::string key;
        std::string value;
    };
    static std::int32_t ShowHelpCalls();
    static std::int32_t ShowContactCalls();
    // Every metadata setting in call order.
    static const std::vector<MetaDataCall>& MetaDataCalls();
    // The value last set for the key; none when it was never set.
    static std::optional<std::string> MetaData(const std::string& metaKey);

    // No channel and nothing recorded.
    static void ResetForTests();
};

}  // namespace Tools
