/*
 * Runs a live backend over HTTP and compares what its routes answer, from the plain time, country
 * and level routes to the log, update list, ecpm cap and message centre ones. A test usually seeds
 * the backend's state, fetches a URL built by the fixture and checks status and body. Where a
 * route takes an enciphered query, the fixture's helper makes the value for the data parameter
 * with the shared request key. Tests that look at recorded requests must first stop the backend
 * and start it again with the test routes on.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "server/Wire.h"
#include "tests/server/BackendTestSupport.h"

namespace {

using backend_tests::Fetch;
using backend_tests::kRequestKey;
using namespace TivraBackend;

class RouteTest : public backend_tests::BackendTest {
  protected:
    // The enciphered query of a client: Base64 text escaped with lower-case hex.
    static std::string Data(const std::string& plain) {
        // Escapes the three Base64 characters that have a meaning in a URL. A bare "+" would be
        // read as a blank and spoil the ciphertext, so "ab+/" plus "=" goes out as "ab%2b%2f%3d".
        // Letters and digits pass unchanged.
        std::string escaped;
        // value() throws if enciphering yields nothing, so a broken key ends the test here instead
        // of sending an empty query that a refusal test would accept.
        const std::string cipher = Wire::Encipher(plain, kRequestKey).value();
        for (char c : cipher) {
            if (c == '+')
                escaped += "%2b";
            else if (c == '/')
                escaped += "%2f";
            else if (c == '=')
                escaped += "%3d";
            else
                escaped += c;
        }
        return escaped;
    }
};

TEST_F(RouteTest, TimeAnswersTheServerClockInUtcAndHeadHasNoBody) {
    // With the clock fixed the answer can be compared as exact text: fourteen digits from year to
    // second, the same form that ParseStamp reads.
    backend_->clock().Fix(*BackendClock::ParseStamp("20260314150926"));
    auto get = Fetch(Url("/api/time.php"));
    EXPECT_EQ(get.status, 200);
    EXPECT_EQ(get.body, "20260314150926");
    auto head = Fetch(Url("/api/time.php"), {.method = "HEAD"});
    // The curl code is checked as well as the status, because a transfer that broke off would also
    // leave an empty body.
    EXPECT_EQ(head.code, CURLE_OK);
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.body, "");

    // An offset makes the clock run again, 48 hours behind the system clock. The answer has whole
    // seconds only and the request takes time, so the difference is held between 47 and 49 hours
    // rather than to an exact value.
    backend_->clock().Offset(std::chrono::hours(-48));
    auto offset = BackendClock::ParseStamp(Fetch(Url("/api/time.php")).body);
    ASSERT_TRUE(offset);
    auto behind = std::chrono::system_clock::now() - *offset;
    EXPECT_GT(behind, std::chrono::hours(47));
    EXPECT_LT(behind, std::chrono::hours(49));
}

TEST_F(RouteTest, GeoAnswersTheSettingsCountry) {
    auto reply = Fetch(Url("/api/geo"));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(nlohmann::json::parse(reply.body), nlohmann::json({{"country", "ZZ"}}));
}

TEST_F(RouteTest, LevelDataFromTheSeedAndItsErrorRecords) {
    // The record is compared as a whole further down, so the nested board and the additional keys
    // must come back just as they were seeded.
    nlohmann::json answer = {{"project_path", "levels/hex"}, {"tag", "v7"}, {"data", {{"board", {1, 2, 3}}}}};
    backend_->Seed(
        {{"levels", {{{"repoid", "hexmerge"}, {"level", 12}, {"version", "7"}, {"answer", answer}}}}});
    // The rows separate two kinds of failure: a well-formed query that matches no seeded level
    // gets 404, while a query with a missing, non-numeric or undecodable part gets 400. In the
    // last row "%zz" is no escape, so the query as a whole is rejected and not just its level.
    struct Case {
        const char* query;
        long status;
        std::string detail;  // empty: the seeded answer
    } cases[] = {
        {"repoid=hexmerge&level=12&version=7", 200, ""},
        {"repoid=hexmerge&level=12&version=8", 404, "level not found"},
        {"repoid=other&level=12&version=7", 404, "level not found"},
        {"repoid=hexmerge&level=twelve&version=7", 400, "level is no number"},
        {"repoid=hexmerge&version=7", 400, "repoid, level and version are needed"},
        {"repoid=hexmerge&level=%zz&version=7", 400, "the query does not read"},
    };
    for (const auto& c : cases) {
        auto reply = Fetch(Url(std::string("/api/level?") + c.query));
        EXPECT_EQ(reply.status, c.status) << c.query;
        // The last argument turns parse exceptions off. A body that is no JSON becomes a discarded
        // value, which is unequal to the seeded answer, so the failure is reported with the query
        // beside it.
        auto body = nlohmann::json::parse(reply.body, nullptr, false);
        if (c.detail.empty()) {
            EXPECT_EQ(body, answer) << c.query;
        } else {
            // An error object without a detail key gives the default "" here and fails as a
            // mismatch.
            EXPECT_EQ(body.value("detail", ""), c.detail) << c.query;
        }
    }
}

TEST_F(RouteTest, InHouseLogKeepsTheRawTargetByteForByte) {
    // The fixture's backend is already running without the test routes, so it has to be stopped
    // before it can be started with them.
    backend_->Stop();
    Start(true);  // the record is kept with the test routes only
    // Mixes "%2b", "+", "%20", both hex cases and an empty value. Decoding and re-encoding would
    // not restore this spelling, so equality with the recorded target shows that the raw text was
    // kept.
    const std::string target = "/log/?event=Stage%2bClear&Name=a+b%20c&x=%e2%82%AC&empty=";
    auto reply = Fetch(Url(target));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "");
    auto requests = backend_->Requests();
    // A fatal check, since the lines below index the first record.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, target);
    EXPECT_EQ(requests[0].path, "/log/");
    Wire::Pairs expected = {
        {"event", "Stage+Clear"}, {"Name", "a b c"}, {"x", "\xE2\x82\xAC"}, {"empty", ""}};
    // The decoded query is optional and must be present before it is dereferenced. Its pairs keep
    // the order of the URL, and "+" has become a blank while "%2b" has become a plus.
    ASSERT_TRUE(requests[0].query);
    EXPECT_EQ(*requests[0].query, expected);
    // Log lines carry no query value.
    for (const auto& line : LogLines()) EXPECT_EQ(line.find("Stage"), std::string::npos) << line;
    // rfind with position 0 tests for a prefix: the last log line starts with method, path and
    // status, and the path stands there without its query.
    EXPECT_EQ(LogLines().back().rfind("GET /log/ 200 ", 0), 0u) << LogLines().back();
}

TEST_F(RouteTest, AttributionLinksAreRecorded) {
    backend_->Stop();
    Start(true);
    // "%3F" and "%3D" are an escaped "?" and "=" that belong to the link's name. The recorded
    // target keeps the escapes, and the path holds them decoded as "promo-1?a=b" without being cut
    // at the question mark.
    for (const std::string path : {"/af/impression/promo-1%3Fa%3Db", "/af/click/promo-1"}) {
        EXPECT_EQ(Fetch(Url(path)).status, 200) << path;
        EXPECT_EQ(backend_->Requests().back().target, path);
    }
    EXPECT_EQ(backend_->Requests().front().path, "/af/impression/promo-1?a=b");
}

TEST_F(RouteTest, UpdateListsForKnownAndUnknownAppsOnBothPaths) {
    nlohmann::json list = {{{"version", "1.2.0"}, {"versionCode", 120}, {"priority", 3}, {"message", "new"}}};
    backend_->Seed({{"updateLists", {{"hexmerge", list}}}});
    // Both base paths must give the same lists. An app without a seeded list is no error: it gets
    // 200 and an empty array.
    for (const std::string base : {"/api/storeupdate/", "/test/api/storeupdate/"}) {
        auto known = Fetch(Url(base + "hexmerge"));
        EXPECT_EQ(known.status, 200);
        EXPECT_EQ(nlohmann::json::parse(known.body), list) << base;
        auto unknown = Fetch(Url(base + "other"));
        EXPECT_EQ(unknown.status, 200);
        EXPECT_EQ(unknown.body, "[]") << base;
    }
}

TEST_F(RouteTest, EcpmCapFallsBackThroughStarsAndIsMissingWith404) {
    // Each row has its own cap, so the number in the answer tells which row was chosen.
    backend_->Seed({{"ecpmCaps",
                     {{{"platform", "android"}, {"adtype", "rewarded"}, {"geo", "kr"}, {"cap", "31"}},
                      {{"platform", "android"}, {"adtype", "rewarded"}, {"geo", "*"}, {"cap", "30"}},
                      {{"platform", "android"}, {"adtype", "*"}, {"geo", "us"}, {"cap", "22"}},
                      {{"platform", "android"}, {"adtype", "*"}, {"geo", "*"}, {"cap", "21"}},
                      {{"platform", "*"}, {"adtype", "banner"}, {"geo", "jp"}, {"cap", "3"}},
                      {{"platform", "*"}, {"adtype", "banner"}, {"geo", "*"}, {"cap", "2"}},
                      {{"platform", "*"}, {"adtype", "*"}, {"geo", "de"}, {"cap", "9"}}}}});
    struct Case {
        const char* plain;
        long status;
        const char* body;
    } cases[] = {
        {"platform=android&adtype=rewarded&geo=kr", 200, "31"},
        {"platform=android&adtype=rewarded&geo=fr", 200, "30"},
        {"platform=android&adtype=interstitial&geo=us", 200, "22"},
        {"platform=android&adtype=interstitial&geo=fr", 200, "21"},
        {"platform=ios&adtype=banner&geo=jp", 200, "3"},
        {"platform=ios&adtype=banner&geo=fr", 200, "2"},
        {"platform=ios&adtype=rewarded&geo=de", 200, "9"},
        {"platform=ios&adtype=rewarded&geo=fr", 404, nullptr},
        {"platform=ios&adtype=rewarded", 400, nullptr},
    };
    // A more exact row wins over one with more stars. For android, rewarded and fr both 30 and 21
    // match, and 30 is answered; for android, interstitial and us it is 22 before 21. With ios,
    // rewarded and fr no row matches, hence 404, while a query without geo is incomplete, hence
    // 400.
    for (const auto& c : cases) {
        auto reply = Fetch(Url("/api/v1/ecpm_cap?data=" + Data(c.plain)));
        EXPECT_EQ(reply.status, c.status) << c.plain;
        // A null body marks the error cases, where the status alone is compared.
        if (c.body != nullptr) {
            EXPECT_EQ(reply.body, c.body) << c.plain;
        }
    }
    // The seed's star: "*" everywhere catches the rest.
    backend_->Seed({{"ecpmCaps", {{{"platform", "*"}, {"adtype", "*"}, {"geo", "*"}, {"cap", "20"}}}}});
    // The same query got 404 above, so the 20 can come only from the row of stars.
    EXPECT_EQ(Fetch(Url("/api/v1/ecpm_cap?data=" + Data("platform=ios&adtype=rewarded&geo=fr"))).body, "20");
}

TEST_F(RouteTest, MessageCentreAnswersMessagesForTheVidAndForEveryone) {
    // One message is for everyone, one for device-7 and one for device-8, which neither case below
    // may receive. The "%" and "&" in the first desc make a missing or doubled escape visible.
    backend_->Seed({{"userLevels", {{"device-7", 3}}},
                    {"messages",
                     {{{"vid", "*"}, {"idx", "all-1"}, {"title", "Hello all"}, {"desc", "100% free & fun"}},
                      {{"vid", "device-7"},
                       {"idx", "mine-1"},
                       {"title", "Gift"},
                       {"desc", ""},
                       {"item", "gamemoney"},
                       {"amount", "50"},
                       {"source", "inventory"}},
                      {{"vid", "device-8"}, {"idx", "theirs-1"}, {"title", "Not yours"}, {"desc", "x"}}}}});
    // device-9 has no entry in userLevels and so gets level 0 and the common message alone.
    struct Case {
        const char* vid;
        int userLv;
        std::vector<std::string> idx;
    } cases[] = {{"device-7", 3, {"all-1", "mine-1"}}, {"device-9", 0, {"all-1"}}};
    for (const auto& c : cases) {
        auto reply = Fetch(Url("/api/v2/profile?data=" + Data(std::string("protocolVer=2.1&vid=") + c.vid)));
        ASSERT_EQ(reply.status, 200) << c.vid;
        // The answer is enciphered with the same key as the query, so it must be deciphered before
        // it can be read as JSON.
        auto plain = Wire::Decipher(reply.body, kRequestKey);
        ASSERT_TRUE(plain) << reply.body;
        auto record = nlohmann::json::parse(*plain);
        EXPECT_EQ(record["protocolVer"], "2.1");
        EXPECT_EQ(record["userLv"], c.userLv);
        std::vector<std::string> idx;
        // The ids are collected in the order of the answer, so the comparison covers their order
        // as well as their presence.
        for (const auto& message : record["message"]) idx.push_back(message["idx"]);
        EXPECT_EQ(idx, c.idx) << c.vid;
        // Texts are percent-encoded inside the JSON. Decoding desc with false leaves a plus as it
        // is, so a blank sent as "+" would show up as a difference.
        EXPECT_EQ(record["message"][0]["title"], "Hello%20all");
        EXPECT_EQ(Wire::PercentDecode(record["message"][0]["desc"].get<std::string>(), false),
                  "100% free & fun");
    }
}

TEST_F(RouteTest, MessageCentreRefusesQueriesThatDoNotDecipher) {
    const char* queries[] = {
        "data=aTviIOp5QvfMOcm%2bv3uTwL7%2fC%2fJTNQj%2fIReeePQx5jk%3d",  // bad padding (openssl -nopad)
        "data=aTviIOp5QvfMOcm+v3uTwCybNnEMFt/hZALKFU1A+5A=",            // "+" read as a blank
        "data=not-base64",
        "data=",
        "other=1",
    };
    // A query that cannot be deciphered and one without a data value are answered alike, with 400.
    for (const char* query : queries)
        EXPECT_EQ(Fetch(Url(std::string("/api/v2/profile?") + query)).status, 400) << query;
    // This query deciphers well and is refused for its content, protocolVer 2.0 in place of 2.1.
    EXPECT_EQ(Fetch(Url("/api/v2/profile?data=" + Data("protocolVer=2.0&vid=device-7"))).status, 400);
}

// The server's answer read back by an independent implementation.
TEST_F(RouteTest, OpensslDeciphersTheMessageCentreAnswer) {
    if (std::system("openssl version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no openssl command";
    // An openssl-made query (see the cipher fixtures) is understood too.
    auto reply = Fetch(Url("/api/v2/profile?data=aTviIOp5QvfMOcm%2Bv3uTwCybNnEMFt%2FhZALKFU1A%2B5A%3D"));
    ASSERT_EQ(reply.status, 200);
    auto file = folder_.root() / "answer.b64";
    folder_.Write("answer.b64", reply.body + "\n");
    // The key and the IV are given the same hex digits, because this cipher uses its key as the IV
    // too.
    std::string command =
        "openssl enc -d -aes-128-cbc -base64 -A -K 363271343871786474687876376e7233 "
        "-iv 363271343871786474687876376e7233 -in " +
        file.string();
    // pclose is the deleter, so the pipe is closed and the child waited for on each way out, a
    // failed assertion included.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    std::string plain;
    // The buffer size does not limit the answer: pieces are appended until fread returns 0.
    char buffer[512];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get())) plain.append(buffer, n);
    // Nothing was seeded, so an unknown device gets level 0 and an empty message array.
    EXPECT_EQ(nlohmann::json::parse(plain, nullptr, false),
              nlohmann::json({{"protocolVer", "2.1"}, {"userLv", 0}, {"message", nlohmann::json::array()}}))
        << plain;
}

TEST_F(RouteTest, LimitsAndUnknownRoutes) {
    EXPECT_EQ(Fetch(Url("/api/nothing")).status, 404);
    EXPECT_EQ(Fetch(Url("/_control/state")).status, 404);  // no control routes unless enabled
    // One byte over the limit, the smallest body that has to be refused.
    std::string big(Backend::MaxBodyBytes + 1, 'x');
    EXPECT_EQ(Fetch(Url("/log/"), {.method = "POST", .body = big}).status, 413);
}

TEST_F(RouteTest, StateSeedsAndReadsBack) {
    nlohmann::json seed = {{"ecpmCaps", {{{"platform", "*"}, {"adtype", "*"}, {"geo", "*"}, {"cap", "20"}}}},
                           {"userLevels", {{"device-7", 5}}},
                           {"updateLists", {{"hexmerge", nlohmann::json::array()}}}};
    backend_->Seed(seed);
    // Serves first for comparison with the seed and then as the state before the failing seed. The
    // messages section was not part of the seed and must read as empty.
    auto state = backend_->DumpState();
    EXPECT_EQ(state["ecpmCaps"], seed["ecpmCaps"]);
    EXPECT_EQ(state["userLevels"], seed["userLevels"]);
    EXPECT_EQ(state["updateLists"], seed["updateLists"]);
    EXPECT_TRUE(state["messages"].empty());
    // A string where a list belongs makes Seed throw. The state compared afterwards must still
    // hold the empty list for the same app.
    EXPECT_THROW(backend_->Seed({{"updateLists", {{"hexmerge", "not a list"}}}}), std::exception);
    EXPECT_EQ(backend_->DumpState(), state);  // the failed seed left nothing behind
}

}  // namespace
