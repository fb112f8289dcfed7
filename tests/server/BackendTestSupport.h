#pragma once
// The back-end tests' shared pieces: a plain libcurl client and a fixture that runs the
// back-end in process on 127.0.0.1 and a free port, over a database of its own.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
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
        backend_ = std::make_unique<TivraBackend::Backend>(options);
        TivraBackend::RegisterPlainServices(*backend_);
        ASSERT_TRUE(backend_->Start());
    }

    std::string Url(const std::string& path) const { return backend_->Url(path); }
    std::vector<std::string> LogLines() {
        std::lock_guard lock(logMutex_);
        return log_;
    }

    testing_support::TempFolder folder_{"backend"};
    std::unique_ptr<TivraBackend::Backend> backend_;
    std::mutex logMutex_;
    std::vector<std::string> log_;
};

}  // namespace backend_tests
