// The back-end's connections under clients that misbehave or merely keep them: kept-alive
// connections, dripped heads, bodiless POSTs, oversized header blocks, many connections
// from one address, and the request record's bounds.
#include <netinet/tcp.h>

#include <atomic>
#include <thread>

#include "tests/server/BackendTestSupport.h"

namespace {

using backend_tests::BodyOf;
using backend_tests::Fetch;
using backend_tests::RawClient;
using backend_tests::StatusOf;
using namespace std::chrono_literals;

class ConnectionTest : public backend_tests::BackendTest {
  protected:
    // Options are read when a back-end starts, so a test sets customize_ first and then calls
    // this; the back-end made by the fixture's set-up already runs with its own.
    void Restart(bool control = false) {
        backend_->Stop();
        Start(control);
    }
    // Matches a part of a line, so a test need not know what else the back-end writes around the
    // message.
    bool Logged(const std::string& part) {
        for (const auto& line : LogLines())
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
};

// HTTP/1.1 without a Connection header keeps the connection open, and the closing blank line ends
// the request, so it can be sent again and again or pipelined behind another one.
const std::string kTimeRequest = "GET /api/time.php HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

// TCP_NODELAY of this process's end of a connection, found by its two ports.
int NoDelayOfServerSide(int serverPort, int clientPort) {
    // The back-end runs inside the test process, so its accepted sockets are in this same
    // descriptor table. The scan starts above the three standard streams; numbers that are not
    // open sockets fail in getsockname and are passed over.
    for (int fd = 3; fd < 4096; ++fd) {
        sockaddr_in local{};
        sockaddr_in peer{};
        socklen_t localSize = sizeof local;
        socklen_t peerSize = sizeof peer;
        // A listening socket has no peer and fails in getpeername, so connected sockets alone get
        // past this.
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
            getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0 ||
            local.sin_family != AF_INET)
            continue;
        // The client's own socket is in the table too, with the ports the other way round. With
        // the server on 8080 and the client on 50000, the client's end has local port 50000 and is
        // skipped; the end with local 8080 and peer 50000 is the one wanted.
        if (ntohs(local.sin_port) != serverPort || ntohs(peer.sin_port) != clientPort) continue;
        int value = -1;
        socklen_t size = sizeof value;
        if (getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &value, &size) != 0) return -1;
        return value;
    }
    return -1;
}

TEST_F(ConnectionTest, AKeptAliveConnectionSendsAtOnceAndServesManyRequests) {
    RawClient client(backend_->port());
    ASSERT_TRUE(client.connected());
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(client.Send(kTimeRequest));
        std::string answer = client.ReadAnswer(3s);
        ASSERT_EQ(StatusOf(answer), 200) << answer;
        // An answer announcing the close would leave the next round without a connection to send
        // on.
        EXPECT_EQ(answer.find("Connection: close"), std::string::npos) << answer;
        EXPECT_EQ(BodyOf(answer).size(), 14u);
    }
    // Asked while the client is still open, as the server's descriptor has to be there to be
    // found.
    EXPECT_EQ(NoDelayOfServerSide(backend_->port(), client.LocalPort()), 1);
}

TEST_F(ConnectionTest, APlainRequestIsAnsweredBesideAHundredDrippingConnections) {
    constexpr int kDrippers = 100;
    std::vector<std::unique_ptr<RawClient>> drippers;
    for (int i = 0; i < kDrippers; ++i) {
        drippers.push_back(std::make_unique<RawClient>(backend_->port()));
        ASSERT_TRUE(drippers.back()->connected());
        // The head has no blank line, so none of these requests ever becomes complete.
        ASSERT_TRUE(drippers.back()->Send("GET /api/geo HTTP/1.1\r\nX-Drip: "));
    }
    // The thread uses this flag and the clients by reference, so it has to be joined before either
    // goes out of scope. For that reason no ASSERT stands between its start and the join: an early
    // return would destroy a joinable thread and end the process.
    std::atomic<bool> drip{true};
    std::thread dripping([&] {
        while (drip) {
            for (auto& dripper : drippers) dripper->Send("a");
            std::this_thread::sleep_for(300ms);
        }
    });
    std::this_thread::sleep_for(500ms);  // every dripper is in the middle of its head
    auto began = std::chrono::steady_clock::now();
    // If the unfinished heads took up everything that serves requests, this would run into its 3 s
    // limit and curl would report a time-out.
    auto reply = Fetch(Url("/api/time.php"), {.totalMs = 3000});
    auto spent = std::chrono::steady_clock::now() - began;
    // The flag is cleared before the join, which otherwise would not return.
    drip = false;
    dripping.join();
    EXPECT_EQ(reply.code, CURLE_OK);
    EXPECT_EQ(reply.status, 200);
    EXPECT_LT(spent, 3s);
}

TEST_F(ConnectionTest, APostWithNeitherLengthNorChunksHasNoBody) {
    RawClient client(backend_->port());
    ASSERT_TRUE(client.connected());
    // Pipelined: the second request must not be read as the first one's body.
    ASSERT_TRUE(client.Send("POST /api/geo HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" + kTimeRequest));
    auto began = std::chrono::steady_clock::now();
    std::string first = client.ReadAnswer(4s);
    // ReadAnswer may wait 4 s, but the answer has to come within 1 s: a server waiting for a body
    // would be caught here even if it answered in the end.
    EXPECT_LT(std::chrono::steady_clock::now() - began, 1s);
    EXPECT_EQ(StatusOf(first), 404) << first;  // no POST route there: answered at once all the same
    std::string second = client.ReadAnswer(2s);
    EXPECT_EQ(StatusOf(second), 200) << second;
    // The full time in the second answer shows that the bytes after the first blank line were read
    // as a request of their own.
    EXPECT_EQ(BodyOf(second).size(), 14u);
}

TEST_F(ConnectionTest, TheHeaderBlockIsCapped) {
    // A padding line is about 4 KB: "X-Pad-0: " is 9 bytes, then 4000 and the line end make 4011.
    // Ten lines are some 40 KB and pass, twenty are some 80 KB and do not, so the cap has to lie
    // between these.
    auto request = [](int lines) {
        std::string text = "GET /api/geo HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        for (int i = 0; i < lines; ++i)
            text += "X-Pad-" + std::to_string(i) + ": " + std::string(4000, 'a') + "\r\n";
        return text + "\r\n";
    };
    struct Case {
        int lines;
        int status;
    };
    for (const auto& c : {Case{10, 200}, Case{20, 431}, Case{2000, 431}}) {
        SCOPED_TRACE(c.lines);
        RawClient client(backend_->port());
        ASSERT_TRUE(client.connected());
        // 2000 lines are about 8 MB, more than socket buffers can be counted on to take. Sending
        // from a second thread lets this one read the refusal while the send is still blocked or
        // failing.
        std::thread sender([&] { client.Send(request(c.lines)); });
        std::string answer = client.ReadAnswer(5s);
        EXPECT_EQ(StatusOf(answer), c.status) << answer.substr(0, 200);
        if (c.status == 431) {
            // Parsing without exceptions turns a bad body into a failed comparison. A throw here
            // would leave the sender unjoined.
            EXPECT_EQ(nlohmann::json::parse(BodyOf(answer), nullptr, false),
                      nlohmann::json(
                          {{"result", "failure"}, {"reason", "The request's header block is too large"}}));
            EXPECT_TRUE(client.ClosedWithin(3s));
        }
        // The sender uses the client and the case by reference, so it must end within this round.
        sender.join();
    }
    EXPECT_TRUE(Logged("header block is too large"));
}

TEST_F(ConnectionTest, ARequestThatDripsIsCutAtItsDeadline) {
    customize_ = [](TivraBackend::BackendOptions& options) { options.limits.requestDeadline = 1000ms; };
    Restart();
    struct Case {
        const char* name;
        std::string start;  // then one more byte every 100 ms
        bool answered;      // a 408 comes before the close
    };
    // A request line that never ends is closed without a word; once the line is complete, a 408 is
    // due, whether the headers or the body are late.
    const std::vector<Case> cases = {
        {"request line", "GET /api/geo", false},
        {"headers", "GET /api/geo HTTP/1.1\r\nX-Drip: ", true},
        {"body", "POST /api/geo HTTP/1.1\r\nContent-Length: 1000\r\nContent-Type: text/plain\r\n\r\n", true},
    };
    std::vector<std::unique_ptr<RawClient>> clients;
    for (const auto& c : cases) {
        clients.push_back(std::make_unique<RawClient>(backend_->port()));
        ASSERT_TRUE(clients.back()->connected());
        ASSERT_TRUE(clients.back()->Send(c.start));
    }
    auto began = std::chrono::steady_clock::now();
    std::vector<bool> closed(cases.size(), false);
    while (std::chrono::steady_clock::now() - began < 4s) {
        bool all = true;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            // A failed send or a close seen within 100 ms marks the connection as closed, and it
            // is not touched again. The wait is also the pause between bytes: while all three are
            // open, one pass takes up to 300 ms.
            if (!closed[i]) closed[i] = !clients[i]->Send("a") || clients[i]->ClosedWithin(100ms);
            all = all && closed[i];
        }
        if (all) break;
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_TRUE(closed[i]);
        if (cases[i].answered) {
            std::string answer = clients[i]->received();
            EXPECT_EQ(StatusOf(answer), 408) << answer;
            EXPECT_EQ(nlohmann::json::parse(BodyOf(answer), nullptr, false).value("reason", ""),
                      "The request did not arrive in time");
        }
    }
    // The deadlines have to run side by side; three of 1000 ms one after another would already use
    // up the 3 s.
    EXPECT_LT(std::chrono::steady_clock::now() - began, 3s);
    EXPECT_TRUE(Logged("did not arrive in time"));
    EXPECT_EQ(Fetch(Url("/api/geo")).status, 200);
}

TEST_F(ConnectionTest, OneAddressHoldsABoundedNumberOfConnections) {
    customize_ = [](TivraBackend::BackendOptions& options) { options.limits.maxPerAddress = 4; };
    Restart();
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int i = 0; i < 4; ++i) idle.push_back(std::make_unique<RawClient>(backend_->port()));
    // A connect can succeed before the server has accepted the connection, so the test polls for
    // up to 2 s until all four are counted. Without this the fifth could be counted ahead of one
    // of them.
    for (int i = 0; i < 200 && backend_->OpenConnections() < 4; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(backend_->OpenConnections(), 4u);
    RawClient over(backend_->port());
    // Even a refused client gets connected, since the system completes the handshake; the refusal
    // shows as a close with no bytes received.
    ASSERT_TRUE(over.connected());
    over.Send(kTimeRequest);
    EXPECT_TRUE(over.ClosedWithin(2s));
    EXPECT_EQ(over.received(), "");
    EXPECT_TRUE(Logged("refused a connection from 127.0.0.1"));
    idle.pop_back();
    // The server notices the closed client a little later, and until then the address still holds
    // four places and the fetch would be refused.
    for (int i = 0; i < 200 && backend_->OpenConnections() > 3; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(Fetch(Url("/api/time.php")).status, 200);
}

TEST_F(ConnectionTest, TheRecordDropsItsOldestPastItsBounds) {
    customize_ = [](TivraBackend::BackendOptions& options) {
        options.recordedRequests = 5;
        options.recordedBytes = 8 * 1024;
    };
    // Requests are recorded with the control routes on, so a plain restart would leave the record
    // empty.
    Restart(true);
    // Eight requests, n=0 to n=7, against a bound of five: 0, 1 and 2 are dropped and 3 is the
    // oldest left.
    for (int i = 0; i < 8; ++i) Fetch(Url("/log/?n=" + std::to_string(i)));
    auto requests = backend_->Requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests.front().target, "/log/?n=3");
    EXPECT_EQ(requests.back().target, "/log/?n=7");

    for (int i = 0; i < 6; ++i) {
        // Now the byte bound decides: two bodies of 3000 fit into 8192 bytes, three do not. The
        // newest, filled with 'f', has to be among those kept.
        Fetch(Url("/nowhere"), {.method = "POST", .body = std::string(3000, static_cast<char>('a' + i))});
    }
    requests = backend_->Requests();
    std::size_t bytes = 0;
    for (const auto& request : requests) bytes += request.Bytes();
    EXPECT_LE(bytes, 8u * 1024);
    ASSERT_GE(requests.size(), 1u);
    EXPECT_EQ(requests.back().body, std::string(3000, 'f'));
    EXPECT_LT(requests.size(), 5u);
}

TEST_F(ConnectionTest, RequestsAreRecordedOnlyWithTheTestRoutesOn) {
    // A status other than 0 proves that the request was answered, so the empty record below does
    // not come from failed fetches.
    for (const char* path : {"/api/geo", "/log/?a=b", "/nowhere"}) EXPECT_NE(Fetch(Url(path)).status, 0);
    EXPECT_TRUE(backend_->Requests().empty());
}

}  // namespace
