#include "store/Coffero.h"

#include <fmt/format.h>

#include <utility>

#include "foundation/diagnostics/Debugger.h"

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
std::vector<Coffero::OpenStoreCall>& OpenStoreLog() {
    static std::vector<Coffero::OpenStoreCall> calls;
    return calls;
}
}  // namespace

void Coffero::OpenStore(const std::optional<std::string>& storeParam, bool reviewPage) {
    TivraModule::Debugger::Log(
        fmt::format("Coffero.OpenStore({}, {})", storeParam ? *storeParam : "null", reviewPage));
    OpenStoreLog().push_back({storeParam, reviewPage});
}

const std::vector<Coffero::OpenStoreCall>& Coffero::OpenStoreCalls() {
    return OpenStoreLog();
}

bool Coffero::IsInitialized() {
    return Initialized();
}

void Coffero::SetInitialized(bool initialized) {
    Initialized() = initialized;
}

void Coffero::ResetForTests() {
    SetPort({});
    Initialized() = true;
    OpenStoreLog().clear();
}

bool Coffero::IsRich() {
    Port port = Current();
    return port ? port() : false;
}

void Coffero::SetPort(Port port) {
    Current() = std::move(port);
}

}  // namespace Store
