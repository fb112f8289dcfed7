#pragma once
// The customer-support facade: pages and services attach metadata to the player's next support
// request and open the help screen. Every request goes to one channel, chosen once before the
// first scene (ChooseChannel): the help desk or the support mail. Without a channel nothing
// opens. Every call is also recorded for tests.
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
    // Prepares the channel once, right after it is chosen.
    virtual std::int32_t Initialize() = 0;
    virtual std::int32_t ShowHelp() = 0;
    virtual std::int32_t ShowContact() = 0;
    virtual std::int32_t SetCustomMetaData(const std::string& metaKey, const std::string& metaValue) = 0;
};

class Help {
  public:
    // "purchase_count" and "purchase_amount" (with a channel), the "helpshift_click" event
    // (always), then the channel's help screen.
    static std::int32_t ShowHelp();
    static std::int32_t ShowContact();
    static std::int32_t SetCustomMetaData(const std::string& metaKey, const std::string& metaValue);

    // The chosen channel; null until one is chosen.
    static std::shared_ptr<IHelpable> instance();
    // The Amazon store gives the mail; otherwise the system's main version 7 or more the help
    // desk, anything else the mail. Initializes the channel (not the Amazon store's mail).
    static std::int32_t ChooseChannel();
    // ChooseChannel before the first scene loads.
    static void RegisterStartupHooks();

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
