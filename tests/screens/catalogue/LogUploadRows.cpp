// Catalogue row of the settings popup while support's debugging item is owned: the diagnostic
// capture is on, so the log-upload button shows.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "navigation/core/PopupManager.h"
#include "screens/settings/SettingPopupHandler.h"
#include "store/Wallet.h"
#include "tests/screens/ScreenCatalogue.h"
#include "tests/screens/settings/SettingsTestSupport.h"
#include "tests/support/ScreenFixture.h"
#include "tests/support/TempFolder.h"
#include "tools/LogFileUploader.h"
#include "tools/logupload/LogFileUpload.h"

namespace {

using namespace screen_catalogue;
using testing_support::ScreenFixture;

// Wallet port that makes the debugging item look owned: the count is 1 for LogItemKey and 0 for
// any other id. Gain and Use report success but store nothing, so the counts stay the same
// whatever is gained or spent while this port is set.
struct DebuggingWallet : Store::IWalletPort {
    std::int64_t GetItemCount(const std::string& id) override {
        return id == Tools::LogFileUploader::LogItemKey ? 1 : 0;
    }
    bool Gain(const std::string&, std::int64_t, const std::string&) override { return true; }
    bool Use(const std::string&, std::int64_t, const std::string&) override { return true; }
};

const bool kRowsAdded = [] {
    CatalogueRows().push_back({"SettingPopup", "sending_logs", [](ScreenFixture& f) {
                                   // Static, so the folder is made on the row's first run, shared
                                   // by later runs, and outlives the lambda; a local one would go
                                   // while the popup is still on screen.
                                   static testing_support::TempFolder folder{"catalogue-logdumps"};
                                   settings_test::Prepare("US");
                                   f.ShowPage(settings_test::kBackdropPage);
                                   // The data folder and the wallet port are both replaced before
                                   // the uploader component is created and initialised, so it
                                   // starts with the item owned and its files kept in the
                                   // temporary folder.
                                   TivraPlatform::LogFileUploader::SetDataFolderForTests(folder.root());
                                   Store::Wallet::SetPort(std::make_shared<DebuggingWallet>());
                                   engine::GameObject::Create("LogFileUploader")
                                       ->AddComponent<Tools::LogFileUploader>()
                                       ->Initialize();
                                   // The module's own start-up warning is not the popup's.
                                   f.console().Clear();
                                   f.OpenPopup(Screens::SettingPopupHandler::Name);
                                   // The popup is opened and stepped two frames while the wallet
                                   // still reports the item; resetting the wallet any earlier
                                   // would take the item away before the popup is up.
                                   f.pump().Frames(2);
                                   // The shown button keeps its state; nothing else keeps the stand-ins.
                                   Store::Wallet::ResetForTests();
                                   // An empty optional drops the folder override set above, so a
                                   // later row does not inherit this row's folder.
                                   TivraPlatform::LogFileUploader::SetDataFolderForTests(std::nullopt);
                                   TivraPlatform::NativeInterface::SetImplementation(nullptr);
                                   TivraPlatform::NativeInterface::ResetForTests();
                               }});
    return true;
}();

}  // namespace
