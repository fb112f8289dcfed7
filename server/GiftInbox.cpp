// The gift inbox: entries granted to an account until it claims them. A claim is atomic
// and once per entry; a claim whose answer was lost stays claimed (the client settles it).
#include <set>

#include "server/AccountCommon.h"
#include "server/Secrets.h"

namespace TivraBackend::Accounts {
namespace {

constexpr std::size_t kEntryIdBytes = 12;  // 24 hex digits

// The entry members a client reads, from a seed or welcome record.
nlohmann::json EntryBody(const nlohmann::json& given) {
    // Builds a fresh object from the named members, so anything else in the given record is
    // dropped. The id, owner and claimed state are not part of the body: they live in table
    // columns, and LoadItems and DumpState add them back as needed. The count is 0 when absent,
    // and one that is not a number throws.
    if (!given.is_object()) throw std::invalid_argument("a gift is a JSON object");
    nlohmann::json body = {{"type", SeedText(given, "type")},
                           {"itemId", SeedText(given, "itemId")},
                           {"itemName", SeedText(given, "itemName")},
                           {"itemCount", 0},
                           {"inGameNotiTitle", SeedText(given, "inGameNotiTitle")},
                           {"inGameNotiMsg", SeedText(given, "inGameNotiMsg")}};
    if (given.contains("itemCount")) body["itemCount"] = given["itemCount"].get<std::int32_t>();
    return body;
}

// A plain insert, so an id already in the table violates the primary key and does not overwrite
// the older gift, which might already be claimed.
void AddEntry(Backend& backend, const std::string& id, const std::string& userId, const nlohmann::json& body,
              bool claimed) {
    backend.store().Execute("INSERT INTO gifts(id, user_id, body, claimed, created_at) VALUES(?, ?, ?, ?, ?)",
                            {id, userId, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                             std::int64_t{claimed ? 1 : 0}, NowMs(backend)});
}

// Lists the caller's unclaimed entries, oldest first. Entries created in the same millisecond fall
// back to rowid, which keeps them in the order they were inserted. The "_id" added here is what
// the client sends back to claim the entry.
Answer LoadItems(const Call& call, const Services& services) {
    auto caller = Authenticate(call, true);
    if (!caller) return SessionExpired(*services);
    nlohmann::json items = nlohmann::json::array();
    for (const auto& row : call.backend.store().Query(
             "SELECT id, body FROM gifts WHERE user_id = ? AND claimed = 0 ORDER BY created_at, rowid",
             {caller->userId})) {
        auto item = nlohmann::json::parse(Store::Text(row[1]));
        item["_id"] = Store::Text(row[0]);
        items.push_back(std::move(item));
    }
    return Success({{"items", items}});
}

// Every id claimed, or none: an unknown, foreign, claimed or repeated id refuses them all.
Answer Claim(const Call& call, const Caller& caller, const std::vector<std::string>& ids) {
    // The set exists only to find repeats. They must be caught here, because the checks below all
    // run before the first update: the same id twice would pass both times as unclaimed.
    std::set<std::string> seen(ids.begin(), ids.end());
    if (ids.empty() || seen.size() != ids.size()) return Refusal("failure", "Repeated or missing item ids");
    Store& store = call.backend.store();
    std::string refusal;
    // One pass checks all ids and a second marks them, so a refusal returns before anything is
    // written. For ids a and b with b already claimed, a stays unclaimed. Both passes share the
    // transaction, so no other claim can come between check and update.
    store.Transaction([&] {
        for (const auto& id : ids) {
            // The owner is part of the lookup, so another account's gift gets the same "Item not
            // found" as an id that does not exist.
            auto rows =
                store.Query("SELECT claimed FROM gifts WHERE id = ? AND user_id = ?", {id, caller.userId});
            if (rows.empty()) {
                refusal = "Item not found";
                return;
            }
            if (Store::Integer(rows[0][0]) != 0) {
                refusal = "Item already received";
                return;
            }
        }
        // The update can go by id alone because the first pass has established that each one
        // belongs to the caller.
        for (const auto& id : ids) store.Execute("UPDATE gifts SET claimed = 1 WHERE id = ?", {id});
    });
    if (!refusal.empty()) return Refusal("failure", refusal);
    return Success();
}

// Claims a single entry through the same path as a list of one, so both routes follow the same
// rules.
Answer ReceiveItems(const Call& call, const Services& services) {
    auto caller = Authenticate(call, true);
    if (!caller) return SessionExpired(*services);
    auto body = JsonBody(call);
    std::string id;
    if (!body || !ReadText(*body, "itemId", id) || id.empty()) return InvalidInput();
    return Claim(call, *caller, {id});
}

Answer ReceiveMultipleItems(const Call& call, const Services& services) {
    auto caller = Authenticate(call, true);
    if (!caller) return SessionExpired(*services);
    auto body = JsonBody(call);
    // Only the form is checked here: an array of non-empty strings. One bad element rejects the
    // request before the store is touched, while an empty array passes and is refused by Claim.
    if (!body || !body->contains("itemIds") || !(*body)["itemIds"].is_array()) return InvalidInput();
    std::vector<std::string> ids;
    for (const auto& id : (*body)["itemIds"]) {
        if (!id.is_string() || id.get<std::string>().empty()) return InvalidInput();
        ids.push_back(id.get<std::string>());
    }
    return Claim(call, *caller, ids);
}

void ReadSeed(Backend& backend, const nlohmann::json& seed) {
    for (const auto& gift : Member(seed, "gifts")) {
        std::string id = SeedText(gift, "_id");
        // A seed may leave out the id when nobody needs to know it beforehand; a gift that must be
        // claimed by a known id has to name one.
        if (id.empty()) id = Secrets::RandomHex(kEntryIdBytes);
        bool claimed = gift.contains("claimed") && gift["claimed"].get<bool>();
        AddEntry(backend, id, SeedText(gift, "userId"), EntryBody(gift), claimed);
    }
    // Welcome gifts are templates without owner, id or claimed state. GrantWelcomeGifts turns them
    // into real entries for an account.
    for (const auto& gift : Member(seed, "welcomeGifts")) {
        backend.store().Execute("INSERT INTO welcome_gifts(body) VALUES(?)", {EntryBody(gift).dump()});
    }
}

// Writes both lists under the names ReadSeed reads, claimed gifts included, so the state can be
// loaded again. Creation times are not dumped; the order of the list stands in for them.
void DumpState(Backend& backend, nlohmann::json& state) {
    state["gifts"] = nlohmann::json::array();
    for (const auto& row :
         backend.store().Query("SELECT id, user_id, body, claimed FROM gifts ORDER BY created_at, rowid")) {
        auto gift = nlohmann::json::parse(Store::Text(row[2]));
        gift["_id"] = Store::Text(row[0]);
        gift["userId"] = Store::Text(row[1]);
        gift["claimed"] = Store::Integer(row[3]) != 0;
        state["gifts"].push_back(std::move(gift));
    }
    state["welcomeGifts"] = nlohmann::json::array();
    for (const auto& row : backend.store().Query("SELECT body FROM welcome_gifts ORDER BY id"))
        state["welcomeGifts"].push_back(nlohmann::json::parse(Store::Text(row[0])));
}

}  // namespace

// Copies each template into the account's inbox under a new random id, so every account claims its
// own entries independently. The body is copied too, and later changes to the templates do not
// reach gifts already granted. Calling this twice for one account grants the gifts twice.
void GrantWelcomeGifts(Backend& backend, const std::string& userId) {
    for (const auto& row : backend.store().Query("SELECT body FROM welcome_gifts ORDER BY id"))
        AddEntry(backend, Secrets::RandomHex(kEntryIdBytes), userId,
                 nlohmann::json::parse(Store::Text(row[0])), false);
}

// The gift id is the primary key that AddEntry relies on, and the automatic id of welcome_gifts
// preserves the order in which the seed listed them. Each route's lambda keeps its own copy of
// services.
void RegisterGiftInbox(Backend& backend, const Services& services) {
    Store::AddSchema(
        "CREATE TABLE IF NOT EXISTS gifts(id TEXT PRIMARY KEY, user_id TEXT NOT NULL, body TEXT NOT NULL, "
        "claimed INTEGER NOT NULL, created_at INTEGER NOT NULL)");
    Store::AddSchema(
        "CREATE TABLE IF NOT EXISTS welcome_gifts(id INTEGER PRIMARY KEY AUTOINCREMENT, body TEXT NOT NULL)");
    backend.AddSeedReader(ReadSeed);
    backend.AddStateDumper(DumpState);
    backend.Route("POST", "/yulen/LoadItems",
                  [services](const Call& call) { return LoadItems(call, services); });
    backend.Route("POST", "/yulen/ReceiveItems",
                  [services](const Call& call) { return ReceiveItems(call, services); });
    backend.Route("POST", "/yulen/ReceiveMultipleItems",
                  [services](const Call& call) { return ReceiveMultipleItems(call, services); });
}

}  // namespace TivraBackend::Accounts
