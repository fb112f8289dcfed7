#pragma once
// The back-end tests' shared pieces: a plain libcurl client and a fixture that runs the
// back-end in process on 127.0.0.1 and a free port, over a database of its own.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "server/Backend.h"
#include "server/PlainServices.h"
#include "tests/support/TempFolder.h"

namespace backend_tests {

inline constexpr const char* kRequestKey = "62q48qxdthxv7nr3";

struct Reply {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body{};
    std::string headers;
};

struct FetchOptions {
    std::string method = "GET";
    std::string body{};
    long totalMs = 10000;
    long inactivitySeconds = 0;  // no byte for this long ends the transfer
    std::vector<std::string> headers{};
};

inline Reply Fetch(const std::string& url, const FetchOptions& options = {}) {
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    Reply reply;
    if (!initialised) {
        reply.code = CURLE_FAILED_INIT;
        return reply;
    }
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        reply.code = CURLE_FAILED_INIT;
        return reply;
    }
    auto append = +[](char* data, size_t size, size_t count, void* into) -> size_t {
        static_cast<std::string*>(into)->append(data, size * count);
        return size * count;
    };
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, options.totalMs);
    if (options.inactivitySeconds > 0) {
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, options.inactivitySeconds);
    }
    if (options.method == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (options.method != "GET") {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, options.method.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, options.body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(options.body.size()));
    }
    curl_slist* headers = nullptr;
    for (const auto& header : options.headers) headers = curl_slist_append(headers, header.c_str());
    // cpp-httplib caps form bodies at 8 KiB: the tests' bodies are JSON.
    bool typed = false;
    for (const auto& header : options.headers) typed = typed || header.rfind("Content-Type:", 0) == 0;
    if (!options.body.empty() && !typed)
        headers = curl_slist_append(headers, "Content-Type: application/json");
    if (headers != nullptr) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, append);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.headers);
    reply.code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return reply;
}

// A bare TCP client on 127.0.0.1: for what libcurl will not send (dripped heads, a POST
// without a length, pipelined requests) and for watching the server close a connection.
class RawClient {
  public:
    explicit RawClient(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return connected_; }
    int LocalPort() const {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
        return ntohs(address.sin_port);
    }
    bool Send(std::string_view text) {
        while (!text.empty()) {
            ssize_t n = ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            text.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
    // One answer (head and Content-Length body), or what came before the time ran out or
    // the connection closed. Bytes past the answer stay for the next call.
    std::string ReadAnswer(std::chrono::milliseconds within) {
        auto until = std::chrono::steady_clock::now() + within;
        for (;;) {
            std::size_t end = buffer_.find("\r\n\r\n");
            if (end != std::string::npos) {
                std::size_t length = 0;
                std::string head = buffer_.substr(0, end);
                for (auto& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                std::size_t at = head.find("content-length:");
                if (at != std::string::npos) length = std::stoul(head.substr(at + 15));
                if (buffer_.size() >= end + 4 + length) {
                    std::string answer = buffer_.substr(0, end + 4 + length);
                    buffer_.erase(0, answer.size());
                    return answer;
                }
            }
            if (!Receive(until)) {
                std::string partial;
                partial.swap(buffer_);
                return partial;
            }
        }
    }
    // Whether the server closed the connection within the time (what arrives is kept).
    bool ClosedWithin(std::chrono::milliseconds within) {
        auto until = std::chrono::steady_clock::now() + within;
        while (Receive(until)) {
        }
        return closed_;
    }
    const std::string& received() const { return buffer_; }

  private:
    // False when nothing more can come before the time.
    bool Receive(std::chrono::steady_clock::time_point until) {
        if (closed_ || fd_ < 0) return false;
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        char chunk[16384];
        ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n <= 0) {
            closed_ = true;
            return false;
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    int fd_ = -1;
    bool connected_ = false;
    bool closed_ = false;
    std::string buffer_;
};

// The status of an answer's first line, 0 when there is none.
inline int StatusOf(const std::string& answer) {
    if (answer.rfind("HTTP/1.1 ", 0) != 0 || answer.size() < 12) return 0;
    return std::atoi(answer.substr(9, 3).c_str());
}

// The body of an answer.
inline std::string BodyOf(const std::string& answer) {
    std::size_t end = answer.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

// Whether text is exactly `length` lowercase hex digits (an id's shape).
inline bool IsLowerHex(std::string_view text, std::size_t length) {
    if (text.size() != length) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Whether text has the shape of `shape`, where each '#' stands for one digit 0-9 and every
// other character for itself: "####-##-##T##:##:##.#######Z" is a stored date. A plain
// loop rather than std::regex, which costs every unit holding one seconds of compile time.
inline bool HasShape(std::string_view text, std::string_view shape) {
    if (text.size() != shape.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool digit = text[i] >= '0' && text[i] <= '9';
        if (shape[i] == '#' ? !digit : text[i] != shape[i]) return false;
    }
    return true;
}

class BackendTest : public ::testing::Test {
  protected:
    void SetUp() override { Start(); }
    void TearDown() override {
        if (backend_) backend_->Stop();
    }

    void Start(bool control = false) {
        TivraBackend::BackendOptions options;
        options.dataFile = folder_.root() / "backend.db";
        options.settings.requestKey = kRequestKey;
        options.settings.country = "ZZ";
        options.control = control;
        options.log = [this](const std::string& line) {
            std::lock_guard lock(logMutex_);
            log_.push_back(line);
        };
        if (customize_) customize_(options);
        backend_ = std::make_unique<TivraBackend::Backend>(options);
        TivraBackend::RegisterPlainServices(*backend_);
        ASSERT_TRUE(backend_->Start());
    }

    std::string Url(const std::string& path) const { return backend_->Url(path); }
    std::vector<std::string> LogLines() {
        std::lock_guard lock(logMutex_);
        return log_;
    }

    // Changes the options of the next Start.
    std::function<void(TivraBackend::BackendOptions&)> customize_;
    testing_support::TempFolder folder_{"backend"};
    std::unique_ptr<TivraBackend::Backend> backend_;
    std::mutex logMutex_;
    std::vector<std::string> log_;
};

}  // namespace backend_tests
