/*
 * Keeps a map from names to weak object handles, with each operation run under a guard. Write,
 * Erase and Read share that one map, and the constructor registers a reset that empties it between
 * tests.
 */
#include "foundation/util/WhiteBoard.h"

#include "engine/core/TestResets.h"
#include "foundation/diagnostics/TivraConstants.h"

namespace TivraModule::Utility {

// Its entries are process-wide: put back after each test case.
WhiteBoard::WhiteBoard() {
    engine::TestResets::Add("TivraModule::Utility::WhiteBoard", [] { Instance().ResetForTests(); });
}

std::int32_t WhiteBoard::Write(std::string_view name, engine::GameObject* object) {
    return GuardRun(GuardStyle::Utility, "Write", TivraConstants::Fail, [&] {
        // The key is copied because the caller's view may not outlive the call.
        boards_.insert_or_assign(std::string(name), engine::Ref<engine::GameObject>(object));
        return TivraConstants::Success;
    });
}

std::int32_t WhiteBoard::Erase(std::string_view name) {
    return GuardRun(GuardStyle::Utility, "Erase", TivraConstants::Fail, [&] {
        // The map's transparent comparator lets a view be looked up without building a string.
        auto it = boards_.find(name);
        if (it != boards_.end()) boards_.erase(it);
        return TivraConstants::Success;
    });
}

engine::Ref<engine::GameObject> WhiteBoard::Read(std::string_view name) {
    return GuardRun(GuardStyle::Utility, "Read", [&]() -> engine::Ref<engine::GameObject> {
        auto it = boards_.find(name);
        return it != boards_.end() ? it->second : engine::Ref<engine::GameObject>();
    });
}

}  // namespace TivraModule::Utility
