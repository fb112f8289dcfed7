#pragma once
// The gift inbox as the game reaches it: the entries the server holds for the signed-in
// player, their claim, the texts that announce them, and each entry's grant into the wallet.
// Stand-in until the inbox client lands: loading and claiming go through replaceable
// answers; by default the inbox cannot be read (none) and nothing can be claimed (false).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/tasks/Task.h"

namespace Store {

// One inbox entry. A "shop" entry grants a catalogue shop item, an "inventory" entry a
// wallet item.
struct ItemInfo {
    std::string _id;
    std::string type;
    std::string itemId;
    std::string itemName;
    std::int32_t itemCount = 0;
    std::string inGameNotiTitle;
    std::string inGameNotiMsg;

    // Wallet reason of every grant from the inbox.
    static constexpr const char* GainReason = "yulen";
    // A "shop" entry pays its shop item's rewards itemCount times, an "inventory" entry adds
    // itemCount to the item; other types and unknown shop items are skipped with a warning.
    // Does not save the wallet. Success, or Fail after a caught failure.
    std::int32_t Gain() const;
};

enum class DefaultReceiveItemsResult : std::int32_t {
    Success = 0,
    Empty = 1,
    LoadItemFail = 2,
    ReceiveItemFail = 3,
    UserCancelled = 4,
    PlatformInitFail = 5,
};

class YulenHelper {
  public:
    using Items = std::vector<ItemInfo>;
    using LoadPort = std::function<engine::Task<std::optional<Items>>()>;
    using ReceivePort = std::function<engine::Task<bool>(const Items& items)>;

    // The inbox's entries, or none when the request failed or the server answered failure.
    static engine::Task<std::optional<Items>> LoadItems();
    // Claims the entries on the server by their ids; true unless the server refused.
    static engine::Task<bool> ReceiveMultipleItems(Items items);

    // The first entry's notice title, else the default title; none for no entries.
    static std::optional<std::string> GetTitle(const Items& items);
    static std::string GetDefaultTitle() { return "Received Items"; }
    // "- [type] itemName : itemCount" per entry, each line ended by a line break.
    static std::string GetDefaultDescription(const Items& items);

    // Empty restores the default answer.
    static void SetLoadPort(LoadPort port);
    static void SetReceivePort(ReceivePort port);
    static void ResetForTests();
};

}  // namespace Store
