#include "store/Coffero.h"

#include <utility>

namespace Store {

namespace {
Coffero::Port& Current() {
    static Coffero::Port port;
    return port;
}
bool& Initialized() {
    static bool initialized = true;
    return initialized;
}
}  // namespace

bool Coffero::IsInitialized() {
    return Initialized();
}

void Coffero::SetInitialized(bool initialized) {
    Initialized() = initialized;
}

void Coffero::ResetForTests() {
    SetPort({});
    Initialized() = true;
}

bool Coffero::IsRich() {
    Port port = Current();
    return port ? port() : false;
}

void Coffero::SetPort(Port port) {
    Current() = std::move(port);
}

}  // namespace Store
