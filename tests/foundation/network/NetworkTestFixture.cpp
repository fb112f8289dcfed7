#include "tests/foundation/network/NetworkTestFixture.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace network_tests {

int ClosedPort() {
    // Bound and never listened on, so the port stays ours and refuses connections.
    static int fd = -1;
    static int port = -1;
    if (fd < 0) {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    return port;
}

}  // namespace network_tests
