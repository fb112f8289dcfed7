/*
 * Sets faults on a running back-end and checks through libcurl what a client then gets: other
 * statuses and bodies, altered JSON members, delays, broken connections or silence. A test builds
 * a fault with On, fills in what its kind needs and hands it to AddFault. A fault is used once
 * unless its times says otherwise, and among several the first match in order of adding wins, so
 * expecting the normal answer relies on earlier faults being used up. Stalled requests stay held
 * until ReleaseStalled or Stop. Two tests restart the back-end with the control routes on, one to
 * set faults over HTTP and one to count the record.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "tests/server/BackendTestSupport.h"

namespace {

using backend_tests::Fetch;
using backend_tests::FetchOptions;
using namespace TivraBackend;

class FaultTest : public backend_tests::BackendTest {
  protected:
    // The base set-up has to run first, since it makes the back-end that is seeded here.
    void SetUp() override {
        BackendTest::SetUp();
        backend_->Seed(
            {{"updateLists",
              {{"hexmerge",
                {{{"version", "1.2.0"}, {"versionCode", 120}, {"priority", 3}, {"message", "new"}}}}}}});
    }
    // The number of uses is left at its default of one; a test that needs more sets times itself.
    static Fault On(std::string path, FaultKind kind) {
        Fault fault;
        fault.method = "GET";
        fault.path = std::move(path);
        fault.kind = kind;
        return fault;
    }
    std::string Updates() const { return Url("/api/storeupdate/hexmerge"); }
    // Compared byte for byte, so the order counts: the members come out sorted by name, not in the
    // order they were seeded.
    const std::string normal_ = R"([{"message":"new","priority":3,"version":"1.2.0","versionCode":120}])";
};

TEST_F(FaultTest, StatusAndBodyShapes) {
    auto status = On("/api/storeupdate/", FaultKind::Status);
    // As a prefix the path also covers what follows it, here "hexmerge".
    status.prefix = true;
    status.status = 503;
    status.body = "busy";
    backend_->AddFault(status);
    auto reply = Fetch(Updates());
    EXPECT_EQ(reply.status, 503);
    EXPECT_EQ(reply.body, "busy");
    EXPECT_EQ(Fetch(Updates()).body, normal_);  // once by default

    struct Case {
        BodyShape shape;
        std::string body;
    } cases[] = {{BodyShape::Blank, ""},
                 {BodyShape::EmptyArray, "[]"},
                 {BodyShape::EmptyObject, "{}"},
                 {BodyShape::NotJson, "this is not JSON"},
                 {BodyShape::TruncatedJson, normal_.substr(0, normal_.size() / 2)}};
    // Each fault is used up by the one fetch after it, so it cannot hide the next case. For the
    // cut JSON, the normal body is 68 bytes and its first 34 end inside the key "version", right
    // after "ve.
    for (const auto& c : cases) {
        auto fault = On("/api/storeupdate/hexmerge", FaultKind::Body);
        fault.shape = c.shape;
        backend_->AddFault(fault);
        auto shaped = Fetch(Updates());
        EXPECT_EQ(shaped.status, 200);
        EXPECT_EQ(shaped.body, c.body);
    }
    auto garbage = On("/api/geo", FaultKind::Body);
    garbage.shape = BodyShape::Garbage;
    backend_->AddFault(garbage);
    auto text = Fetch(Url("/api/geo")).body;
    // The garbage bytes are not laid down here, so the test asks just that they do not parse as
    // JSON.
    EXPECT_TRUE(nlohmann::json::parse(text, nullptr, false).is_discarded());
}

TEST_F(FaultTest, WrongTypesAndResultWordChangeTheRoutesOwnRecord) {
    auto wrong = On("/api/storeupdate/hexmerge", FaultKind::WrongTypes);
    // A dot separates the steps and a number picks an array element: "0.versionCode" is that
    // member of the first record. Text turns 120 into "120".
    wrong.members = {{"0.versionCode", JsonSwap::Text}, {"0.priority", JsonSwap::Null}};
    backend_->AddFault(wrong);
    auto record = nlohmann::json::parse(Fetch(Updates()).body);
    EXPECT_EQ(record[0]["versionCode"], "120");
    EXPECT_TRUE(record[0]["priority"].is_null());
    EXPECT_EQ(record[0]["version"], "1.2.0");

    auto asArray = On("/api/level", FaultKind::WrongTypes);
    backend_->Seed({{"levels",
                     {{{"repoid", "r"},
                       {"level", 1},
                       {"version", "2"},
                       {"answer", {{"data", {{"a", 1}}}, {"tag", "t"}}}}}}});
    // Array keeps an object's values and drops its keys: {"a":1} becomes [1].
    asArray.members = {{"data", JsonSwap::Array}};
    backend_->AddFault(asArray);
    EXPECT_EQ(nlohmann::json::parse(Fetch(Url("/api/level?repoid=r&level=1&version=2")).body)["data"],
              nlohmann::json::array({1}));

    auto word = On("/api/geo", FaultKind::ResultWord);
    word.result = "fail";
    word.reason = "maintenance";
    backend_->AddFault(word);
    // The route's own member stays and the two words are added to it, so the record is changed and
    // not replaced.
    EXPECT_EQ(nlohmann::json::parse(Fetch(Url("/api/geo")).body),
              nlohmann::json({{"country", "ZZ"}, {"result", "fail"}, {"reason", "maintenance"}}));
}

TEST_F(FaultTest, DelayThenTheNormalAnswer) {
    auto delay = On("/api/geo", FaultKind::Delay);
    delay.milliseconds = 200;
    backend_->AddFault(delay);
    // The clock starts before the request and the bound is a lower one, so a slow machine cannot
    // make this fail.
    auto began = std::chrono::steady_clock::now();
    auto reply = Fetch(Url("/api/geo"));
    EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(200));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(nlohmann::json::parse(reply.body)["country"], "ZZ");
}

TEST_F(FaultTest, CutAndResetEndTheConnection) {
    auto cut = On("/api/storeupdate/hexmerge", FaultKind::Cut);
    cut.cutAfter = 10;
    backend_->AddFault(cut);
    auto partial = Fetch(Updates());
    // This code means that a longer length was announced than arrived. The ten bytes that did
    // arrive are [{"message.
    EXPECT_EQ(partial.code, CURLE_PARTIAL_FILE);
    EXPECT_EQ(partial.body, normal_.substr(0, 10));

    backend_->AddFault(On("/api/storeupdate/hexmerge", FaultKind::Reset));
    auto reset = Fetch(Updates());
    // How libcurl reports a reset depends on when it notices, so both codes are accepted.
    EXPECT_TRUE(reset.code == CURLE_GOT_NOTHING || reset.code == CURLE_RECV_ERROR)
        << curl_easy_strerror(reset.code);
    EXPECT_EQ(reset.headers, "");
    EXPECT_EQ(Fetch(Updates()).body, normal_);  // the server goes on serving
}

TEST_F(FaultTest, DripKeepsAnInactivityTimeOutAwayButNotATotalOne) {
    auto drip = On("/api/geo", FaultKind::Drip);
    drip.milliseconds = 100;
    // Both fetches below need the fault, so a single use would not do.
    drip.times = Fault::Always;
    backend_->AddFault(drip);
    // {"country":"ZZ"} is 16 bytes: 1.5 s at a byte every 100 ms.
    auto whole = Fetch(Url("/api/geo"), {.totalMs = 20000, .inactivitySeconds = 1});
    EXPECT_EQ(whole.code, CURLE_OK);
    EXPECT_EQ(whole.body, R"({"country":"ZZ"})");
    // At a byte every 100 ms, 600 ms are enough for some of the 16 bytes but not for all of them.
    auto ended = Fetch(Url("/api/geo"), {.totalMs = 600, .inactivitySeconds = 1});
    EXPECT_EQ(ended.code, CURLE_OPERATION_TIMEDOUT);
    EXPECT_FALSE(ended.body.empty());
    EXPECT_LT(ended.body.size(), whole.body.size());
}

TEST_F(FaultTest, StallHoldsUntilReleasedAndAnInactivityTimeOutFires) {
    auto stall = On("/api/geo", FaultKind::Stall);
    // One use is for the client that gives up, the other for the one released later.
    stall.times = 2;
    backend_->AddFault(stall);
    auto silent = Fetch(Url("/api/geo"), {.inactivitySeconds = 1});
    EXPECT_EQ(silent.code, CURLE_OPERATION_TIMEDOUT);
    EXPECT_EQ(silent.headers, "");
    // The first client is gone, but its request is still held. The count has to drop to 0 first,
    // or the wait further down would take the old request for the new one.
    backend_->ReleaseStalled();
    while (backend_->StalledCount() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));

    auto held = std::async(std::launch::async, [this] { return Fetch(Url("/api/geo")); });
    while (backend_->StalledCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Released only after the count shows the request as held; the request then gets the route's
    // normal answer.
    backend_->ReleaseStalled();
    auto reply = held.get();
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(nlohmann::json::parse(reply.body)["country"], "ZZ");
}

TEST_F(FaultTest, StalledRequestReleasedAtStopNeverHangsTeardown) {
    auto stall = On("/api/geo", FaultKind::Stall);
    stall.times = Fault::Always;
    backend_->AddFault(stall);
    auto held = std::async(std::launch::async, [this] { return Fetch(Url("/api/geo")); });
    while (backend_->StalledCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Nothing releases the request beforehand, so Stop has to do it; if it did not, this call or
    // the get below could wait without end.
    backend_->Stop();
    auto reply = held.get();
    EXPECT_NE(reply.status, 200);
}

TEST_F(FaultTest, OnceNTimesAlwaysAndTheFirstMatchWins) {
    auto twice = On("/api/geo", FaultKind::Status);
    twice.status = 500;
    twice.times = 2;
    auto always = On("/api/", FaultKind::Status);
    always.prefix = true;
    always.status = 502;
    always.times = Fault::Always;
    auto predicate = On("/api/time.php", FaultKind::Status);
    predicate.status = 418;
    // An added condition: the path alone is not enough, the request must carry this header with
    // this value.
    predicate.whenHeader = {{"X-Probe", "1"}};
    backend_->AddFault(predicate);
    backend_->AddFault(twice);
    // The widest fault goes in last. Added first, its prefix would match these requests ahead of
    // the other two and they would never be used.
    backend_->AddFault(always);
    std::vector<long> geo;
    for (int i = 0; i < 4; ++i) geo.push_back(Fetch(Url("/api/geo")).status);
    // The first two requests use up the fault with 500, and after that the lasting one behind it
    // answers.
    EXPECT_EQ(geo, (std::vector<long>{500, 500, 502, 502}));
    EXPECT_EQ(Fetch(Url("/api/time.php")).status, 502);  // without the header the predicate does not match
    EXPECT_EQ(Fetch(Url("/api/time.php"), {.headers = {"X-Probe: 1"}}).status, 418);
    EXPECT_EQ(Fetch(Url("/log/")).status, 200);  // other paths untouched
    // A fault set to last for ever ends when it is cleared.
    backend_->ClearFaults();
    EXPECT_EQ(Fetch(Url("/api/geo")).status, 200);
}

TEST_F(FaultTest, ControlRoutesDriveTheSameApi) {
    backend_->Stop();
    Start(true);
    auto post = [&](const std::string& path, const nlohmann::json& body) {
        return Fetch(Url(path), {.method = "POST", .body = body.dump()});
    };
    EXPECT_EQ(post("/_control/faults", {{"method", "GET"},
                                        {"path", "/api/geo"},
                                        {"kind", "status"},
                                        {"status", 429},
                                        {"times", 2},
                                        {"when", {{"query", {{"k", "v"}}}}}})
                  .status,
              200);
    EXPECT_EQ(Fetch(Url("/api/geo?k=v")).status, 429);
    // One of the two uses is still left, so the plain answer comes from the query not matching.
    EXPECT_EQ(Fetch(Url("/api/geo?k=w")).status, 200);
    EXPECT_EQ(post("/_control/faults", {{"path", "/x"}, {"kind", "no such"}}).status, 400);
    EXPECT_EQ(post("/_control/clock", {{"fixed", "20250101000000"}}).status, 200);
    EXPECT_EQ(Fetch(Url("/api/time.php")).body, "20250101000000");
    EXPECT_EQ(post("/_control/seed", {{"userLevels", {{"v", 9}}}}).status, 200);
    EXPECT_EQ(nlohmann::json::parse(Fetch(Url("/_control/state")).body)["userLevels"]["v"], 9);
    auto requests = nlohmann::json::parse(Fetch(Url("/_control/requests")).body);
    // The three are the two geo requests and the one for the time.
    ASSERT_EQ(requests.size(), 3u);  // control requests are not recorded
    EXPECT_EQ(requests[0]["target"], "/api/geo?k=v");
    EXPECT_EQ(Fetch(Url("/_control/requests"), {.method = "DELETE"}).status, 200);
    EXPECT_TRUE(backend_->Requests().empty());
}

TEST_F(FaultTest, TwoHundredConcurrentRequestsAllAnswered) {
    // The update list seeded at set-up has to outlast this restart, as half of the clients ask for
    // it.
    backend_->Stop();
    Start(true);  // for the record
    constexpr int kClients = 200;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    // Sized before the threads start, so each writes to an element of its own and no lock is
    // needed.
    std::vector<long> statuses(kClients);
    for (int i = 0; i < kClients; ++i) {
        threads.emplace_back([&, i] {
            // Even numbers fetch a body that is compared in full, odd ones a distinct log path, so
            // answers mixed up between connections would show.
            std::string path = i % 2 == 0 ? "/api/storeupdate/hexmerge" : "/log/?n=" + std::to_string(i);
            auto reply = Fetch(Url(path), {.totalMs = 30000});
            statuses[static_cast<std::size_t>(i)] = reply.status;
            if (i % 2 == 0 && reply.body != normal_) ++wrong;
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    for (long status : statuses) EXPECT_EQ(status, 200);
    // The record must not lose an entry when many requests are added at once; its default bounds
    // leave room for all 200.
    EXPECT_EQ(backend_->Requests().size(), static_cast<std::size_t>(kClients));
}

}  // namespace
