#pragma once
// Where the update check gets its three inputs, and the store's own update screen: the
// interfaces the checker holds, the installed version, and the update server's list of
// suggestions (GET of its address + the app id, the first non-empty list kept for the run of
// the process). A source answers a fallback instead of failing when its token is cancelled.
#include <cstdint>
#include <vector>

#include "engine/tasks/CancellationToken.h"
#include "engine/tasks/Task.h"
#include "foundation/util/TivraVersion.h"
#include "store/update/VersionSuggestion.h"

namespace Store {

class IStoreVersionGetter {
  public:
    virtual ~IStoreVersionGetter() = default;
    virtual engine::Task<TivraModule::Utility::TivraVersion> Get(engine::CancellationToken token) = 0;
};

class IVersionSuggestionsGetter {
  public:
    virtual ~IVersionSuggestionsGetter() = default;
    virtual engine::Task<std::vector<VersionSuggestion>> Get(engine::CancellationToken token) = 0;
};

class ISystemUpdatePopupHandler {
  public:
    virtual ~ISystemUpdatePopupHandler() = default;
    virtual bool IsAvailable() = 0;
    virtual engine::Task<std::int32_t> Show() = 0;
};

// The installed version: the app's version text with its bundle version code.
class LocalVersionGetter final : public IStoreVersionGetter {
  public:
    engine::Task<TivraModule::Utility::TivraVersion> Get(engine::CancellationToken token) override;
    static TivraModule::Utility::TivraVersion Current();
};

class TivraServerVersionSuggestionsGetter final : public IVersionSuggestionsGetter {
  public:
    static constexpr const char* UseTestServerKey = "UseStoreUpdateTestServer";
    // Members of "tivraplatform.services": base addresses ending in "/api/storeupdate/".
    static constexpr const char* ApiUrlKey = "storeupdate_api_url";
    static constexpr const char* TestServerUrlKey = "storeupdate_test_url";
    static std::string ApiUrl();
    static std::string TestServerUrl();

    engine::Task<std::vector<VersionSuggestion>> Get(engine::CancellationToken token) override;

  private:
    std::vector<VersionSuggestion> cache_;
};

}  // namespace Store
