// The account services over real HTTP: accounts and social links, cloud save, the
// cross-app profile, the gift inbox and remote configuration, with their state checked
// through the state dump and the database file.
#include <sys/stat.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "server/AccountServices.h"
#include "server/SocialProof.h"
#include "tests/server/BackendTestSupport.h"

namespace backend_tests {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr const char* kApiKey = "rc-test-key-0f1e2d3c";
constexpr const char* kProofKey = "social-proof-test-key-7c1d90e4b2a85f36";

struct Out {
    long status = 0;
    json body;
    std::string text;
    std::string headers;
};

struct Session {
    std::string userId;
    std::string password;
    std::string token;
};

std::vector<std::string> Auth(const Session& session) {
    return {"Authorization: Bearer " + session.token, "userId: " + session.userId};
}

// The proof header of a signed-in social id, valid for an hour.
std::string Proof(const std::string& type, const std::string& id, const char* key = kProofKey) {
    return std::string(TivraBackend::SocialProof::HeaderName) + ": " +
           TivraBackend::SocialProof::Issue(key, type, id, std::chrono::system_clock::now() + 1h);
}

std::vector<std::string> With(std::vector<std::string> headers, const std::string& more) {
    headers.push_back(more);
    return headers;
}

std::string Gzip(const std::string& text) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&stream, text.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class AccountServiceTest : public ::testing::Test {
  protected:
    void SetUp() override { Start(); }
    void TearDown() override { Stop(); }

    void Start(bool control = false) {
        TivraBackend::BackendOptions options;
        options.dataFile = folder_.root() / "backend.db";
        options.settings.requestKey = kRequestKey;
        options.settings.remoteConfigApiKey = kApiKey;
        options.settings.socialProofKey = kProofKey;
        options.control = control;
        options.log = [this](const std::string& line) {
            std::lock_guard lock(logMutex_);
            log_.push_back(line);
        };
        backend_ = std::make_unique<TivraBackend::Backend>(options);
        TivraBackend::RegisterPlainServices(*backend_);
        services_ = TivraBackend::RegisterAccountServices(*backend_);
        ASSERT_TRUE(backend_->Start());
    }
    void Stop() {
        if (backend_) backend_->Stop();
        backend_.reset();
    }

    Out Post(const std::string& path, const std::string& body = "", std::vector<std::string> headers = {}) {
        FetchOptions options;
        options.method = "POST";
        options.body = body;
        options.headers = std::move(headers);
        auto reply = Fetch(backend_->Url(path), options);
        EXPECT_EQ(reply.code, CURLE_OK) << path;
        Out out{reply.status, json::parse(reply.body, nullptr, false), reply.body, reply.headers};
        return out;
    }
    Out PostJson(const std::string& path, const json& body, std::vector<std::string> headers = {}) {
        return Post(path, body.dump(), std::move(headers));
    }
    Out PostForm(const std::string& path, const std::string& form, const Session& session) {
        auto headers = Auth(session);
        headers.push_back("Content-Type: application/x-www-form-urlencoded");
        headers.push_back("Content-Encoding: gzip");
        return Post(path, Gzip(form), headers);
    }

    Session Create() {
        auto out = Post("/varnok/auth/CreateId");
        EXPECT_EQ(out.status, 200);
        EXPECT_EQ(out.body["result"], "success");
        return {out.body["userId"], out.body["password"], out.body["accessToken"]};
    }

    json State() { return backend_->DumpState(); }
    json AccountState(const std::string& userId) {
        json state = State();
        for (const auto& account : state["accounts"])
            if (account["userId"] == userId) return account;
        return nullptr;
    }
    std::vector<std::string> LogLines() {
        std::lock_guard lock(logMutex_);
        return log_;
    }

    testing_support::TempFolder folder_{"accounts"};
    std::unique_ptr<TivraBackend::Backend> backend_;
    std::shared_ptr<TivraBackend::AccountServices> services_;
    std::mutex logMutex_;
    std::vector<std::string> log_;
};

void ExpectWord(const Out& out, const std::string& word, long status = 200) {
    EXPECT_EQ(out.status, status) << out.text.substr(0, 400);
    EXPECT_EQ(out.body.value("result", std::string("(none)")), word) << out.text.substr(0, 400);
    EXPECT_NE(out.headers.find("Content-Type: application/json"), std::string::npos) << out.headers;
}

void ExpectExpired(const Out& out, long status = 200) {
    EXPECT_EQ(out.status, status) << out.text;
    EXPECT_EQ(out.body, json({{"result", "failure"}, {"reason", "Invalid authentication credentials"}}))
        << out.text;
}

TEST_F(AccountServiceTest, AccountsAndSocialLinksFollowTheirRules) {
    Session a = Create();
    Session b = Create();
    EXPECT_TRUE(IsLowerHex(a.userId, 24)) << a.userId;
    EXPECT_EQ(a.password.size(), 32u);
    EXPECT_NE(a.userId, b.userId);
    EXPECT_NE(a.token, b.token);

    const json facebook = {{"socialType", "FACEBOOK"}, {"socialId", "fb-1"}};
    // Every social call proves its id, as a signed-in login bridge does.
    auto bearer = [](const Session& s, const std::string& type = "FACEBOOK", const std::string& id = "fb-1") {
        return std::vector<std::string>{"Authorization: Bearer " + s.token, Proof(type, id)};
    };
    struct Step {
        const char* name;
        std::function<Out()> send;
        const char* word;
        std::function<void()> after;
    };
    auto linkOf = [&](const std::string& id) -> std::string {
        json state = State();
        for (const auto& link : state["socialLinks"])
            if (link["socialId"] == id) return link["userId"];
        return "";
    };
    std::vector<Step> steps = {
        {"login",
         [&] {
             return PostJson("/varnok/auth/Login", {{"userId", a.userId}, {"password", a.password}});
         },
         "success", [&] { EXPECT_EQ(AccountState(a.userId)["liveSessions"], 2); }},
        {"wrong password",
         [&] {
             return PostJson("/varnok/auth/Login", {{"userId", a.userId}, {"password", "x" + a.password}});
         },
         "failure", [&] { EXPECT_EQ(AccountState(a.userId)["liveSessions"], 2); }},
        {"unknown id",
         [&] {
             return PostJson("/varnok/auth/Login",
                             {{"userId", "0123456789abcdef01234567"}, {"password", "p"}});
         },
         "failure", [] {}},
        {"social lookup before linking",
         [&] { return PostJson("/varnok/social/GetSocialId", facebook, bearer(b)); }, "not found", [] {}},
        {"link",
         [&] {
             return PostJson("/varnok/social/LinkSocialId",
                             {{"socialType", "FACEBOOK"}, {"socialId", "fb-1"}, {"previousId", ""}},
                             bearer(a));
         },
         "success", [&] { EXPECT_EQ(linkOf("fb-1"), a.userId); }},
        {"refused move",
         [&] {
             return PostJson("/varnok/social/LinkSocialId",
                             {{"socialType", "FACEBOOK"}, {"socialId", "fb-1"}, {"previousId", "someone"}},
                             bearer(b));
         },
         "failure", [&] { EXPECT_EQ(linkOf("fb-1"), a.userId); }},
        {"social lookup hands the password back",
         [&] { return PostJson("/varnok/social/GetSocialId", facebook, bearer(b)); }, "success", [] {}},
        {"move with previousId",
         [&] {
             return PostJson("/varnok/social/LinkSocialId",
                             {{"socialType", "FACEBOOK"}, {"socialId", "fb-1"}, {"previousId", a.userId}},
                             bearer(b));
         },
         "success", [&] { EXPECT_EQ(linkOf("fb-1"), b.userId); }},
        {"unlink of another's link",
         [&] { return PostJson("/varnok/social/UnlinkSocialId", facebook, bearer(a)); }, "failure",
         [&] { EXPECT_EQ(linkOf("fb-1"), b.userId); }},
        {"unlink", [&] { return PostJson("/varnok/social/UnlinkSocialId", facebook, bearer(b)); }, "success",
         [&] { EXPECT_EQ(linkOf("fb-1"), ""); }},
        {"relink before delete",
         [&] {
             return PostJson("/varnok/social/LinkSocialId",
                             {{"socialType", "GOOGLE"}, {"socialId", "g-1"}, {"previousId", ""}},
                             bearer(a, "GOOGLE", "g-1"));
         },
         "success", [] {}},
        {"delete", [&] { return Post("/varnok/DeleteId", "", bearer(a)); }, "success",
         [&] {
             EXPECT_EQ(AccountState(a.userId)["deleted"], true);
             EXPECT_EQ(AccountState(a.userId)["liveSessions"], 0);
             EXPECT_EQ(linkOf("g-1"), "");
         }},
        {"login of the deleted account",
         [&] {
             return PostJson("/varnok/auth/Login", {{"userId", a.userId}, {"password", a.password}});
         },
         "deleted", [] {}},
        {"token of the deleted account", [&] { return Post("/varnok/DeleteId", "", bearer(a)); }, "failure",
         [] {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        auto out = step.send();
        ExpectWord(out, step.word);
        step.after();
        if (std::string(step.name) == "social lookup hands the password back") {
            EXPECT_EQ(out.body["userId"], a.userId);
            EXPECT_EQ(out.body["password"], a.password);
        }
        if (std::string(step.name) == "login") {
            EXPECT_EQ(out.body["accessToken"].get<std::string>().size(), 64u);
        }
    }

    // The probe and unreadable bodies.
    auto head = Fetch(backend_->Url("/varnok"), FetchOptions{"HEAD"});
    EXPECT_EQ(head.status, 200);
    for (const char* body : {"", "not json", "[1]", "{\"userId\":5,\"password\":\"p\"}"}) {
        auto out = Post("/varnok/auth/Login", body);
        EXPECT_EQ(out.status, 400) << body;
        EXPECT_EQ(out.body, json({{"result", "failure"}, {"reason", "Invalid input"}})) << body;
    }
}

TEST_F(AccountServiceTest, EveryAuthenticatedRouteAnswersAnExpiredSessionWithStatus200) {
    Session own = Create();
    Session other = Create();
    Session ended = Create();
    Session expiredOne = Create();
    services_->ExpireSession(expiredOne.token);
    const std::vector<std::string> routes = {"/varnok/DeleteId",     "/varnok/social/GetSocialId",
                                             "/mirrane/LoadData",    "/mirrane/UpdateDeviceId",
                                             "/mirrane/UpdateData",  "/quibel/user/Read",
                                             "/quibel/user/ReadAll", "/yulen/LoadItems",
                                             "/yulen/ReceiveItems",  "/mirrane/ReplaceDataIfNotEqual"};
    struct Case {
        const char* name;
        std::vector<std::string> headers;
        bool accountRoutesToo;  // the account routes do not look at "userId"
    };
    const std::vector<Case> cases = {
        {"no token", {"userId: " + own.userId}, true},
        {"not a bearer", {"Authorization: Basic " + own.token, "userId: " + own.userId}, true},
        {"unknown token", {"Authorization: Bearer 00" + own.token.substr(2), "userId: " + own.userId}, true},
        {"one token expired", Auth(expiredOne), true},
        {"token of another account than userId",
         {"Authorization: Bearer " + other.token, "userId: " + own.userId},
         false},
        {"no userId", {"Authorization: Bearer " + own.token}, false},
    };
    for (const auto& c : cases) {
        for (const auto& route : routes) {
            if (!c.accountRoutesToo && route.rfind("/varnok", 0) == 0) continue;
            SCOPED_TRACE(std::string(c.name) + " " + route);
            ExpectExpired(PostJson(route, {{"deviceId", "d"}, {"itemId", "x"}}, c.headers));
        }
    }

    // A fixed clock past the lifetime ends every session; the fault sends it with 401.
    backend_->clock().Fix(std::chrono::system_clock::now() + 24h + 1s);
    ExpectExpired(Post("/yulen/LoadItems", "", Auth(own)));
    backend_->clock().Fix(std::chrono::system_clock::now() + 24h - 1min);
    ExpectWord(Post("/yulen/LoadItems", "", Auth(own)), "success");
    services_->SetExpiryStatus(401);
    ExpectExpired(Post("/yulen/LoadItems", "", Auth(expiredOne)), 401);
    services_->SetExpiryStatus(200);
    services_->EndAllSessions();
    ExpectExpired(Post("/yulen/LoadItems", "", Auth(ended)));
    ExpectExpired(Post("/yulen/LoadItems", "", Auth(own)));
}

TEST_F(AccountServiceTest, SessionControlAndResultWordsOverTheControlRoutes) {
    Stop();
    Start(true);
    Session one = Create();
    Session two = Create();
    auto control = [&](const std::string& path, const json& body) {
        return PostJson("/_control/" + path, body);
    };
    EXPECT_EQ(control("sessions/expire", {{"accessToken", one.token}}).body["found"], true);
    ExpectExpired(Post("/yulen/LoadItems", "", Auth(one)));
    EXPECT_EQ(control("sessions/expiry-status", {{"status", 401}}).status, 200);
    ExpectExpired(Post("/yulen/LoadItems", "", Auth(one)), 401);
    EXPECT_EQ(control("sessions/expiry-status", {{"status", 302}}).status, 400);
    ExpectWord(Post("/yulen/LoadItems", "", Auth(two)), "success");
    control("sessions/end", json::object());
    ExpectExpired(Post("/yulen/LoadItems", "", Auth(two)), 401);

    // Result words of these routes, and one left out.
    Session three = Create();
    const std::vector<json> words = {{{"result", "failure"}, {"reason", "anything"}},
                                     {{"result", "deleted"}},
                                     {{"result", "not found"}},
                                     {{"result", "firstSync"}},
                                     {{"result", "No Need for Data Sync"}},
                                     {{"result", nullptr}}};
    for (const auto& word : words) {
        json fault = {{"kind", "resultWord"}, {"path", "/varnok/auth/Login"}};
        fault.update(word);
        ASSERT_EQ(control("faults", fault).status, 200) << fault.dump();
        auto out = PostJson("/varnok/auth/Login", {{"userId", three.userId}, {"password", three.password}});
        if (word["result"].is_null()) {
            EXPECT_FALSE(out.body.contains("result")) << out.text;
        } else {
            EXPECT_EQ(out.body["result"], word["result"]);
        }
        if (word.contains("reason")) {
            EXPECT_EQ(out.body["reason"], "anything");
        }
        EXPECT_TRUE(out.body.contains("accessToken"));
    }
}

TEST_F(AccountServiceTest, CloudSaveBelongsToTheCurrentDevice) {
    Session s = Create();
    auto load = [&](const std::string& device, const std::string& stamp, int count) {
        return PostJson("/mirrane/LoadDataIfNotEqual",
                        {{"deviceId", device}, {"lastUpdatedAt", stamp}, {"keyCounts", count}}, Auth(s));
    };
    auto cloud = [&] { return State()["cloudData"][0]; };

    ExpectWord(load("d1", "", 0), "firstSync");
    auto replaced =
        PostForm("/mirrane/ReplaceDataIfNotEqual",
                 "deviceId=d1&lastUpdatedAt=&clientData[Coins@0]=%7b%22v%22%3a1%7d&clientData[Name@0]="
                 "a+b%2c%20c",
                 s);
    ExpectWord(replaced, "success");
    std::string stamp = replaced.body["lastUpdatedAt"];
    EXPECT_EQ(cloud()["items"], json({{"Coins@0", "{\"v\":1}"}, {"Name@0", "a b, c"}}));
    EXPECT_EQ(cloud()["deviceId"], "d1");

    struct Case {
        const char* name;
        std::string device;
        bool sameStamp;
        int count;
        bool equal;
    };
    for (const auto& c : std::vector<Case>{{"all match", "d1", true, 2, true},
                                           {"other stamp", "d1", false, 2, false},
                                           {"other count", "d1", true, 3, false},
                                           {"other device", "d2", true, 2, false}}) {
        SCOPED_TRACE(c.name);
        auto out = load(c.device, c.sameStamp ? stamp : "old", c.count);
        ExpectWord(out, "success");
        EXPECT_EQ(out.body["isEqual"], c.equal);
        EXPECT_EQ(out.body["lastUpdatedAt"], stamp);
        EXPECT_EQ(out.body.contains("serverData"), !c.equal);
        if (!c.equal) {
            EXPECT_EQ(out.body["serverData"], cloud()["items"]);
        }
    }
    auto plain = PostJson("/mirrane/LoadData", {{"deviceId", "d1"}, {"lastUpdatedAt", stamp}}, Auth(s));
    EXPECT_EQ(plain.body["isEqual"], true);
    EXPECT_EQ(plain.body["serverData"], cloud()["items"]);

    // The same items again: nothing to do, the stamp stays.
    auto same = PostForm("/mirrane/ReplaceDataIfNotEqual",
                         "deviceId=d1&clientData[Name@0]=a+b%2c+c&clientData[Coins@0]=%7b%22v%22%3a1%7d", s);
    ExpectWord(same, "No Need for Data Sync");
    EXPECT_EQ(cloud()["lastUpdatedAt"], stamp);

    auto updated =
        PostForm("/mirrane/UpdateData", "deviceId=d1&maps[Coins@0]=%7b%22v%22%3a2%7d&maps[Gem@0]=7", s);
    ExpectWord(updated, "success");
    EXPECT_NE(updated.body["lastUpdatedAt"], stamp);
    EXPECT_EQ(cloud()["lastUpdatedAt"], updated.body["lastUpdatedAt"]);
    EXPECT_EQ(cloud()["items"], json({{"Coins@0", "{\"v\":2}"}, {"Gem@0", "7"}, {"Name@0", "a b, c"}}));

    // Another device is refused until it makes itself current.
    for (const char* path : {"/mirrane/UpdateData", "/mirrane/ReplaceDataIfNotEqual"}) {
        std::string member = std::string(path) == "/mirrane/UpdateData" ? "maps" : "clientData";
        auto out = PostForm(path, "deviceId=d2&" + member + "[Coins@0]=9", s);
        ExpectWord(out, "failure");
        EXPECT_EQ(out.body["reason"], "Unauthorized device");
    }
    EXPECT_EQ(cloud()["items"]["Coins@0"], "{\"v\":2}");
    ExpectWord(PostJson("/mirrane/UpdateDeviceId", {{"deviceId", "d2"}}, Auth(s)), "success");
    EXPECT_EQ(cloud()["deviceId"], "d2");
    ExpectWord(PostForm("/mirrane/UpdateData", "deviceId=d2&maps[Coins@0]=9", s), "success");
    EXPECT_EQ(cloud()["items"]["Coins@0"], "9");
    auto old = PostForm("/mirrane/UpdateData", "deviceId=d1&maps[Coins@0]=1", s);
    EXPECT_EQ(old.body["reason"], "Unauthorized device");
}

TEST_F(AccountServiceTest, CloudUploadsReadGzipFormsAndRefuseBrokenOnes) {
    Session s = Create();
    // A form past the library's 8 KiB form limit, compressed by the stock gzip command.
    std::string big(20000, 'x');
    std::string form = "deviceId=d1&clientData[Big@0]=" + big + "&clientData[Blank@0]=a+b";
    folder_.Write("form.txt", form);
    std::string command = "gzip -n -c '" + (folder_.root() / "form.txt").string() + "' > '" +
                          (folder_.root() / "form.gz").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto headers = Auth(s);
    headers.push_back("Content-Type: application/x-www-form-urlencoded");
    headers.push_back("Content-Encoding: gzip");
    ExpectWord(Post("/mirrane/ReplaceDataIfNotEqual", ReadBytes(folder_.root() / "form.gz"), headers),
               "success");
    EXPECT_EQ(State()["cloudData"][0]["items"], json({{"Big@0", big}, {"Blank@0", "a b"}}));

    // A bomb: 9 MiB of zeros inflate past the cap.
    auto bomb =
        Post("/mirrane/UpdateData", Gzip("deviceId=d1&maps[A@0]=" + std::string(9 << 20, '0')), headers);
    EXPECT_EQ(bomb.status, 413);

    struct Case {
        const char* name;
        std::string body;
        bool gzip;
    };
    const std::vector<Case> broken = {
        {"broken escape", "deviceId=d1&clientData[A@0]=%zz", true},
        {"no device", "clientData[A@0]=1", true},
        {"unknown member", "deviceId=d1&other=1", true},
        {"unclosed bracket", "deviceId=d1&clientData[A@0=1", true},
        {"repeated item", "deviceId=d1&clientData[A@0]=1&clientData[A@0]=2", true},
        {"not UTF-8", "deviceId=d1&clientData[A@0]=%ff", true},
        {"not gzip", "deviceId=d1&clientData[A@0]=1", false},
        {"empty", "", true},
    };
    for (const auto& c : broken) {
        SCOPED_TRACE(c.name);
        auto out = Post("/mirrane/ReplaceDataIfNotEqual", c.gzip && !c.body.empty() ? Gzip(c.body) : c.body,
                        headers);
        EXPECT_EQ(out.status, 200);
        EXPECT_EQ(out.body, json({{"result", "failure"}, {"reason", "Invalid input"}})) << out.text;
    }
    EXPECT_EQ(State()["cloudData"][0]["items"]["Blank@0"], "a b");
    // The JSON routes answer an unreadable body with 400.
    auto bad = Post("/mirrane/LoadDataIfNotEqual", "{\"deviceId\":\"d1\",\"keyCounts\":\"two\"}", Auth(s));
    EXPECT_EQ(bad.status, 400);
    EXPECT_EQ(bad.body["reason"], "Invalid input");
}

TEST_F(AccountServiceTest, CrossAppRecordsMergeOverLinkedAccounts) {
    Session a = Create();
    Session b = Create();
    const std::string date = "####-##-##T##:##:##.#######Z";

    auto own = PostJson("/quibel/user/Read", {{"repoId", "hexa"}, {"socialId", "empty"}}, Auth(a));
    ExpectWord(own, "success");
    ASSERT_EQ(own.body["user"].size(), 1u);
    const auto& made = own.body["user"][0];
    EXPECT_EQ(made["userId"], a.userId);
    EXPECT_EQ(made["purchaseCount"], 0);
    EXPECT_EQ(made["isRich"], false);
    for (const char* name : {"createdAt", "updatedAt", "lastPurchaseAt"})
        EXPECT_TRUE(HasShape(made[name].get<std::string>(), date)) << made[name];

    const std::string g7 = Proof("GOOGLE", "g-7");
    ExpectWord(
        PostJson("/quibel/user/UpdateSocial", {{"repoId", "hexa"}, {"socialId", "g-7"}}, With(Auth(a), g7)),
        "success");
    ExpectWord(
        PostJson("/quibel/user/UpdateSocial", {{"repoId", "hexa"}, {"socialId", "g-7"}}, With(Auth(b), g7)),
        "success");
    auto bought =
        PostJson("/quibel/user/UpdatePurchase",
                 {{"repoId", "hexa"}, {"purchaseItem", "coins_100"}, {"purchaseSum", "0.99"}}, Auth(a));
    ExpectWord(bought, "success");
    EXPECT_EQ(bought.body["user"]["isRich"], true);
    EXPECT_EQ(bought.body["user"]["purchaseCount"], 1);
    EXPECT_EQ(bought.body["user"]["lastPurchaseItem"], "coins_100");
    EXPECT_TRUE(HasShape(bought.body["user"]["lastPurchaseAt"].get<std::string>(), date))
        << bought.body["user"]["lastPurchaseAt"];
    ExpectWord(PostJson("/quibel/user/UpdatePurchase",
                        {{"repoId", "hexa"}, {"purchaseItem", "coins_500"}, {"purchaseSum", "4"}}, Auth(b)),
               "success");
    ExpectWord(PostJson("/quibel/user/UpdatePurchase",
                        {{"repoId", "other-app"}, {"purchaseItem", "x"}, {"purchaseSum", "2.5"}}, Auth(b)),
               "success");

    auto merged = PostJson("/quibel/user/Read", {{"repoId", "hexa"}, {"socialId", "g-7"}}, With(Auth(a), g7));
    ASSERT_EQ(merged.body["user"].size(), 2u);
    EXPECT_EQ(merged.body["user"][0]["userId"], a.userId);
    EXPECT_EQ(merged.body["user"][1]["userId"], b.userId);
    auto alone = PostJson("/quibel/user/Read", {{"repoId", "hexa"}, {"socialId", "empty"}}, Auth(a));
    EXPECT_EQ(alone.body["user"].size(), 1u);
    auto totals = PostJson("/quibel/user/ReadAll", {{"socialId", "g-7"}}, With(Auth(a), g7));
    ExpectWord(totals, "success");
    EXPECT_EQ(totals.body["response"]["purchaseCount"], 3);
    EXPECT_NEAR(totals.body["response"]["purchaseSum"].get<double>(), 7.49, 1e-4);

    for (const char* price : {"abc", "1,99", "", "$0.99", "1e3", "-1", "nan", "0.99 "}) {
        SCOPED_TRACE(price);
        ExpectWord(PostJson("/quibel/user/UpdatePurchase",
                            {{"repoId", "hexa"}, {"purchaseItem", "x"}, {"purchaseSum", price}}, Auth(a)),
                   "failure");
    }
    auto after = PostJson("/quibel/user/Read", {{"repoId", "hexa"}, {"socialId", "empty"}}, Auth(a));
    EXPECT_EQ(after.body["user"][0]["purchaseCount"], 1);

    auto replaced =
        PostJson("/quibel/user/Replace",
                 {{"repoId", "hexa"}, {"newData", {{"userId", b.userId}, {"dataMap", {{"k", 1}}}}}}, Auth(a));
    EXPECT_EQ(replaced.body["user"]["userId"], a.userId);
    EXPECT_EQ(replaced.body["user"]["dataMap"], json({{"k", 1}}));
    ExpectWord(Post("/quibel/user/Create", "", Auth(a)), "success");
}

TEST_F(AccountServiceTest, GiftsAreClaimedOnceAndAllOrNothing) {
    Session s = Create();
    Session other = Create();
    auto items = [&](const Session& who) { return Post("/yulen/LoadItems", "", Auth(who)).body["items"]; };
    // Every new account finds the welcome gift from the packaged seed... here, from this seed.
    ASSERT_TRUE(items(s).empty());
    backend_->Seed(
        {{"welcomeGifts",
          {{{"type", "inventory"}, {"itemId", "coin"}, {"itemName", "Coins"}, {"itemCount", 100}}}},
         {"gifts",
          {{{"_id", "aaaaaaaaaaaaaaaaaaaaaaa1"}, {"userId", s.userId}, {"type", "shop"}, {"itemId", "pack"}},
           {{"_id", "aaaaaaaaaaaaaaaaaaaaaaa2"}, {"userId", s.userId}, {"type", "shop"}, {"itemId", "pack2"}},
           {{"_id", "aaaaaaaaaaaaaaaaaaaaaaa3"}, {"userId", s.userId}, {"type", "shop"}, {"itemId", "pack3"}},
           {{"_id", "bbbbbbbbbbbbbbbbbbbbbbb1"}, {"userId", other.userId}, {"type", "shop"}}}}});
    Session fresh = Create();
    auto welcome = items(fresh);
    ASSERT_EQ(welcome.size(), 1u);
    EXPECT_TRUE(IsLowerHex(welcome[0]["_id"].get<std::string>(), 24)) << welcome[0]["_id"];
    EXPECT_EQ(welcome[0]["itemCount"], 100);
    EXPECT_EQ(welcome[0]["itemId"], "coin");

    auto claimed = [&](const std::string& id) {
        json state = State();
        for (const auto& gift : state["gifts"])
            if (gift["_id"] == id) return gift["claimed"].get<bool>();
        return false;
    };
    auto one = [&](const std::string& id) {
        return PostJson("/yulen/ReceiveItems", {{"itemId", id}}, Auth(s));
    };
    auto many = [&](const json& ids) {
        return PostJson("/yulen/ReceiveMultipleItems", {{"itemIds", ids}}, Auth(s));
    };
    ExpectWord(one("aaaaaaaaaaaaaaaaaaaaaaa1"), "success");
    ExpectWord(one("aaaaaaaaaaaaaaaaaaaaaaa1"), "failure");  // claimed once only
    ExpectWord(one("bbbbbbbbbbbbbbbbbbbbbbb1"), "failure");  // another account's
    ExpectWord(one("cccccccccccccccccccccccc"), "failure");  // unknown
    EXPECT_EQ(items(s).size(), 2u);
    struct Case {
        const char* name;
        json ids;
    };
    for (const auto& c :
         std::vector<Case>{{"one already claimed", {"aaaaaaaaaaaaaaaaaaaaaaa2", "aaaaaaaaaaaaaaaaaaaaaaa1"}},
                           {"repeated id", {"aaaaaaaaaaaaaaaaaaaaaaa2", "aaaaaaaaaaaaaaaaaaaaaaa2"}},
                           {"foreign id", {"aaaaaaaaaaaaaaaaaaaaaaa3", "bbbbbbbbbbbbbbbbbbbbbbb1"}},
                           {"unknown id", {"aaaaaaaaaaaaaaaaaaaaaaa2", "zz"}},
                           {"none", json::array()}}) {
        SCOPED_TRACE(c.name);
        ExpectWord(many(c.ids), "failure");
        EXPECT_FALSE(claimed("aaaaaaaaaaaaaaaaaaaaaaa2"));
        EXPECT_FALSE(claimed("aaaaaaaaaaaaaaaaaaaaaaa3"));
        EXPECT_FALSE(claimed("bbbbbbbbbbbbbbbbbbbbbbb1"));
    }
    EXPECT_EQ(many({"aaaaaaaaaaaaaaaaaaaaaaa3", "aaaaaaaaaaaaaaaaaaaaaaa2"}).status, 200);
    EXPECT_TRUE(claimed("aaaaaaaaaaaaaaaaaaaaaaa2"));
    EXPECT_TRUE(claimed("aaaaaaaaaaaaaaaaaaaaaaa3"));
    EXPECT_TRUE(items(s).empty());
    EXPECT_EQ(PostJson("/yulen/ReceiveMultipleItems", {{"itemIds", "x"}}, Auth(s)).status, 400);
}

TEST_F(AccountServiceTest, ConcurrentClaimsOfOneEntryGrantItOnce) {
    Session s = Create();
    constexpr int kEntries = 10;
    constexpr int kClients = 6;
    json gifts = json::array();
    for (int i = 0; i < kEntries; ++i)
        gifts.push_back({{"_id", "e" + std::to_string(i)}, {"userId", s.userId}, {"type", "shop"}});
    backend_->Seed({{"gifts", gifts}});
    for (int i = 0; i < kEntries; ++i) {
        std::atomic<int> granted{0};
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c) {
            clients.emplace_back([&, c] {
                FetchOptions options;
                options.method = "POST";
                options.headers = Auth(s);
                options.body = c % 2 == 0 ? json({{"itemId", "e" + std::to_string(i)}}).dump()
                                          : json({{"itemIds", {"e" + std::to_string(i)}}}).dump();
                auto reply =
                    Fetch(backend_->Url(c % 2 == 0 ? "/yulen/ReceiveItems" : "/yulen/ReceiveMultipleItems"),
                          options);
                if (json::parse(reply.body, nullptr, false).value("result", "") == "success") ++granted;
            });
        }
        for (auto& client : clients) client.join();
        EXPECT_EQ(granted.load(), 1) << "entry " << i;
    }
}

TEST_F(AccountServiceTest, RemoteConfigurationPerPlatformWithFallback) {
    backend_->Seed({{"remoteConfig",
                     {{{"platform", "default"}, {"name", "interstitialTriggerLevel"}, {"value", "2"}},
                      {{"platform", "default"}, {"name", "promotion"}, {"value", "{}"}},
                      {{"platform", "android"}, {"name", "interstitialTriggerLevel"}, {"value", "5"}},
                      {{"platform", "android"}, {"name", "onlyAndroid"}, {"value", "yes"}}}}});
    std::string key = std::string("apikey: ") + kApiKey;
    struct Case {
        const char* platform;
        json data;
    };
    const json defaults = json::array(
        {{{"name", "interstitialTriggerLevel"}, {"value", "2"}}, {{"name", "promotion"}, {"value", "{}"}}});
    for (const auto& c :
         std::vector<Case>{{"android", json::array({{{"name", "interstitialTriggerLevel"}, {"value", "5"}},
                                                    {{"name", "onlyAndroid"}, {"value", "yes"}},
                                                    {{"name", "promotion"}, {"value", "{}"}}})},
                           {"ios", defaults},
                           {"default", defaults},
                           {"", defaults}}) {
        SCOPED_TRACE(c.platform);
        auto out = PostJson("/remoteconfig/getConfig", {{"platform", c.platform}}, {key});
        ExpectWord(out, "success");
        EXPECT_EQ(out.body["data"], c.data);
    }
    for (const auto& headers : std::vector<std::vector<std::string>>{
             {}, {"apikey: wrong"}, {std::string("apikey: ") + kApiKey + "x"}, {"apikey;"}}) {
        auto out = PostJson("/remoteconfig/getConfig", {{"platform", "android"}}, headers);
        ExpectWord(out, "failure", 401);
        EXPECT_FALSE(out.body.contains("data"));
    }
    EXPECT_EQ(Post("/remoteconfig/getConfig", "{", {key}).status, 400);
}

TEST_F(AccountServiceTest, NoSecretIsKeptOrLoggedInTheClear) {
    backend_->Seed({{"accounts",
                     {{{"userId", "seeded0000000000000000ab"},
                       {"password", "SeededPassword0123456789abcdefXY"},
                       {"accessToken", "seeded-token-0123456789"}}}}});
    Session s = Create();
    auto login = PostJson("/varnok/auth/Login", {{"userId", s.userId}, {"password", s.password}});
    std::string second = login.body["accessToken"];
    PostJson("/varnok/social/LinkSocialId", {{"socialType", "GOOGLE"}, {"socialId", "g"}, {"previousId", ""}},
             {"Authorization: Bearer " + s.token, Proof("GOOGLE", "g")});
    auto found = PostJson("/varnok/social/GetSocialId", {{"socialType", "GOOGLE"}, {"socialId", "g"}},
                          {"Authorization: Bearer " + second, Proof("GOOGLE", "g")});
    EXPECT_EQ(found.body["password"], s.password);
    auto seeded = PostJson("/varnok/auth/Login", {{"userId", "seeded0000000000000000ab"},
                                                  {"password", "SeededPassword0123456789abcdefXY"}});
    ExpectWord(seeded, "success");
    ExpectWord(Post("/yulen/LoadItems", "",
                    {"Authorization: Bearer seeded-token-0123456789", "userId: seeded0000000000000000ab"}),
               "success");
    PostJson("/remoteconfig/getConfig", {{"platform", "android"}}, {std::string("apikey: ") + kApiKey});
    std::filesystem::path keyFile = folder_.root() / "backend.db.key";
    std::string key = ReadBytes(keyFile);
    Stop();

    ASSERT_EQ(key.size(), 32u);
    struct stat info {};
    ASSERT_EQ(::stat(keyFile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    std::string database;
    for (const char* name : {"backend.db", "backend.db-wal"}) database += ReadBytes(folder_.root() / name);
    ASSERT_FALSE(database.empty());
    std::string log;
    for (const auto& line : LogLines()) log += line + "\n";
    for (const std::string& secret :
         {s.password, s.token, second, std::string("SeededPassword0123456789abcdefXY"),
          std::string("seeded-token-0123456789"), std::string(kApiKey), std::string(kProofKey), key}) {
        EXPECT_EQ(database.find(secret), std::string::npos) << "the database holds a secret";
        EXPECT_EQ(log.find(secret), std::string::npos) << "the log holds a secret";
    }
}

TEST_F(AccountServiceTest, StateSurvivesARestartAndSeedsReadBack) {
    Session s = Create();
    PostForm("/mirrane/ReplaceDataIfNotEqual", "deviceId=d1&clientData[A@0]=1", s);
    PostJson("/quibel/user/UpdatePurchase",
             {{"repoId", "hexa"}, {"purchaseItem", "p"}, {"purchaseSum", "1.5"}}, Auth(s));
    const json seed = {
        {"accounts", {{{"userId", "seeded0000000000000000cd"}, {"password", "pw"}, {"deleted", true}}}},
        {"socialLinks", {{{"socialType", "GOOGLE"}, {"socialId", "g-9"}, {"userId", s.userId}}}},
        {"cloudData",
         {{{"userId", "seeded0000000000000000cd"},
           {"items", {{"B@0", "2"}}},
           {"lastUpdatedAt", "s1"},
           {"deviceId", "d9"}}}},
        {"crossAppSocial", {{{"userId", s.userId}, {"socialId", "g-9"}}}},
        {"gifts",
         {{{"_id", "f1"},
           {"userId", s.userId},
           {"type", "inventory"},
           {"itemId", "coin"},
           {"itemCount", 5},
           {"itemName", "Coins"},
           {"claimed", true}}}},
        {"remoteConfig", {{{"platform", "ios"}, {"name", "n"}, {"value", "v"}}}}};
    backend_->Seed(seed);
    json before = State();
    EXPECT_EQ(before["socialLinks"], seed["socialLinks"]);
    EXPECT_EQ(before["crossAppSocial"], seed["crossAppSocial"]);
    EXPECT_EQ(before["remoteConfig"], seed["remoteConfig"]);
    EXPECT_EQ(before["cloudData"][1], seed["cloudData"][0]);
    EXPECT_EQ(before["gifts"][0]["claimed"], true);
    EXPECT_EQ(before["accounts"][1],
              json({{"userId", "seeded0000000000000000cd"}, {"deleted", true}, {"liveSessions", 0}}));
    EXPECT_EQ(before["crossApp"][0]["purchaseSum"], 1.5);
    Stop();
    Start();
    EXPECT_EQ(State(), before);
    ExpectWord(PostJson("/varnok/auth/Login", {{"userId", s.userId}, {"password", s.password}}), "success");
    ExpectWord(Post("/yulen/LoadItems", "", Auth(s)), "success");
    auto load = PostJson("/mirrane/LoadDataIfNotEqual",
                         {{"deviceId", "d1"}, {"lastUpdatedAt", ""}, {"keyCounts", 1}}, Auth(s));
    EXPECT_EQ(load.body["serverData"], json({{"A@0", "1"}}));
    // A broken seed changes nothing.
    json now = State();
    EXPECT_ANY_THROW(backend_->Seed({{"gifts", {{{"_id", "f2"}, {"userId", s.userId}}, {{"_id", "f2"}}}}}));
    EXPECT_EQ(State(), now);
}

TEST_F(AccountServiceTest, AKeyFileThatIsNotThirtyTwoBytesStopsTheStart) {
    Stop();
    std::filesystem::path database = folder_.root() / "other.db";
    folder_.Write("other.db.key", "short");
    TivraBackend::BackendOptions options;
    options.dataFile = database;
    options.settings.requestKey = kRequestKey;
    options.log = [](const std::string&) {};
    TivraBackend::Backend backend(options);
    TivraBackend::RegisterAccountServices(backend);
    EXPECT_FALSE(backend.Start());
    EXPECT_EQ(ReadBytes(folder_.root() / "other.db.key"),
              "short");  // never replaced: its passwords would be lost
}

TEST_F(AccountServiceTest, TheRemoteConfigurationKeyMatchesTheGames) {
    std::filesystem::path assets = TIVRA_ASSETS_DIR;
    auto settings = json::parse(ReadBytes(assets / "backend" / "settings.json"));
    ASSERT_TRUE(settings["remoteConfigApiKey"].is_string());
    EXPECT_FALSE(settings["remoteConfigApiKey"].get<std::string>().empty());
    EXPECT_EQ(settings["sessionLifetimeHours"], 24);
    auto seed = json::parse(ReadBytes(assets / "backend" / "seed.json"));
    std::set<std::string> names;
    for (const auto& entry : seed["remoteConfig"]) {
        EXPECT_EQ(entry["platform"], "default");
        names.insert(entry["name"]);
    }
    EXPECT_EQ(names, (std::set<std::string>{"interstitialTriggerLevel", "promotion"}));
    EXPECT_EQ(seed["welcomeGifts"].size(), 1u);
    std::filesystem::path game = assets / "wendo.configuration.json";
    if (!std::filesystem::exists(game))
        GTEST_SKIP() << "the game's back-end configuration is not packaged yet";
    auto configs = json::parse(ReadBytes(game))["configs"];
    for (const auto& [environment, sections] : configs.items()) {
        if (sections.contains("remoteconfig")) {
            EXPECT_EQ(sections["remoteconfig"]["apiKey"], settings["remoteConfigApiKey"]) << environment;
        }
    }
}

TEST_F(AccountServiceTest, SocialIdsAreTakenOnlyWithTheirProof) {
    Session owner = Create();
    Session other = Create();
    const json identity = {{"socialType", "FACEBOOK"}, {"socialId", "fb-9"}};
    const std::vector<std::string> ownerBearer = {"Authorization: Bearer " + owner.token};
    const std::vector<std::string> otherBearer = {"Authorization: Bearer " + other.token};
    ExpectWord(PostJson("/varnok/social/LinkSocialId",
                        {{"socialType", "FACEBOOK"}, {"socialId", "fb-9"}, {"previousId", ""}},
                        With(ownerBearer, Proof("FACEBOOK", "fb-9"))),
               "success");
    ExpectWord(
        PostJson("/quibel/user/UpdatePurchase",
                 {{"repoId", "hexa"}, {"purchaseItem", "coins_100"}, {"purchaseSum", "0.99"}}, Auth(owner)),
        "success");
    // What an id nobody linked gets: the answer every unproven lookup must give.
    auto unknown =
        PostJson("/varnok/social/GetSocialId", {{"socialType", "FACEBOOK"}, {"socialId", "nobody"}},
                 With(otherBearer, Proof("FACEBOOK", "nobody")));
    ExpectWord(unknown, "not found");

    const std::string header = std::string(TivraBackend::SocialProof::HeaderName) + ": ";
    std::string changed = Proof("FACEBOOK", "fb-9");
    changed.back() = changed.back() == '0' ? '1' : '0';
    struct Case {
        const char* name;
        std::vector<std::string> proof;
        bool proves;         // the id of this type
        bool provesProfile;  // the id, of any type (the profile reads name no type)
    };
    const std::vector<Case> cases = {
        {"no proof", {}, false, false},
        {"not a proof", {header + "FACEBOOK.99999999999.zz"}, false, false},
        {"empty", {header}, false, false},
        {"another key", {Proof("FACEBOOK", "fb-9", "another-key-of-thirty-two-bytes-or-more")}, false, false},
        {"another id", {Proof("FACEBOOK", "fb-8")}, false, false},
        {"expired",
         {header + TivraBackend::SocialProof::Issue(kProofKey, "FACEBOOK", "fb-9",
                                                    std::chrono::system_clock::now() - 1s)},
         false,
         false},
        {"changed MAC", {changed}, false, false},
        {"another type", {Proof("GOOGLE", "fb-9")}, false, true},
        {"valid", {Proof("FACEBOOK", "fb-9")}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto with = [&](std::vector<std::string> headers) {
            for (const auto& line : c.proof) headers.push_back(line);
            return headers;
        };
        auto found = PostJson("/varnok/social/GetSocialId", identity, with(otherBearer));
        if (c.proves) {
            ExpectWord(found, "success");
            EXPECT_EQ(found.body["userId"], owner.userId);
            EXPECT_EQ(found.body["password"], owner.password);
        } else {
            EXPECT_EQ(found.status, unknown.status);
            EXPECT_EQ(found.body, unknown.body);
        }
        auto read =
            PostJson("/quibel/user/Read", {{"repoId", "hexa"}, {"socialId", "fb-9"}}, with(Auth(other)));
        ExpectWord(read, "success");
        EXPECT_EQ(read.body["user"].size(), c.provesProfile ? 2u : 1u);
        auto totals = PostJson("/quibel/user/ReadAll", {{"socialId", "fb-9"}}, with(Auth(other)));
        ExpectWord(totals, "success");
        EXPECT_EQ(totals.body["response"]["purchaseCount"], c.provesProfile ? 1 : 0);
        ExpectWord(PostJson("/quibel/user/UpdateSocial", {{"repoId", "hexa"}, {"socialId", "fb-9"}},
                            with(Auth(other))),
                   c.provesProfile ? "success" : "failure");
        // Last: a proven move takes the link away from the owner.
        ExpectWord(PostJson("/varnok/social/LinkSocialId",
                            {{"socialType", "FACEBOOK"}, {"socialId", "fb-9"}, {"previousId", owner.userId}},
                            with(otherBearer)),
                   c.proves ? "success" : "failure");
        json links = State()["socialLinks"];
        ASSERT_EQ(links.size(), 1u);
        EXPECT_EQ(links[0]["userId"], c.proves ? other.userId : owner.userId);
    }
}

TEST_F(AccountServiceTest, AMissingKeyFileIsMadeOnlyForADatabaseWithoutAccounts) {
    Create();
    Stop();
    struct Case {
        const char* name;
        const char* database;
        bool starts;
    };
    for (const auto& c :
         {Case{"accounts held", "backend.db", false}, Case{"no accounts", "fresh.db", true}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::path key = folder_.root() / (std::string(c.database) + ".key");
        std::filesystem::remove(key);
        std::vector<std::string> lines;
        TivraBackend::BackendOptions options;
        options.dataFile = folder_.root() / c.database;
        options.settings.requestKey = kRequestKey;
        options.log = [&lines](const std::string& line) { lines.push_back(line); };
        TivraBackend::Backend backend(options);
        TivraBackend::RegisterAccountServices(backend);
        EXPECT_EQ(backend.Start(), c.starts);
        backend.Stop();
        EXPECT_EQ(std::filesystem::exists(key), c.starts);
        if (!c.starts) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(key.string()), std::string::npos) << lines[0];
        }
    }
}

TEST_F(AccountServiceTest, AnAccountsStoredBytesAreCapped) {
    Session s = Create();
    const std::string big(3 * 1024 * 1024, 'x');
    ExpectWord(PostForm("/mirrane/ReplaceDataIfNotEqual", "deviceId=d1&clientData[A@0]=" + big, s),
               "failure");
    EXPECT_TRUE(State()["cloudData"].empty());
    ExpectWord(PostForm("/mirrane/ReplaceDataIfNotEqual", "deviceId=d1&clientData[A@0]=small", s), "success");
    ExpectWord(PostForm("/mirrane/UpdateData", "deviceId=d1&maps[B@0]=" + big, s), "failure");
    ExpectWord(PostJson("/quibel/user/Read", {{"repoId", big}, {"socialId", "empty"}}, Auth(s)), "failure");
    ExpectWord(PostJson("/quibel/user/Replace",
                        {{"repoId", "hexa"}, {"newData", {{"dataMap", {{"k", big}}}}}}, Auth(s)),
               "failure");
    ExpectWord(PostJson("/quibel/user/Read", {{"repoId", "hexa"}, {"socialId", "empty"}}, Auth(s)),
               "success");
    json state = State();
    // Compared whole, not printed: a failure would print megabytes.
    EXPECT_TRUE(state["cloudData"][0]["items"] == json({{"A@0", "small"}}));
    ASSERT_EQ(state["crossApp"].size(), 1u);
    EXPECT_TRUE(state["crossApp"][0]["dataMap"] == json::object());
    bool logged = false;
    for (const auto& line : LogLines()) logged = logged || line.find("stored bytes") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(AccountServiceTest, CreateIdWithoutABodyIsAnsweredAtOnce) {
    RawClient client(backend_->port());
    ASSERT_TRUE(client.connected());
    auto began = std::chrono::steady_clock::now();
    ASSERT_TRUE(client.Send("POST /varnok/auth/CreateId HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    std::string answer = client.ReadAnswer(4s);
    EXPECT_LT(std::chrono::steady_clock::now() - began, 1s);
    EXPECT_EQ(StatusOf(answer), 200) << answer;
    EXPECT_EQ(json::parse(BodyOf(answer), nullptr, false).value("result", ""), "success") << answer;
}

}  // namespace
}  // namespace backend_tests
