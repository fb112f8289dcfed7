/*
 * Answers small lookups out of the database, with tables that are filled from a seed.
 * RegisterPlainServices declares the tables, hands ReadSeed and DumpState to the back-end and
 * binds the paths to the handlers. ReadSeed writes the rows the handlers later query, and
 * DumpState gives the same tables back in the seed's shape, so a column added to one belongs in
 * the other. EcpmCap and MessageCentre take their parameters from an enciphered query through
 * EncipheredQuery and SplitPlain, and MessageCentre enciphers its answer with the same key.
 */
#include "server/PlainServices.h"

#include <array>
#include <charconv>
#include <stdexcept>

namespace TivraBackend {
namespace {

const char* const kProtocolVersion = "2.1";

// A missing member and a null both give an empty text. Text comes without its quotes, and any
// other value as its JSON, so a cap may be seeded as "12" or as 12 and is stored alike.
std::string TextMember(const nlohmann::json& record, const char* name) {
    if (!record.contains(name)) return {};
    const auto& value = record[name];
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return {};
    return value.dump();
}

// The whole text must be the number: "12x", "+5", " 5" and an empty text give none, and so does a
// value beyond 64 bits.
std::optional<std::int64_t> ReadInteger(std::string_view text) {
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// An absent section comes back as one shared null value: a loop over it makes no turn and
// is_object() is false, so callers need no check of their own. The result refers into the seed and
// must not outlive it.
const nlohmann::json& Member(const nlohmann::json& seed, const char* name) {
    static const nlohmann::json none;
    return seed.contains(name) ? seed[name] : none;
}

// Each section is optional, and an absent one leaves its table untouched. Rows with a natural key
// replace an earlier row of the same key. Messages have none: each becomes a new row, and the
// growing id keeps the order of the seed.
void ReadSeed(Backend& backend, const nlohmann::json& seed) {
    Store& store = backend.store();
    for (const auto& cap : Member(seed, "ecpmCaps")) {
        store.Execute("INSERT OR REPLACE INTO ecpm_caps(platform, adtype, geo, cap) VALUES(?, ?, ?, ?)",
                      {TextMember(cap, "platform"), TextMember(cap, "adtype"), TextMember(cap, "geo"),
                       TextMember(cap, "cap")});
    }
    for (const auto& message : Member(seed, "messages")) {
        if (!message.is_object()) throw std::invalid_argument("a message is a JSON object");
        nlohmann::json body = message;
        // The receiver lives in its own column, so it is taken out of the body; DumpState puts it
        // back.
        body.erase("vid");
        // A message without a "vid" is meant for everybody. MessageCentre picks up the "*" rows
        // together with the caller's own.
        std::string vid = message.contains("vid") ? TextMember(message, "vid") : "*";
        store.Execute("INSERT INTO messages(vid, body) VALUES(?, ?)", {vid, body.dump()});
    }
    const auto& levels = Member(seed, "userLevels");
    if (levels.is_object()) {
        for (const auto& [vid, level] : levels.items()) {
            store.Execute("INSERT OR REPLACE INTO user_levels(vid, level) VALUES(?, ?)",
                          {vid, static_cast<std::int64_t>(level.get<std::int32_t>())});
        }
    }
    const auto& updates = Member(seed, "updateLists");
    if (updates.is_object()) {
        for (const auto& [appId, list] : updates.items()) {
            // The check is made here because UpdateList passes the stored text on as it is and
            // answers an unknown app with an array too.
            if (!list.is_array()) throw std::invalid_argument("an update list is a JSON array");
            store.Execute("INSERT OR REPLACE INTO update_lists(app_id, body) VALUES(?, ?)",
                          {appId, list.dump()});
        }
    }
    // "level" and "answer" must be there, since at() throws without them. A missing "repoid" or
    // "version" is stored as an empty text.
    for (const auto& level : Member(seed, "levels")) {
        store.Execute(
            "INSERT OR REPLACE INTO levels(repoid, level, version, body) VALUES(?, ?, ?, ?)",
            {TextMember(level, "repoid"), static_cast<std::int64_t>(level.at("level").get<std::int32_t>()),
             TextMember(level, "version"), level.at("answer").dump()});
    }
}

// Each query has a fixed order, so the same rows dump to the same text. The sections are first set
// to an empty array or object, so that an empty table shows as one and not as a missing member.
void DumpState(Backend& backend, nlohmann::json& state) {
    Store& store = backend.store();
    state["ecpmCaps"] = nlohmann::json::array();
    for (const auto& row :
         store.Query("SELECT platform, adtype, geo, cap FROM ecpm_caps ORDER BY platform, adtype, geo"))
        state["ecpmCaps"].push_back({{"platform", Store::Text(row[0])},
                                     {"adtype", Store::Text(row[1])},
                                     {"geo", Store::Text(row[2])},
                                     {"cap", Store::Text(row[3])}});
    state["messages"] = nlohmann::json::array();
    for (const auto& row : store.Query("SELECT vid, body FROM messages ORDER BY id")) {
        // The body was stored as JSON text without its "vid". Parsing it and adding the column
        // again gives the seed's form, with "*" now written out.
        auto message = nlohmann::json::parse(Store::Text(row[1]));
        message["vid"] = Store::Text(row[0]);
        state["messages"].push_back(message);
    }
    state["userLevels"] = nlohmann::json::object();
    for (const auto& row : store.Query("SELECT vid, level FROM user_levels ORDER BY vid"))
        state["userLevels"][Store::Text(row[0])] = Store::Integer(row[1]);
    state["updateLists"] = nlohmann::json::object();
    for (const auto& row : store.Query("SELECT app_id, body FROM update_lists ORDER BY app_id"))
        state["updateLists"][Store::Text(row[0])] = nlohmann::json::parse(Store::Text(row[1]));
    state["levels"] = nlohmann::json::array();
    for (const auto& row :
         store.Query("SELECT repoid, level, version, body FROM levels ORDER BY repoid, level, version"))
        state["levels"].push_back({{"repoid", Store::Text(row[0])},
                                   {"level", Store::Integer(row[1])},
                                   {"version", Store::Text(row[2])},
                                   {"answer", nlohmann::json::parse(Store::Text(row[3]))}});
}

Answer Time(const Call& call) {
    return Answer::Text(200, BackendClock::Stamp(call.backend.clock().Now()));
}

Answer Geo(const Call& call) {
    return Answer::Json(200, {{"country", call.backend.settings().country}});
}

// Tells three failures apart: a missing parameter or a bad number is 400, an unknown level is 404.
// All three columns must match exactly; no version stands in for another.
Answer LevelData(const Call& call) {
    auto repoid = Wire::Find(call.query(), "repoid");
    auto level = Wire::Find(call.query(), "level");
    auto version = Wire::Find(call.query(), "version");
    if (!repoid || !level || !version)
        return Answer::Json(400, {{"detail", "repoid, level and version are needed"}});
    auto number = ReadInteger(*level);
    // Levels are seeded as 32-bit numbers, so a value such as 3000000000 cannot be in the table
    // and is refused before the query.
    if (!number || *number < INT32_MIN || *number > INT32_MAX)
        return Answer::Json(400, {{"detail", "level is no number"}});
    auto rows =
        call.backend.store().Query("SELECT body FROM levels WHERE repoid = ? AND level = ? AND version = ?",
                                   {*repoid, *number, *version});
    if (rows.empty()) return Answer::Json(404, {{"detail", "level not found"}});
    return Answer::Json(200, nlohmann::json::parse(Store::Text(rows[0][0])));
}

// Answers with an empty body and keeps nothing itself; the log and attribution paths need no more
// than the 200.
Answer Recorded(const Call&) {
    return Answer::Text(200, "");
}

// The app id is what call.rest holds. An app without a list gets an empty array and 200, not 404.
Answer UpdateList(const Call& call) {
    auto rows = call.backend.store().Query("SELECT body FROM update_lists WHERE app_id = ?", {call.rest});
    return Answer::Json(
        200, rows.empty() ? nlohmann::json::array() : nlohmann::json::parse(Store::Text(rows[0][0])));
}

// The enciphered "data" value of the query, deciphered and split; none when it does not.
std::optional<Wire::Pairs> EncipheredQuery(const Call& call) {
    // A missing "data" and one that does not decipher both end as none, so the callers answer the
    // two cases with the same 400.
    auto data = Wire::Find(call.query(), "data");
    if (!data) return std::nullopt;
    auto plain = Wire::Decipher(*data, call.backend.settings().requestKey);
    if (!plain) return std::nullopt;
    return SplitPlain(*plain);
}

Answer EcpmCap(const Call& call) {
    auto query = EncipheredQuery(call);
    if (!query) return Answer::Json(400, {{"detail", "the query does not decipher"}});
    auto platform = Wire::Find(*query, "platform");
    auto adtype = Wire::Find(*query, "adtype");
    auto geo = Wire::Find(*query, "geo");
    if (!platform || !adtype || !geo)
        return Answer::Json(400, {{"detail", "platform, adtype and geo are needed"}});
    // The most specific cap first: platform, then ad type, then region fall back to "*".
    for (const auto& p : {*platform, std::string("*")}) {
        for (const auto& a : {*adtype, std::string("*")}) {
            for (const auto& g : {*geo, std::string("*")}) {
                auto rows = call.backend.store().Query(
                    "SELECT cap FROM ecpm_caps WHERE platform = ? AND adtype = ? AND geo = ?", {p, a, g});
                if (!rows.empty()) return Answer::Text(200, Store::Text(rows[0][0]));
            }
        }
    }
    return Answer::Json(404, {{"detail", "no cap"}});
}

Answer MessageCentre(const Call& call) {
    auto query = EncipheredQuery(call);
    if (!query) return Answer::Json(400, {{"detail", "the query does not decipher"}});
    auto protocol = Wire::Find(*query, "protocolVer");
    auto vid = Wire::Find(*query, "vid");
    // The version must match as text, so "2.10" or "2" is refused. An empty "vid" that is present
    // passes.
    if (!protocol || *protocol != kProtocolVersion || !vid)
        return Answer::Json(400, {{"detail", "protocolVer 2.1 and vid are needed"}});
    Store& store = call.backend.store();
    // A user without a row has level 0, so an unknown "vid" is no error and still gets the
    // messages for everybody.
    auto levels = store.Query("SELECT level FROM user_levels WHERE vid = ?", {*vid});
    nlohmann::json record = {{"protocolVer", kProtocolVersion},
                             {"userLv", levels.empty() ? 0 : Store::Integer(levels[0][0])},
                             {"message", nlohmann::json::array()}};
    for (const auto& row :
         store.Query("SELECT body FROM messages WHERE vid = ? OR vid = '*' ORDER BY id", {*vid})) {
        auto message = nlohmann::json::parse(Store::Text(row[0]));
        for (const char* name : {"title", "desc"}) {
            // Only these two members are percent-encoded; the rest of the message goes out as
            // stored. TextMember first turns a value that is no text into one.
            if (message.contains(name)) message[name] = Wire::PercentEncode(TextMember(message, name));
        }
        record["message"].push_back(message);
    }
    Answer answer = Answer::Json(200, std::move(record));
    // The body sent is the enciphered text, not JSON, so the content type that Json() set is
    // replaced.
    answer.contentType = "text/plain";
    // The key is copied into the function, which then does not depend on the settings or on this
    // call still being there when it runs.
    std::string key = call.backend.settings().requestKey;
    // The answer keeps the plain record, and this function makes the enciphered text from it.
    // Bytes that are not valid UTF-8 are replaced; with the default handler dump() would throw on
    // them.
    answer.encode = [key](const nlohmann::json& plain) {
        return Wire::Encipher(plain.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), key)
            .value_or("");
    };
    return answer;
}

}  // namespace

// Pairs keep their order and repeated names stay. "a=1&&b" gives (a, "1") and (b, ""): the empty
// piece is dropped, and a piece without "=" is a name with an empty value.
Wire::Pairs SplitPlain(std::string_view text) {
    Wire::Pairs pairs;
    std::size_t start = 0;
    // The last piece sets end to the size, so start becomes size + 1 and the loop stops. With "<="
    // a trailing "&" costs one more turn with an empty piece, which is skipped.
    while (start <= text.size()) {
        std::size_t end = text.find('&', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view piece = text.substr(start, end - start);
        if (!piece.empty()) {
            std::size_t equals = piece.find('=');
            pairs.emplace_back(
                std::string(piece.substr(0, equals)),
                equals == std::string_view::npos ? std::string() : std::string(piece.substr(equals + 1)));
        }
        start = end + 1;
    }
    return pairs;
}

// The composite keys below are what ReadSeed's INSERT OR REPLACE works on. Without them a repeated
// seed would add second rows instead of replacing the first.
void RegisterPlainServices(Backend& backend) {
    Store::AddSchema(
        "CREATE TABLE IF NOT EXISTS ecpm_caps(platform TEXT NOT NULL, adtype TEXT NOT NULL, geo TEXT NOT "
        "NULL, "
        "cap TEXT NOT NULL, PRIMARY KEY(platform, adtype, geo))");
    Store::AddSchema(
        "CREATE TABLE IF NOT EXISTS messages(id INTEGER PRIMARY KEY AUTOINCREMENT, vid TEXT NOT NULL, "
        "body TEXT NOT NULL)");
    Store::AddSchema("CREATE TABLE IF NOT EXISTS user_levels(vid TEXT PRIMARY KEY, level INTEGER NOT NULL)");
    Store::AddSchema("CREATE TABLE IF NOT EXISTS update_lists(app_id TEXT PRIMARY KEY, body TEXT NOT NULL)");
    Store::AddSchema(
        "CREATE TABLE IF NOT EXISTS levels(repoid TEXT NOT NULL, level INTEGER NOT NULL, version TEXT NOT "
        "NULL, "
        "body TEXT NOT NULL, PRIMARY KEY(repoid, level, version))");
    backend.AddSeedReader(ReadSeed);
    backend.AddStateDumper(DumpState);

    backend.Route("GET", "/api/time.php", Time);
    backend.Route("GET", "/api/geo", Geo);
    backend.Route("GET", "/api/level", LevelData);
    backend.Route("GET", "/log/", Recorded);
    backend.Route("GET", "/log", Recorded);
    backend.Route("GET", "/af/impression/", Recorded, true);
    backend.Route("GET", "/af/click/", Recorded, true);
    // One handler serves both paths, so an app id gets the same list under either.
    backend.Route("GET", "/api/storeupdate/", UpdateList, true);
    backend.Route("GET", "/test/api/storeupdate/", UpdateList, true);
    backend.Route("GET", "/api/v1/ecpm_cap", EcpmCap);
    backend.Route("GET", "/api/v2/profile", MessageCentre);
}

}  // namespace TivraBackend
