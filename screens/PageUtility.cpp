#include "screens/PageUtility.h"

#include <utility>

namespace Screens {

namespace {
PageUtility::Port& Current() {
    static PageUtility::Port port;
    return port;
}
}  // namespace

void PageUtility::Change(const std::string& name, const std::any& param) {
    Port port = Current();
    if (port) port(name, param);
}

void PageUtility::SetPort(Port port) {
    Current() = std::move(port);
}

}  // namespace Screens
