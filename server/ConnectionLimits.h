#pragma once
// The local back-end's bounds on connections and request heads, apart from the server that
// enforces them so the back-end's own header needs no HTTP library.
#include <chrono>
#include <cstddef>

namespace TivraBackend {

struct ConnectionLimits {
    // A request's head and body, from its first byte.
    std::chrono::milliseconds requestDeadline{10000};
    std::size_t maxHeaderBytes = 64 * 1024;
    std::size_t maxPerAddress = 256;
    std::size_t maxConnections = 1024;
    // Requests served on one kept-alive connection.
    std::size_t keepAliveRequests = 100000;
};

}  // namespace TivraBackend
