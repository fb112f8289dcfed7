// Cross-app profile records: one per account and app (repoId). Reads reach the caller and
// every account linked to the social id, through this service's own links or the
// account service's social links, when the request proves the social id; unproven, the
// caller alone, as for an id nobody linked.
#include <httplib.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "server/AccountCommon.h"

namespace TivraBackend::Accounts {
namespace {

// The default of a date never set.
constexpr const char* kNoDate = "0001-01-01T00:00:00.0000000Z";

// The blank record is also the schema for later edits: Replace accepts only member names found in
// the stored record and compares most values with the type held there. A member added here
// therefore becomes editable by clients, and its default fixes its type. The clock is read once,
// so createdAt and updatedAt start out equal.
nlohmann::json NewRecord(Backend& backend, const std::string& userId, const std::string& repoId) {
    std::string now = IsoDate(backend.clock().Now());
    return {{"userId", userId},
            {"repoId", repoId},
            {"isRich", false},
            {"purchaseCount", 0},
            {"purchaseSum", 0.0},
            {"lastPurchaseItem", ""},
            {"dataMap", nlohmann::json::object()},
            {"createdAt", now},
            {"updatedAt", now},
            {"lastPurchaseAt", kNoDate}};
}

// At most one row can match, because the two columns are the table's primary key. None means the
// account has no record for the app yet, which is an ordinary case for the callers.
std::optional<nlohmann::json> FindRecord(Store& store, const std::string& userId, const std::string& repoId) {
    auto rows = store.Query("SELECT body FROM cross_app WHERE user_id = ? AND repo_id = ?", {userId, repoId});
    if (rows.empty()) return std::nullopt;
    return nlohmann::json::parse(Store::Text(rows[0][0]));
}

// Writes the whole record over any earlier row with the same key. The key columns are copied from
// the body, so the two always agree, and the record must already hold userId and repoId as text.
// Text that is not valid UTF-8 gets replacement characters, where a strict dump would throw.
void WriteRecord(Store& store, const nlohmann::json& record) {
    store.Execute("INSERT OR REPLACE INTO cross_app(user_id, repo_id, body) VALUES(?, ?, ?)",
                  {record["userId"].get<std::string>(), record["repoId"].get<std::string>(),
                   record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)});
}

// The caller's record of the app, made (and kept) when missing.
nlohmann::json OwnRecord(Backend& backend, const std::string& userId, const std::string& repoId) {
    // This can write, so the handlers call it inside a transaction: the lookup and the insert then
    // belong to one unit together with whatever the handler changes next.
    auto record = FindRecord(backend.store(), userId, repoId);
    if (record) return *record;
    auto made = NewRecord(backend, userId, repoId);
    WriteRecord(backend.store(), made);
    return made;
}

// "empty" is how a client without a social login asks for its own records.
bool SocialIdGiven(const std::string& socialId) {
    return !socialId.empty() && socialId != "empty";
}

// The caller first, then every other live account linked to the social id; "empty" or
// no id: the caller only.
std::vector<std::string> LinkedAccounts(Store& store, const std::string& userId,
                                        const std::string& socialId) {
    std::vector<std::string> accounts{userId};
    if (!SocialIdGiven(socialId)) return accounts;
    // UNION drops an account that appears in both link tables, and accounts marked deleted are
    // filtered out. The caller is skipped below because it already stands first. With caller b and
    // links for a, b and c, the result is b, a, c.
    auto rows = store.Query(
        "SELECT user_id FROM (SELECT user_id FROM cross_app_social WHERE social_id = ? UNION SELECT user_id "
        "FROM "
        "social_links WHERE social_id = ?) WHERE user_id IN (SELECT user_id FROM accounts WHERE deleted = 0) "
        "ORDER BY user_id",
        {socialId, socialId});
    for (const auto& row : rows) {
        std::string other = Store::Text(row[0]);
        if (other != userId) accounts.push_back(other);
    }
    return accounts;
}

// The parsed body travels with the repoId so that a handler can read its own further members
// without parsing again.
struct ProfileRequest {
    nlohmann::json body;
    std::string repoId;
};

// The shared first step of the handlers that take a repoId. It gives none when the body does not
// parse, when ReadText refuses the repoId, or when the repoId is empty although needRepoId is set.
// Create alone passes false, since an empty repoId is a valid key there.
std::optional<ProfileRequest> ReadRequest(const Call& call, bool needRepoId) {
    auto body = JsonBody(call);
    ProfileRequest request;
    if (!body || !ReadText(*body, "repoId", request.repoId) || (needRepoId && request.repoId.empty()))
        return std::nullopt;
    request.body = std::move(*body);
    return request;
}

// Answers with an array under "user", where the other single-app routes give one object. The
// caller's record comes first and is made if missing; linked accounts contribute only records they
// already have.
Answer Read(const Call& call, const Services& services) {
    auto caller = Authenticate(call, true);
    if (!caller) return SessionExpired(*services);
    auto request = ReadRequest(call, true);
    std::string socialId;
    if (!request || !ReadText(request->body, "socialId", socialId)) return InvalidInput();
    nlohmann::json users = nlohmann::json::array();
    Store& store = call.backend.store();
    // An id that is not given or not proven is cleared instead of refused. LinkedAccounts then
    // returns the caller alone, and the client gets a normal answer that does not tell the two
    // cases apart. Proof is asked for only when an id was given.
    if (!SocialIdGiven(socialId) || !ProvesSocialId(call, "", socialId)) socialId.clear();
    store.Transaction([&] {
        // Must be asked before OwnRecord, which creates the record and would make the answer false
        // every time.
        bool made = !FindRecord(store, caller->userId, request->repoId);
        users.push_back(OwnRecord(call.backend, caller->userId, request->repoId));
        if (made) CheckStoredBytes(call, caller->userId);  // a read alone is never refused
        auto accounts = LinkedAccounts(store, caller->userId, socialId);
        // Starts at 1 because index 0 is the caller, whose record was added above. A linked
        // account without a record for this app is passed over, so reading never creates rows for
        // somebody else.
        for (std::size_t i = 1; i < accounts.size(); ++i) {
            if (auto record = FindRecord(store, accounts[i], request->repoId)) users.push_back(*record);
        }
    });
    return Success({{"user", users}});
}

// Totals purchases over every app of the caller and the linked accounts, so no repoId is read.
// Nothing is created: an account without records adds zero. Two records with counts 2 and 3 and
// sums 1.5 and 4.0 give 5 and 5.5.
Answer ReadAll(const Call& call, const Services& services) {
    auto caller = Authenticate(call, true);
    if (!caller) return SessionExpired(*services);
    auto body = JsonBody(call);
    std::string socialId;
    if (!body || !ReadText(*body, "socialId", socialId)) return InvalidInput();
    if (!SocialIdGiven(socialId) || !ProvesSocialId(call, "", socialId)) socialId.clear();
    Store& store = call.backend.store();
    std::int64_t count = 0;
    // The count is 64 bits wide because each record alone may reach the 32-bit maximum, so two
    // full ones would already overflow a 32-bit total.
    double sum = 0;
    for (const auto& userId : LinkedAccounts(store, caller->userId, socialId)) {
        for (const auto& row : store.Query("SELECT body FROM cross_app WHERE user_id = ?", {userId})) {
            auto record = nlohmann::json::parse(Store::Text(row[0]));
            count += record.value("purchaseCount", std::int64_t{0});
            sum += record.value("purchaseSum", 0.0);
        }
    }
    return Success({{"response", {{"purchaseCount", count}, {"purchaseSum", sum}}}});
}

// A price as the catalogue writes it, read without any locale ("0.99", "1200"); none
// when it is not a finite, non-negative number.
std::optional<double> ReadPrice(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    // The fixed format takes no exponent, so "1e3" stops at the "e" and fails the check that the
    // whole text was used; "0.99 " fails on its trailing space. from_chars also accepts words such
    // as "inf" and "nan", hence the separate test for a finite value.
    auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}

// Here the request's purchaseSum is the price of this one purchase, sent as text, while the
// record's member of the same name is the running total it is added to.
Answer UpdatePurchase(const Call& call, const Services& services) {
    auto caller = Authenticate(call, true);
    if (!caller) return SessionExpired(*services);
    auto request = ReadRequest(call, true);
    std::string item;
    std::string priceText;
    if (!request || !ReadText(request->body, "purchaseItem", item) ||
        !ReadText(request->body, "purchaseSum", priceText))
        return InvalidInput();
    auto price = ReadPrice(priceText);
    if (!price) return Refusal("failure", "The purchase sum is not a number");
    nlohmann::json record;
    bool full = false;
    // Reading the old count and writing the new one share a transaction, so that two purchases
    // arriving together cannot both start from the same count and lose one.
    call.backend.store().Transaction([&] {
        record = OwnRecord(call.backend, caller->userId, request->repoId);
        std::int64_t count = record.value("purchaseCount", std::int64_t{0});
        // The count stays within a signed 32-bit integer: at 2147483647 the purchase is refused.
        // The early return comes before WriteRecord, so the record keeps its old values, and the
        // flag carries the outcome out of the lambda.
        if (count >= std::numeric_limits<std::int32_t>::max()) {
            full = true;
            return;
        }
        std::string now = IsoDate(call.backend.clock().Now());
        record["isRich"] = true;
        record["purchaseCount"] = count + 1;
        record["purchaseSum"] =
            static_cast<double>(static_cast<float>(record.value("purchaseSum", 0.0) + *price));
        record["lastPurchaseItem"] = item;
        record["lastPurchaseAt"] = now;
        record["updatedAt"] = now;
        WriteRecord(call.backend.store(), record);
        CheckStoredBytes(call, caller->userId);
    });
    if (full) return Refusal("failure", "The purchase count is full");
    return Success({{"user", record}});
}

// Links the social id to the account as a whole; the repoId only selects which record is returned.
// The proof is mandatory here, unlike in Read, because a stored link later decides whose records
// are shown together.
Answer UpdateSocial(const Call& call, const Services& services) {
    auto caller = Authenticate(call, true);
    if (!caller) return SessionExpired(*services);
    auto request = ReadRequest(call, true);
    std::string socialId;
    if (!request || !ReadText(request->body, "socialId", socialId) || socialId.empty()) return InvalidInput();
    if (!ProvesSocialId(call, "", socialId)) return Refusal("failure", "The social id is not proven");
    nlohmann::json record;
    call.backend.store().Transaction([&] {
        // The pair is the table's primary key, so linking the same id again changes nothing and
        // still succeeds.
        call.backend.store().Execute(
            "INSERT OR IGNORE INTO cross_app_social(user_id, social_id) VALUES(?, ?)",
            {caller->userId, socialId});
        record = OwnRecord(call.backend, caller->userId, request->repoId);
        // Checked on every call, not just when a record was made, because the link row may itself
        // be new data.
        CheckStoredBytes(call, caller->userId);
    });
    return Success({{"user", record}});
}

// Safe to repeat: an existing record is returned unchanged. Without a body, or with an empty
// repoId, the record is kept under the empty repoId, a key separate from every named app.
Answer Create(const Call& call, const Services& services) {
    auto caller = Authenticate(call, true);
    if (!caller) return SessionExpired(*services);
    // Sent without a body: the record of the app named by an optional repoId.
    std::string repoId;
    if (!call.request.body.empty()) {
        auto request = ReadRequest(call, false);
        if (!request) return InvalidInput();
        repoId = request->repoId;
    }
    nlohmann::json record;
    call.backend.store().Transaction([&] {
        bool made = !FindRecord(call.backend.store(), caller->userId, repoId);
        record = OwnRecord(call.backend, caller->userId, repoId);
        if (made) CheckStoredBytes(call, caller->userId);
    });
    return Success({{"user", record}});
}

// Overwrites chosen members of the caller's record, all of them or none. Each accepted value
// replaces the old one whole, so a new dataMap is not merged with the stored one.
Answer Replace(const Call& call, const Services& services) {
    auto caller = Authenticate(call, true);
    if (!caller) return SessionExpired(*services);
    auto request = ReadRequest(call, true);
    if (!request || !request->body.contains("newData") || !request->body["newData"].is_object())
        return InvalidInput();
    const auto& given = request->body["newData"];
    nlohmann::json record;
    bool bad = false;
    call.backend.store().Transaction([&] {
        record = OwnRecord(call.backend, caller->userId, request->repoId);
        // Only the record's own members, each of its own type; the keys stay the caller's.
        for (const auto& [name, value] : given.items()) {
            // These members are skipped without an error: the two keys, names the record does not
            // have, and nulls, which leave the held value alone. Letting userId or repoId through
            // would make WriteRecord store the row under another key.
            if (name == "userId" || name == "repoId" || !record.contains(name) || value.is_null()) continue;
            const auto& held = record[name];
            // The two numbers are checked by name, since they have rules beyond their type. For
            // purchaseCount 3 fits, while 3.0, -1 and 2147483648 do not; purchaseSum takes whole
            // numbers as well as fractions.
            bool fits =
                (held.is_boolean() && value.is_boolean()) || (held.is_string() && value.is_string()) ||
                (held.is_object() && value.is_object()) ||
                (name == "purchaseCount" && value.is_number_integer() && value.get<std::int64_t>() >= 0 &&
                 value.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max()) ||
                (name == "purchaseSum" && value.is_number() && std::isfinite(value.get<double>()));
            // Leaving here skips WriteRecord, so members already copied in earlier rounds exist
            // only in the local record and are dropped with it.
            if (!fits) {
                bad = true;
                return;
            }
            record[name] = value;
        }
        // Set after the loop so that it wins over an updatedAt sent in newData.
        record["updatedAt"] = IsoDate(call.backend.clock().Now());
        WriteRecord(call.backend.store(), record);
        CheckStoredBytes(call, caller->userId);
    });
    if (bad) return InvalidInput();
    return Success({{"user", record}});
}

// Each entry is laid over a blank record, so a seed needs to name only what differs from the
// defaults. Unlike Replace, this copies members of any name and type as they come. A later entry
// with the same userId and repoId replaces the earlier one.
void ReadSeed(Backend& backend, const nlohmann::json& seed) {
    for (const auto& entry : Member(seed, "crossApp")) {
        auto record = NewRecord(backend, SeedText(entry, "userId"), SeedText(entry, "repoId"));
        for (const auto& [name, value] : entry.items()) record[name] = value;
        WriteRecord(backend.store(), record);
    }
    for (const auto& link : Member(seed, "crossAppSocial")) {
        backend.store().Execute("INSERT OR IGNORE INTO cross_app_social(user_id, social_id) VALUES(?, ?)",
                                {SeedText(link, "userId"), SeedText(link, "socialId")});
    }
}

// Uses the same member names and shapes that ReadSeed takes, so a dump can serve as a seed.
// Sorting by key keeps the output the same whatever order the rows were written in.
void DumpState(Backend& backend, nlohmann::json& state) {
    state["crossApp"] = nlohmann::json::array();
    for (const auto& row : backend.store().Query("SELECT body FROM cross_app ORDER BY user_id, repo_id"))
        state["crossApp"].push_back(nlohmann::json::parse(Store::Text(row[0])));
    state["crossAppSocial"] = nlohmann::json::array();
    for (const auto& row :
         backend.store().Query("SELECT user_id, social_id FROM cross_app_social ORDER BY user_id, social_id"))
        state["crossAppSocial"].push_back(
            {{"userId", Store::Text(row[0])}, {"socialId", Store::Text(row[1])}});
}

}  // namespace

// Connects the handlers to the back-end: tables, seed and dump hooks, then routes. The primary
// keys matter to the statements above: WriteRecord's replace and the link's ignore both depend on
// them. LinkedAccounts also queries social_links and accounts, which are not created here.
void RegisterCrossApp(Backend& backend, const Services& services) {
    Store::AddSchema(
        "CREATE TABLE IF NOT EXISTS cross_app(user_id TEXT NOT NULL, repo_id TEXT NOT NULL, body TEXT NOT "
        "NULL, "
        "PRIMARY KEY(user_id, repo_id))");
    Store::AddSchema(
        "CREATE TABLE IF NOT EXISTS cross_app_social(user_id TEXT NOT NULL, social_id TEXT NOT NULL, "
        "PRIMARY KEY(user_id, social_id))");
    backend.AddSeedReader(ReadSeed);
    backend.AddStateDumper(DumpState);
    const std::pair<const char*, Answer (*)(const Call&, const Services&)> routes[] = {
        {"/quibel/user/Read", Read},
        {"/quibel/user/ReadAll", ReadAll},
        {"/quibel/user/UpdatePurchase", UpdatePurchase},
        {"/quibel/user/UpdateSocial", UpdateSocial},
        {"/quibel/user/Create", Create},
        {"/quibel/user/Replace", Replace},
    };
    // Every route is a POST, the reads included. The lambda holds its own copy of services and of
    // the function pointer, so it does not depend on this function's locals. The pointer is
    // captured with an initialiser because C++17 does not allow a structured binding to be
    // captured by name.
    for (const auto& [path, handler] : routes) {
        backend.Route("POST", path,
                      [services, handler = handler](const Call& call) { return handler(call, services); });
    }
}

}  // namespace TivraBackend::Accounts
