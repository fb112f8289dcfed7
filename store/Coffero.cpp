#include "store/Coffero.h"

#include <utility>

namespace Store {

namespace {
Coffero::Port& Current() {
    static Coffero::Port port;
    return port;
}
}  // namespace

bool Coffero::IsRich() {
    Port port = Current();
    return port ? port() : false;
}

void Coffero::SetPort(Port port) {
    Current() = std::move(port);
}

}  // namespace Store
