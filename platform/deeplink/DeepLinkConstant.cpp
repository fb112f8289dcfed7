/*
 * Derives this app's link prefix from its identifier and caches it with the segment it came from.
 * The segment is filled only as a side effect of CurrentAppUrl, so that must be called before
 * RepoId.
 */
#include "platform/deeplink/DeepLinkConstant.h"

#include "engine/core/ApplicationInfo.h"
#include "engine/core/TestResets.h"

namespace TivraPlatform {
namespace {

struct State {
    std::string repoId;
    std::string currentAppUrl;
};

State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraPlatform::DeepLinkConstant", &DeepLinkConstant::ResetForTests);
    static State state;
    return state;
}

}  // namespace

const std::string& DeepLinkConstant::RepoId() {
    return S().repoId;
}

const std::string& DeepLinkConstant::CurrentAppUrl() {
    State& s = S();
    // GetAppUrl's result is never empty, so an empty string can mark "not built yet".
    if (s.currentAppUrl.empty()) {
        std::string id = engine::ApplicationInfo::identifier();
        auto dot = id.rfind('.');
        // "com.example.puzzle" gives "puzzle"; an identifier without a dot is used whole.
        s.repoId = dot == std::string::npos ? id : id.substr(dot + 1);
        s.currentAppUrl = GetAppUrl(s.repoId);
    }
    return s.currentAppUrl;
}

std::string DeepLinkConstant::GetAppUrl(const std::string& appname) {
    return appname + "-deeplink://";
}

void DeepLinkConstant::ResetForTests() {
    S() = State{};
}

}  // namespace TivraPlatform
