#include "flow/facades/RandomBoxManager.h"

#include <utility>

namespace Flow {

namespace {
RandomBoxManager::Port& Current() {
    static RandomBoxManager::Port port;
    return port;
}
}  // namespace

void RandomBoxManager::ResetTime() {
    Port port = Current();
    if (port) port();
}

void RandomBoxManager::SetPort(Port port) {
    Current() = std::move(port);
}

}  // namespace Flow
