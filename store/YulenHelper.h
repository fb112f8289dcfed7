#pragma once
// The gift inbox as the game reaches it: the entries the server holds for the signed-in
// player, their claim, the texts that announce them, and each entry's grant into the wallet.
// The inbox client (store/yulen) installs the ports; without them the inbox cannot be read
// (none) and nothing can be claimed (false).
//
// No gift is lost or paid twice: a claim first commits a pending-claim record (the account
// and its entries) to the preference store; each entry's Gain takes it out of the record in
// the wallet's own commit (the caller saves the wallet); a refused claim clears it. The next
// LoadItems of that account settles what a killed run left: entries gone from the inbox were
// claimed and are paid (only what the catalogue holds) and saved; entries still there are
// dropped from the record and offered again.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/tasks/Task.h"
#include "foundation/storage/JsonMapping.h"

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
    TIVRA_JSON_FIELDS(ItemInfo, _id, type, itemId, itemName, itemCount, inGameNotiTitle, inGameNotiMsg)

    // Wallet reason of every grant from the inbox.
    static constexpr const char* GainReason = "yulen";
    // A "shop" entry pays its shop item's rewards itemCount times, an "inventory" entry adds
    // itemCount to the item; other types, unknown shop items and negative counts are skipped
    // with a warning. Does not save the wallet: the entry leaves the pending-claim record in
    // the wallet's next save. Success, or Fail after a caught failure.
    std::int32_t Gain() const;
    // "_id / type / itemId / itemCount / inGameNotiTitle / inGameNotiMsg".
    std::string ToString() const;
};

enum class DefaultReceiveItemsResult : std::int32_t {
    Success = 0,
    Empty = 1,
    LoadItemFail = 2,
    ReceiveItemFail = 3,
    UserCancelled = 4,
    PlatformInitFail = 5,
};

// What a claim came back with: taken, refused by the server, or no usable answer (the
// server may or may not have taken it).
enum class ClaimAnswer : std::int32_t { Accepted = 0, Refused = 1, NoAnswer = 2 };

class YulenHelper {
  public:
    using Items = std::vector<ItemInfo>;
    using LoadPort = std::function<engine::Task<std::optional<Items>>()>;
    // Tests' short form: true taken, false refused.
    using ReceivePort = std::function<engine::Task<bool>(const Items& items)>;
    // `single`: the one-entry request of ReceiveItem.
    using ClaimPort =
        std::function<engine::Task<ClaimAnswer>(const std::vector<std::string>& itemIds, bool single)>;
    // The ready account's id; none while the account is not ready.
    using AccountPort = std::function<std::optional<std::string>()>;

    static constexpr const char* PendingClaimKey = "YULEN_PENDING_CLAIM";

    // The inbox's entries, or none when the account is not ready, the request failed or the
    // server answered failure. Settles a pending claim of the account first.
    static engine::Task<std::optional<Items>> LoadItems();
    // Claims the entries on the server by their ids (one request); true when taken.
    static engine::Task<bool> ReceiveMultipleItems(Items items);
    // By entry ids alone (a name of its own: an empty list would match both forms).
    static engine::Task<bool> ReceiveMultipleItemsById(std::vector<std::string> itemIds);
    static engine::Task<bool> ReceiveItem(std::string itemId);
    static engine::Task<bool> ReceiveItem(ItemInfo itemInfo);

    // The first entry's notice title, else the default title; none for no entries.
    static std::optional<std::string> GetTitle(const Items& items);
    static std::string GetDefaultTitle() { return "Received Items"; }
    // The first entry's notice message and a line break, then the default description; none
    // for no entries.
    static std::optional<std::string> GetDescription(const Items& items);
    // "- [type] itemName : itemCount" per entry, each line ended by a line break.
    static std::string GetDefaultDescription(const Items& items);

    // Empty restores the default answer.
    static void SetLoadPort(LoadPort port);
    static void SetReceivePort(ReceivePort port);
    static void SetClaimPort(ClaimPort port);
    static void SetAccountPort(AccountPort port);
    static void ResetForTests();
};

}  // namespace Store
