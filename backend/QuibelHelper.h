#pragma once
// The cross-app user profile service: this app's profile record of the account on the
// maker's server (paying user, purchase count and sum, last item, free-form data). It becomes
// ready once the account's start-up has finished without cloud save being allowed, or once a
// cloud sync has succeeded with a resolution; it then decides the help desk's paying-user
// flag "quibel_pu". The store reports every successful purchase through UpdatePurchase
// without waiting for it. Every operation waits for readiness (at most 15 seconds of game
// time) and gives up with a log line. Main thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/quibel/QuibelRecords.h"
#include "engine/tasks/Task.h"

namespace Backend {

class LoginBridge;

class QuibelHelper {
  public:
    using QuibelData = TivraPlatform::Quibel::QuibelData;
    using GlobalData = TivraPlatform::Quibel::GlobalData;

    static constexpr const char* QUIBEL_PU_KEY = "quibel_pu";

    static bool IsReady();
    // This app's record of the account, merged over the records the service returns.
    static engine::Task<std::optional<QuibelData>> GetData();
    static engine::Task<std::optional<std::vector<QuibelData>>> GetRawData();
    // The totals for the social id; none without a social login.
    static engine::Task<std::optional<GlobalData>> GetGlobalData();
    // Links the social id to the profile; Success once the request was made.
    static engine::Task<std::int32_t> UpdateSocial();
    // Marks the player paying for the help desk at once, then reports the purchase (the shop
    // item's id and its catalogue price text); Success once the request was made.
    static engine::Task<std::int32_t> UpdatePurchase(std::string purchaseItem, std::string purchasePrice);

    // The merged record: isRich from any, counts and sums added, the account's own per-app
    // fields; none when no record is the account's.
    static std::optional<QuibelData> MergeRawData(const std::vector<QuibelData>& raw);
    // Paying by the global totals: a finite "purchaseCount" of at least 1 once cut to an integer.
    static bool IsPayingByGlobalData(const std::optional<GlobalData>& global);
    // The last "." segment of the application identifier.
    static std::string RepoId();

    // After-assemblies-load: subscribes to the account's completion events and the end of a sync.
    static void AfterAssembliesLoaded();
    static void RegisterStartupHooks();

    // "<item> <price>" of every purchase reported, in order.
    static std::vector<std::string>& Reports();
    static void ResetForTests();

  private:
    static void SetIsReady(bool value);
    static engine::Task<std::int32_t> SetPuToHelpMetaData();
    static engine::Task<bool> WaitUntilReady();
    // The bridge an operation on the social id sends with: once ready, with a social login and
    // its bridge; none, with the operation's line, otherwise.
    static engine::Task<std::shared_ptr<LoginBridge>> ReadySocialBridge(std::string operation);
};

}  // namespace Backend
