#include "store/CofferoScriptable.h"

namespace Store {

namespace {
CofferoScriptable::Loader& Current() {
    static CofferoScriptable::Loader loader;
    return loader;
}
}  // namespace

std::shared_ptr<const CofferoScriptable> CofferoScriptable::Load(const std::string& name) {
    Loader loader = Current();
    return loader ? loader(name) : nullptr;
}

void CofferoScriptable::SetLoader(Loader loader) {
    Current() = std::move(loader);
}

}  // namespace Store
