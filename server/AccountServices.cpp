/*
 * Keeps anonymous accounts, their bearer sessions and their social links in the back-end's store,
 * and holds the helpers the other account services answer with. A route reads the body or the
 * bearer token, works on the store in a transaction when it writes, and answers with a result and
 * a reason in JSON. Passwords lie sealed under one key shared through the services object, and
 * tokens lie as hashes. The start hook therefore has to set that key before an account is created,
 * seeded or logged in. Sessions expire by the back-end's clock.
 */
#include "server/AccountServices.h"

#include <httplib.h>

#include <atomic>
#include <ctime>

#include "server/AccountCommon.h"
#include "server/Secrets.h"
#include "server/SocialProof.h"

namespace TivraBackend {
namespace Accounts {
namespace {

constexpr std::size_t kUserIdBytes = 12;  // 24 hex digits
constexpr std::size_t kPasswordLength = 32;
constexpr std::size_t kTokenBytes = 32;

// An absent header and an empty one look the same to callers, and they treat both as not given.
std::string Header(const httplib::Request& request, const char* name) {
    return request.has_header(name) ? request.get_header_value(name) : std::string();
}

// A new session of the account; the token itself is handed back and never stored.
std::string OpenSession(Backend& backend, const std::string& userId) {
    std::string token = Secrets::RandomHex(kTokenBytes);
    auto lifetime = std::chrono::duration_cast<std::chrono::milliseconds>(backend.settings().sessionLifetime);
    // Only the SHA-256 of the token is stored, so a lookup has to hash the presented token first,
    // as Authenticate and ExpireSession do. The expiry is an absolute time in milliseconds on the
    // back-end's clock.
    backend.store().Execute("INSERT INTO sessions(token_hash, user_id, expires_at) VALUES(?, ?, ?)",
                            {Secrets::Sha256Hex(token), userId, NowMs(backend) + lifetime.count()});
    return token;
}

// The password stays sealed here; a caller opens it with the sealing key when it needs the text.
struct AccountRow {
    std::string sealedPassword;
    bool deleted = false;
};

// Finds deleted accounts too, because their rows stay in the table. Callers that must not serve a
// deleted account have to test the flag themselves.
std::optional<AccountRow> FindAccount(Backend& backend, const std::string& userId) {
    auto rows = backend.store().Query("SELECT password, deleted FROM accounts WHERE user_id = ?", {userId});
    if (rows.empty()) return std::nullopt;
    return AccountRow{Store::Text(rows[0][0]), Store::Integer(rows[0][1]) != 0};
}

// Creates the account, its first session and its welcome gifts in one transaction, so a failure in
// one of them leaves no half-made account. The answer carries the password in clear, since the
// table keeps just the sealed form.
Answer CreateId(Backend& backend, const Services& services) {
    std::string userId;
    std::string password = Secrets::RandomPassword(kPasswordLength);
    std::string token;
    backend.store().Transaction([&] {
        // Draws ids until one is free. FindAccount also sees deleted accounts, so the id of a
        // deleted account is not given out again. Checking inside the transaction keeps the check
        // and the insert together.
        do {
            userId = Secrets::RandomHex(kUserIdBytes);
        } while (FindAccount(backend, userId));
        backend.store().Execute(
            "INSERT INTO accounts(user_id, password, deleted, created_at) VALUES(?, ?, 0, ?)",
            {userId, Secrets::Seal(password, services->SealingKey()), NowMs(backend)});
        token = OpenSession(backend, userId);
        GrantWelcomeGifts(backend, userId);
    });
    return Success({{"userId", userId}, {"password", password}, {"accessToken", token}});
}

// Opens a further session and leaves the account's earlier ones alive. An unknown id, a wrong
// password and a stored password that does not open get the same answer, so the caller cannot tell
// which ids exist.
Answer Login(const Call& call, const Services& services) {
    auto body = JsonBody(call);
    std::string userId;
    std::string password;
    if (!body || !ReadText(*body, "userId", userId) || !ReadText(*body, "password", password) ||
        userId.empty() || password.empty())
        return InvalidInput();
    auto account = FindAccount(call.backend, userId);
    std::optional<std::string> stored;
    if (account) stored = Secrets::Open(account->sealedPassword, services->SealingKey());
    if (!account || !stored || !Secrets::ConstantTimeEqual(*stored, password))
        return Refusal("failure", "Invalid userId or password");
    // Tested after the password, so that only someone who knows it learns that the account was
    // deleted.
    if (account->deleted) return Refusal("deleted", "The account was deleted");
    std::string token;
    call.backend.store().Transaction([&] { token = OpenSession(call.backend, userId); });
    return Success({{"accessToken", token}});
}

// Marks the account instead of removing its row, which lets Login answer "deleted" and keeps the
// id taken. Its sessions and social links do go, so its tokens stop working and its social ids are
// free for another account to link.
Answer DeleteId(const Call& call, const Services& services) {
    auto caller = Authenticate(call, false);
    if (!caller) return SessionExpired(*services);
    Store& store = call.backend.store();
    store.Transaction([&] {
        store.Execute("UPDATE accounts SET deleted = 1 WHERE user_id = ?", {caller->userId});
        store.Execute("DELETE FROM sessions WHERE user_id = ?", {caller->userId});
        store.Execute("DELETE FROM social_links WHERE user_id = ?", {caller->userId});
    });
    return Success();
}

// The body's socialType and socialId, both needed.
std::optional<std::pair<std::string, std::string>> SocialIdentity(const nlohmann::json& body) {
    std::string type;
    std::string id;
    if (!ReadText(body, "socialType", type) || !ReadText(body, "socialId", id) || type.empty() || id.empty())
        return std::nullopt;
    return std::make_pair(type, id);
}

// Gives the id of the account that holds the identity, without looking whether that account is
// deleted. The primary key on type and id allows one holder at most.
std::optional<std::string> LinkedAccount(Store& store, const std::pair<std::string, std::string>& identity) {
    auto rows = store.Query("SELECT user_id FROM social_links WHERE social_type = ? AND social_id = ?",
                            {identity.first, identity.second});
    if (rows.empty()) return std::nullopt;
    return Store::Text(rows[0][0]);
}

// Hands out the id and password of the account linked to a proven social id, which may be another
// account than the caller's; the client can then log in to it. No proof, no link, a deleted
// account and a password that does not open all end in the same "not found" answer.
Answer GetSocialId(const Call& call, const Services& services) {
    auto caller = Authenticate(call, false);
    if (!caller) return SessionExpired(*services);
    auto body = JsonBody(call);
    auto identity = body ? SocialIdentity(*body) : std::nullopt;
    if (!identity) return InvalidInput();
    // Unproven: the answer of an id nobody linked, so it tells nothing.
    auto linked = ProvesSocialId(call, identity->first, identity->second)
                      ? LinkedAccount(call.backend.store(), *identity)
                      : std::nullopt;
    auto account = linked ? FindAccount(call.backend, *linked) : std::nullopt;
    auto password = account && !account->deleted
                        ? Secrets::Open(account->sealedPassword, services->SealingKey())
                        : std::nullopt;
    if (!password) return Refusal("not found", "No account is linked to this social id");
    return Success({{"userId", *linked}, {"password", *password}});
}

// Links a proven identity to the caller's account, or moves it there from another. For an identity
// held by account A and a caller B, previousId "A" moves it, while an empty previousId or "C" is
// refused. A free identity is linked whatever previousId says.
Answer LinkSocialId(const Call& call, const Services& services) {
    auto caller = Authenticate(call, false);
    if (!caller) return SessionExpired(*services);
    auto body = JsonBody(call);
    auto identity = body ? SocialIdentity(*body) : std::nullopt;
    std::string previousId;
    if (!identity || !ReadText(*body, "previousId", previousId)) return InvalidInput();
    if (!ProvesSocialId(call, identity->first, identity->second))
        return Refusal("failure", "The social id is not proven");
    Store& store = call.backend.store();
    bool refused = false;
    store.Transaction([&] {
        auto linked = LinkedAccount(store, *identity);
        // Already linked to the caller: leaves the transaction without a write, and the route
        // still answers success, so repeating the request does no harm.
        if (linked && *linked == caller->userId) return;
        // An identity of another account moves only when the caller names that account.
        if (linked && *linked != previousId) {
            // The return leaves just the lambda, so the flag carries the refusal out to the answer
            // below.
            refused = true;
            return;
        }
        // The primary key is type and id, so REPLACE swaps the old holder's row for the caller's
        // and the identity never has two holders.
        store.Execute("INSERT OR REPLACE INTO social_links(social_type, social_id, user_id) VALUES(?, ?, ?)",
                      {identity->first, identity->second, caller->userId});
        // Has to follow the insert, so that the new link counts towards the sum. Over the cap it
        // throws, which rolls the insert back.
        CheckStoredBytes(call, caller->userId);
    });
    if (refused) return Refusal("failure", "The social id is linked to another account");
    return Success();
}

// Removes the link only when it belongs to the caller. An identity nobody linked and one linked to
// another account get the same refusal.
Answer UnlinkSocialId(const Call& call, const Services& services) {
    auto caller = Authenticate(call, false);
    if (!caller) return SessionExpired(*services);
    auto body = JsonBody(call);
    auto identity = body ? SocialIdentity(*body) : std::nullopt;
    if (!identity) return InvalidInput();
    Store& store = call.backend.store();
    bool removed = false;
    // The lookup and the delete share a transaction, so the link cannot pass to another account
    // between them. The delete names no user and relies on the check before it.
    store.Transaction([&] {
        auto linked = LinkedAccount(store, *identity);
        if (!linked || *linked != caller->userId) return;
        store.Execute("DELETE FROM social_links WHERE social_type = ? AND social_id = ?",
                      {identity->first, identity->second});
        removed = true;
    });
    if (!removed) return Refusal("failure", "The social id is not linked to this account");
    return Success();
}

// Loads accounts, optional sessions and social links from the seed. Records replace stored ones
// with the same key, so a seed can be read again over an existing database. A malformed record
// throws.
void ReadSeed(Backend& backend, const Services& services, const nlohmann::json& seed) {
    Store& store = backend.store();
    auto lifetime = std::chrono::duration_cast<std::chrono::milliseconds>(backend.settings().sessionLifetime);
    for (const auto& account : Member(seed, "accounts")) {
        std::string userId = SeedText(account, "userId");
        std::string password = SeedText(account, "password");
        if (userId.empty() || password.empty())
            throw std::invalid_argument("an account needs userId and password");
        // SeedText has already thrown for a record that is not an object, so the member access
        // here is sound. A "deleted" that is not a boolean throws.
        bool deleted = account.contains("deleted") && account["deleted"].get<bool>();
        store.Execute(
            "INSERT OR REPLACE INTO accounts(user_id, password, deleted, created_at) VALUES(?, ?, ?, ?)",
            {userId, Secrets::Seal(password, services->SealingKey()), std::int64_t{deleted ? 1 : 0},
             NowMs(backend)});
        // The seed gives the token in clear so that a client can use it at once; it is hashed like
        // an issued one. Without a token the account starts with no session.
        std::string token = SeedText(account, "accessToken");
        if (!token.empty())
            store.Execute("INSERT OR REPLACE INTO sessions(token_hash, user_id, expires_at) VALUES(?, ?, ?)",
                          {Secrets::Sha256Hex(token), userId, NowMs(backend) + lifetime.count()});
    }
    for (const auto& link : Member(seed, "socialLinks")) {
        store.Execute("INSERT OR REPLACE INTO social_links(social_type, social_id, user_id) VALUES(?, ?, ?)",
                      {SeedText(link, "socialType"), SeedText(link, "socialId"), SeedText(link, "userId")});
    }
}

// Counts as live the sessions that expire after now, the same test Authenticate makes. Both
// queries are ordered, with the id breaking ties of creation time, so equal states give equal
// dumps.
void DumpState(Backend& backend, nlohmann::json& state) {
    Store& store = backend.store();
    std::int64_t now = NowMs(backend);
    // No password, token or digest leaves the database.
    state["accounts"] = nlohmann::json::array();
    for (const auto& row : store.Query(
             "SELECT a.user_id, a.deleted, (SELECT COUNT(*) FROM sessions s WHERE s.user_id = a.user_id AND "
             "s.expires_at > ?) FROM accounts a ORDER BY a.created_at, a.user_id",
             {now}))
        state["accounts"].push_back({{"userId", Store::Text(row[0])},
                                     {"deleted", Store::Integer(row[1]) != 0},
                                     {"liveSessions", Store::Integer(row[2])}});
    state["socialLinks"] = nlohmann::json::array();
    for (const auto& row : store.Query(
             "SELECT social_type, social_id, user_id FROM social_links ORDER BY social_type, social_id"))
        state["socialLinks"].push_back({{"socialType", Store::Text(row[0])},
                                        {"socialId", Store::Text(row[1])},
                                        {"userId", Store::Text(row[2])}});
}

}  // namespace

// Sets result and reason last, so members of those names passed in are overwritten. The members
// have to be a JSON object.
Answer Success(nlohmann::json members) {
    members["result"] = "success";
    members["reason"] = "";
    return Answer::Json(200, std::move(members));
}

Answer Refusal(std::string result, std::string reason, int status) {
    return Answer::Json(status, {{"result", std::move(result)}, {"reason", std::move(reason)}});
}

Answer InvalidInput(int status) {
    return Refusal("failure", InvalidInputText, status);
}

// The status is 200 until SetExpiryStatus changes it, so clients need to read the result member
// and not rely on an error status.
Answer SessionExpired(const AccountServices& services) {
    return Refusal("failure", AccountServices::SessionExpiredText, services.ExpiryStatus());
}

std::optional<nlohmann::json> JsonBody(const Call& call) {
    if (call.recorded.bodyIncomplete || !Wire::IsUtf8(call.request.body)) return std::nullopt;
    // With exceptions turned off, broken JSON gives a discarded value. That is not an object, so
    // the next test turns it away together with arrays and plain values.
    auto body = nlohmann::json::parse(call.request.body, nullptr, false);
    if (!body.is_object()) return std::nullopt;
    return body;
}

bool ReadText(const nlohmann::json& body, const char* name, std::string& out) {
    out.clear();
    // The contains test comes first because reading a missing key from a const JSON object is
    // undefined. The out text was cleared above, so a missing or null member leaves it empty.
    if (!body.contains(name) || body[name].is_null()) return true;
    if (!body[name].is_string()) return false;
    out = body[name].get<std::string>();
    return true;
}

// Keeps order and duplicates: "a=1&&b" gives (a, "1") and (b, ""), the empty piece being skipped.
// An empty body gives an empty list, not none. One bad piece refuses the whole form.
std::optional<Wire::Pairs> FormBody(const Call& call) {
    if (call.recorded.bodyIncomplete) return std::nullopt;
    const std::string& text = call.request.body;
    Wire::Pairs pairs;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('&', start);
        if (end == std::string::npos) end = text.size();
        std::string_view piece = std::string_view(text).substr(start, end - start);
        start = end + 1;
        if (piece.empty()) continue;
        // Splits at the first "=", so "a=b=c" gives the value "b=c". Without one, substr up to
        // npos takes the whole piece as the name. Decoding follows the split, so an encoded "&" or
        // "=" stays part of its name or value.
        std::size_t equals = piece.find('=');
        auto name = Wire::PercentDecode(piece.substr(0, equals), true);
        auto value = Wire::PercentDecode(
            equals == std::string_view::npos ? std::string_view() : piece.substr(equals + 1), true);
        if (!name || !value || name->empty() || !Wire::IsUtf8(*name) || !Wire::IsUtf8(*value))
            return std::nullopt;
        pairs.emplace_back(std::move(*name), std::move(*value));
    }
    return pairs;
}

// Hashes the presented token and looks for a session with that hash that is unexpired and whose
// account is not deleted. A missing header, another scheme, a bare "Bearer " and a dead token all
// give none, so routes answer them alike.
std::optional<Caller> Authenticate(const Call& call, bool needUserId) {
    std::string authorization = Header(call.request, "Authorization");
    static constexpr std::string_view bearer = "Bearer ";
    if (authorization.size() <= bearer.size() || authorization.compare(0, bearer.size(), bearer) != 0)
        return std::nullopt;
    std::string digest = Secrets::Sha256Hex(std::string_view(authorization).substr(bearer.size()));
    auto rows = call.backend.store().Query(
        "SELECT s.user_id FROM sessions s JOIN accounts a ON a.user_id = s.user_id WHERE s.token_hash = ? "
        "AND s.expires_at > ? AND a.deleted = 0",
        {digest, NowMs(call)});
    if (rows.empty()) return std::nullopt;
    Caller caller{Store::Text(rows[0][0])};
    if (needUserId && Header(call.request, "userId") != caller.userId) return std::nullopt;
    return caller;
}

bool ProvesSocialId(const Call& call, const std::string& socialType, const std::string& socialId) {
    std::string proof = Header(call.request, SocialProof::HeaderName);
    auto proven = SocialProof::Check(call.backend.settings().socialProofKey, proof, socialId,
                                     call.backend.clock().Now());
    // The check yields the type the proof was made for. A proof for another type than the one
    // asked about is refused, and the log then says that it does not hold.
    if (proven && (socialType.empty() || *proven == socialType)) return true;
    call.backend.Log("social id refused on " + call.recorded.path + ": " +
                     (proof.empty() ? "no proof" : "the proof does not hold"));
    return false;
}

// Sums the bytes of the account's rows over four tables and throws when they pass the cap. A total
// of exactly 2097152 bytes still passes; one more is refused.
void CheckStoredBytes(const Call& call, const std::string& userId) {
    // Bytes, not characters: CAST AS BLOB makes length() count them.
    auto rows = call.backend.store().Query(
        "SELECT (SELECT COALESCE(SUM(LENGTH(CAST(items AS BLOB)) + LENGTH(CAST(stamp AS BLOB)) + "
        "LENGTH(CAST(device_id AS BLOB))), 0) FROM cloud_data WHERE user_id = ?1) + "
        "(SELECT COALESCE(SUM(LENGTH(CAST(body AS BLOB)) + LENGTH(CAST(repo_id AS BLOB))), 0) FROM cross_app "
        "WHERE user_id = ?1) + "
        "(SELECT COALESCE(SUM(LENGTH(CAST(social_id AS BLOB))), 0) FROM cross_app_social WHERE user_id = ?1) "
        "+ "
        "(SELECT COALESCE(SUM(LENGTH(CAST(social_type AS BLOB)) + LENGTH(CAST(social_id AS BLOB))), 0) FROM "
        "social_links WHERE user_id = ?1)",
        {userId});
    std::int64_t stored = rows.empty() ? 0 : Store::Integer(rows[0][0]);
    if (stored <= AccountServices::MaxStoredBytes) return;
    throw RouteRefusal(Refusal("failure", "The account's stored data would pass its limit"),
                       "refused a write of account " + userId + " on " + call.recorded.path +
                           ": its stored bytes would be " + std::to_string(stored) + ", over the cap of " +
                           std::to_string(AccountServices::MaxStoredBytes));
}

// Takes the time from the back-end's clock and not from the system, so stored expiries and the
// checks against them follow the same clock.
std::int64_t NowMs(Backend& backend) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(backend.clock().Now().time_since_epoch())
        .count();
}

std::int64_t NowMs(const Call& call) {
    return NowMs(call.backend);
}

std::string IsoDate(std::chrono::system_clock::time_point at) {
    // Counts in ticks of 100 nanoseconds, which is what the seven decimals show. 1.5 seconds after
    // the epoch is 15000000 ticks: second 1, fraction 5000000, printed as
    // "1970-01-01T00:00:01.5000000Z".
    auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count() / 100;
    std::int64_t seconds = ticks / 10'000'000;
    std::int64_t fraction = ticks % 10'000'000;
    // Division rounds towards zero, so a time before 1970 can leave a negative fraction. Tick -1
    // gives second 0 and fraction -1, which becomes second -1 and fraction 9999999, printed as
    // 23:59:59.9999999 of the day before.
    if (fraction < 0) {
        fraction += 10'000'000;
        --seconds;
    }
    std::time_t whole = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&whole, &parts);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%07lldZ", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                  static_cast<long long>(fraction));
    return text;
}

// The milliseconds alone could repeat within one instant; the 12 random hex digits keep such
// stamps apart.
std::string NewStamp(Backend& backend) {
    return std::to_string(NowMs(backend)) + "-" + Secrets::RandomHex(6);
}

const nlohmann::json& Member(const nlohmann::json& seed, const char* name) {
    // Static, because the function returns a reference and the fallback has to outlive the call. A
    // missing member then reads as an empty list and the seed loops do nothing.
    static const nlohmann::json none = nlohmann::json::array();
    return seed.contains(name) ? seed[name] : none;
}

// Stricter than ReadText: a record that is not an object, or a member that is not a text, throws
// and so stops the seed. A missing or null member still reads as empty.
std::string SeedText(const nlohmann::json& record, const char* name) {
    if (!record.is_object()) throw std::invalid_argument("a seed record is a JSON object");
    if (!record.contains(name) || record[name].is_null()) return {};
    return record[name].get<std::string>();
}

// Registers tables, seed reader, state dump and routes. The handlers hold their own copy of the
// shared pointer, so the services live as long as the handlers do.
void RegisterAccountRoutes(Backend& backend, const Services& services) {
    Store::AddSchema(
        "CREATE TABLE IF NOT EXISTS accounts(user_id TEXT PRIMARY KEY, password TEXT NOT NULL, "
        "deleted INTEGER NOT NULL, created_at INTEGER NOT NULL)");
    Store::AddSchema(
        "CREATE TABLE IF NOT EXISTS sessions(token_hash TEXT PRIMARY KEY, user_id TEXT NOT NULL, "
        "expires_at INTEGER NOT NULL)");
    Store::AddSchema(
        "CREATE TABLE IF NOT EXISTS social_links(social_type TEXT NOT NULL, social_id TEXT NOT NULL, "
        "user_id TEXT NOT NULL, PRIMARY KEY(social_type, social_id))");
    backend.AddSeedReader(
        [services](Backend& owner, const nlohmann::json& seed) { ReadSeed(owner, services, seed); });
    backend.AddStateDumper(DumpState);

    backend.Route("GET", "/varnok", [](const Call&) { return Answer::Text(200, ""); });
    backend.Route("POST", "/varnok/auth/CreateId",
                  [services](const Call& call) { return CreateId(call.backend, services); });
    backend.Route("POST", "/varnok/auth/Login",
                  [services](const Call& call) { return Login(call, services); });
    backend.Route("POST", "/varnok/DeleteId",
                  [services](const Call& call) { return DeleteId(call, services); });
    backend.Route("POST", "/varnok/social/GetSocialId",
                  [services](const Call& call) { return GetSocialId(call, services); });
    backend.Route("POST", "/varnok/social/LinkSocialId",
                  [services](const Call& call) { return LinkSocialId(call, services); });
    backend.Route("POST", "/varnok/social/UnlinkSocialId",
                  [services](const Call& call) { return UnlinkSocialId(call, services); });
}

}  // namespace Accounts

// Deletes the rows, so ExpireSession no longer finds these tokens afterwards.
void AccountServices::EndAllSessions() {
    backend_.store().Execute("DELETE FROM sessions");
}

bool AccountServices::ExpireSession(const std::string& accessToken) {
    std::string digest = Secrets::Sha256Hex(accessToken);
    bool found = false;
    backend_.store().Transaction([&] {
        // Looks before the update and inside the same transaction, so the answer fits the row that
        // was changed. The row stays with expiry 0, so expiring the same token again still reports
        // it as found.
        found = !backend_.store().Query("SELECT 1 FROM sessions WHERE token_hash = ?", {digest}).empty();
        backend_.store().Execute("UPDATE sessions SET expires_at = 0 WHERE token_hash = ?", {digest});
    });
    return found;
}

void AccountServices::SetExpiryStatus(int status) {
    // Throws before storing, so a refused status leaves the earlier one in force.
    if (status != 200 && status != 401)
        throw std::invalid_argument("the expiry answer goes out with 200 or 401");
    expiryStatus_ = status;
}

std::shared_ptr<AccountServices> RegisterAccountServices(Backend& backend) {
    auto services = std::make_shared<AccountServices>(backend);
    backend.AddStartHook([services](Backend& owner, std::string& error) {
        const auto& options = owner.options();
        // The configured key file goes first. Otherwise the key lies beside the database: data
        // file "x.db" gives "x.db.key".
        std::filesystem::path file = options.settings.passwordKeyFile;
        if (file.empty() && !options.dataFile.empty()) file = options.dataFile.string() + ".key";
        if (file.empty()) {
            // A database in memory: its passwords die with it, so may its key.
            services->SetSealingKey(Secrets::RandomHex(Secrets::KeyBytes / 2));
            return true;
        }
        // A new key for a database with accounts would lock every one of them out.
        std::error_code missing;
        // The error_code form does not throw; a path that cannot be examined counts as missing.
        // This has to run before LoadOrCreateKey, which would otherwise put a new key in place.
        // Deleted accounts count here too, and a database without accounts may start with a new
        // key.
        if (!std::filesystem::exists(file, missing)) {
            auto rows = owner.store().Query("SELECT COUNT(*) FROM accounts");
            if (!rows.empty() && Store::Integer(rows[0][0]) > 0) {
                error = "the key file " + file.string() +
                        " is missing; the database holds accounts whose passwords only it opens (restore it, "
                        "or move the database away to start over)";
                return false;
            }
        }
        if (owner.settings().socialProofKey.empty())
            owner.Log("no socialProofKey in the settings: every social id is refused");
        auto key = Secrets::LoadOrCreateKey(file, error);
        if (!key) return false;
        services->SetSealingKey(std::move(*key));
        return true;
    });
    backend.AddControlRoute("POST", "/_control/sessions/end", [services](Backend&, const nlohmann::json&) {
        services->EndAllSessions();
        return nlohmann::json::object();
    });
    backend.AddControlRoute(
        "POST", "/_control/sessions/expire", [services](Backend&, const nlohmann::json& body) {
            // A missing or wrongly typed member makes at or get throw, so no session is touched.
            return nlohmann::json{
                {"found", services->ExpireSession(body.at("accessToken").get<std::string>())}};
        });
    backend.AddControlRoute("POST", "/_control/sessions/expiry-status",
                            [services](Backend&, const nlohmann::json& body) {
                                services->SetExpiryStatus(body.at("status").get<int>());
                                return nlohmann::json::object();
                            });
    Accounts::RegisterAccountRoutes(backend, services);
    Accounts::RegisterCloudSave(backend, services);
    Accounts::RegisterCrossApp(backend, services);
    Accounts::RegisterGiftInbox(backend, services);
    Accounts::RegisterRemoteConfig(backend, services);
    return services;
}

}  // namespace TivraBackend
