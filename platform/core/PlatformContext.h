#pragma once
// The platform's own module context: owner of the configuration table (and with it the
// store type and the app id), initialised in start-up step 4. From then on it keeps the
// last-played time at every pause and quit, and on every resume raises the platform's resume
// event unless the app itself sent the user away (a recover point), which it then clears.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Object.h"
#include "engine/tasks/Task.h"
#include "foundation/time/DateTime.h"
#include "platform/config/ConfigurationTable.h"
#include "platform/config/StoreType.h"
#include "platform/core/IModuleContext.h"
#include "platform/events/ApplicationEventListeners.h"

namespace TivraPlatform {

class PlatformContext final : public engine::Object,
                              public IModuleContext,
                              public IApplicationEventListener,
                              public IGuiListener {
  public:
    using StoreType = ::TivraPlatform::StoreType;

    static constexpr const char* LastPlayedKey = "lastPlayed";
    static constexpr const char* InstalledKey = "installed";
    static constexpr const char* MigrationKey = "PC_DATETIME_COMPLETED_MIGRATION";

    // Construction does nothing else: the context comes alive in Initialize.
    PlatformContext() = default;

    // Null until Initialize starts.
    static PlatformContext* Instance();
    static bool HidePlatformContextMenu();
    static void SetHidePlatformContextMenu(bool hide);

    // The table, loaded on first use (see ConfigurationTableStore).
    static std::shared_ptr<const ::TivraPlatform::ConfigurationTable> ConfigurationTable();
    static std::shared_ptr<::TivraPlatform::ConfigurationTable> DeserializeConfigurationTable(
        std::string_view rawText);
    // The last "."-separated segment of the table's bundle id; throws to the caller's guard
    // when the table or its bundle is absent.
    static std::string AppID();
    std::string appID() const { return AppID(); }
    std::string appDisplayName() const;
    static StoreType storeType();

    static bool IsCompletedMigration();
    static void SetIsCompletedMigration(bool value);
    bool IsNeedMigration() const;

    std::int32_t Initialize() override;
    std::int32_t callbackOrder() override { return 0; }
    std::int32_t OnApplicationFocus(bool focus) override;
    std::int32_t OnApplicationPause(bool pause) override;
    std::int32_t OnApplicationQuit() override;
    std::int32_t OnGUI() override;

    // Rewrites a date stored in an older, device-dependent form in the fixed form.
    std::int32_t MigrationDateTime(const std::string& key);

    // The frame-rate recorder: every 2 s of game time one sample into the profile.
    engine::Task<std::int32_t> RecordFpsAsync();
    // The touch echo for developer users.
    engine::Task<std::int32_t> EchoInputAsync();

    const std::optional<std::string>& recoverPoint() const { return recoverPoint_; }
    // None clears it; an empty name counts as set.
    void SetRecoverPointValue(std::optional<std::string> name) { recoverPoint_ = std::move(name); }
    bool isFirstRun() const { return isFirstRun_; }
    TivraModule::DateTime lastPlayed() const { return lastPlayed_; }
    TivraModule::DateTime installed() const { return installed_; }

    std::string revision;
    std::string sharedRevision;

    // Forgets the instance and the table (tests).
    static void ResetForTests();

  private:
    bool isFirstRun_ = false;
    std::optional<std::string> recoverPoint_;
    TivraModule::DateTime lastPlayed_;
    TivraModule::DateTime installed_;
};

}  // namespace TivraPlatform
