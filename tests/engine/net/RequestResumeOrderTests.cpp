// Tasks waiting on real requests beside tasks waiting on frames: a request's waiters
// resume in the frame the pump finished it, and within a frame's routines in a fixed
// order (frame waits in the order they were first awaited, then operation awaits, then
// the continuations they wake, level by level).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/FrameLoop.h"
#include "engine/core/Time.h"
#include "engine/net/WebRequest.h"
#include "engine/tasks/Tasks.h"
#include "tests/engine/net/NetTestFixture.h"

namespace net_tests {
namespace {

using engine::Task;
using engine::WebRequest;

struct Line {
    int frame;
    std::string what;
};

struct Log {
    std::vector<Line> lines;
    void Add(std::string what) { lines.push_back({engine::Time::frameCount(), std::move(what)}); }
};

Task<void> Ticker(Log* log, std::string name, const bool* stop) {
    while (!*stop) {
        co_await engine::NextFrame();
        log->Add(name);
    }
}

// Polls once a frame and hands the outcome up two levels, as the request helper does.
Task<int> Poll(Log* log, std::string name, engine::WebRequestPtr request) {
    int frames = 0;
    while (!request->isDone()) {
        co_await engine::NextFrame();
        ++frames;
    }
    log->Add(name + " polled");
    co_return frames;
}

Task<int> Middle(Log* log, std::string name, engine::WebRequestPtr request) {
    auto poll = Poll(log, name, std::move(request));
    int frames = co_await poll;
    log->Add(name + " middle");
    co_return frames;
}

Task<void> Deliver(Log* log, std::string name, engine::WebRequestPtr request) {
    auto middle = Middle(log, name, request);
    co_await middle;
    log->Add(name + " delivered " + request->text());
}

Task<void> AwaitOperation(Log* log, std::string name, std::shared_ptr<engine::WebRequestAsyncOperation> op) {
    co_await op;
    log->Add(name + " awaited");
}

}  // namespace

TEST_F(NetTest, RequestWaitersResumeInTheFrameTheirRequestFinishedInAFixedOrder) {
    server.Route("GET", R"(/after/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(req.matches[1])));
        res.set_content(req.matches[1], "text/plain");
    });
    server.Start();

    Log log;
    bool stop = false;
    std::map<std::string, int> finishedIn;  // request name -> frame its operation completed in
    std::vector<Task<void>> tasks;
    const std::vector<std::pair<std::string, int>> requests = {{"r1", 30}, {"r2", 0}, {"r3", 60}, {"r4", 0}};
    const int started = engine::Time::frameCount();
    tasks.push_back(Ticker(&log, "t1", &stop));
    for (const auto& [name, ms] : requests) {
        auto request = WebRequest::Get(server.Url("/after/" + std::to_string(ms)));
        auto op = request->SendWebRequest();
        op->OnCompleted([&finishedIn, &log, name = name](engine::AsyncOperation&) {
            EXPECT_EQ(engine::FrameLoop::CurrentPhase(), engine::FramePhase::Network);
            finishedIn[name] = engine::Time::frameCount();
            log.Add(name + " done");
        });
        tasks.push_back(Deliver(&log, name, request));
        tasks.push_back(Ticker(&log, "t-" + name, &stop));
        tasks.push_back(AwaitOperation(&log, name, op));
    }
    ASSERT_TRUE(
        testing_support::NetworkFramesUntil(pump, [&] { return finishedIn.size() == requests.size(); }));
    stop = true;
    pump.Frames(2);  // the tickers see `stop` in the first

    std::map<int, std::vector<std::string>> recorded;
    for (const auto& line : log.lines) recorded[line.frame].push_back(line.what);
    const int last = engine::Time::frameCount() - 1;
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(recorded.rbegin()->first, last);
    for (int frame = started + 1; frame <= last; ++frame) {
        // The pump's completions first, in the order it read them; then the frame waits
        // in the order they were first awaited (a poller resumes each frame but shows only
        // once done), the operation awaits, and the levels above the pollers.
        std::vector<std::string> done, direct, awaited, middles, delivers;
        for (const auto& what : recorded[frame])
            if (what.size() > 5 && what.compare(what.size() - 5, 5, " done") == 0) done.push_back(what);
        direct.push_back("t1");
        for (const auto& [name, ms] : requests) {
            if (finishedIn[name] == frame) {
                direct.push_back(name + " polled");
                awaited.push_back(name + " awaited");
                middles.push_back(name + " middle");
                delivers.push_back(name + " delivered " + std::to_string(ms));
            }
            direct.push_back("t-" + name);
        }
        EXPECT_EQ(done.size(), awaited.size()) << "frame " << frame;
        std::vector<std::string> expected;
        for (auto* part : {&done, &direct, &awaited, &middles, &delivers})
            expected.insert(expected.end(), part->begin(), part->end());
        EXPECT_EQ(recorded[frame], expected) << "frame " << frame;
    }
    EXPECT_EQ(engine::Scheduler::PendingWaitCount(), 0u);
}

}  // namespace net_tests
