#include "tests/screens/store/StoreWorld.h"

#include <SDL.h>
#include <fmt/format.h>

#include <chrono>

#include "analytics/CofferoLogger.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/prefs/IPrefsStore.h"
#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Text.h"
#include "flow/logging/CofferoCustomLogger.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "navigation/core/PopupHandler.h"
#include "navigation/core/PopupManager.h"
#include "navigation/core/ScreenLock.h"
#include "presentation/localization/LocalizationHelper.h"
#include "presentation/messages/MessageManager.h"
#include "presentation/sound/KVSoundHelper.h"
#include "screens/kit/ScreenKit.h"
#include "screens/store/StoreModule.h"
#include "store/CofferoScriptable.h"
#include "store/Wallet.h"

namespace store_test {

namespace {

// The store-economy records not yet in the journal, appended in order.
void Sync(std::vector<std::string>& journal) {
    // Index of the next logger record to copy, shared by all worlds in the process. A log shorter
    // than this must have been reset, so copying restarts at zero. A log that was reset and grew
    // back to the old length before the next call would go unnoticed.
    static std::size_t seen = 0;
    const auto records = Analytics::CofferoLogger::Journal();
    if (records.size() < seen) seen = 0;
    for (; seen < records.size(); ++seen) journal.push_back("log " + records[seen].call);
}

// The rfind call with position 0 is a prefix test; the other keys must match whole.
bool Watched(const std::string& key) {
    return key.rfind("store_", 0) == 0 || key == "videoRewardDate" || key == "RANDOM_BOXES_OPENED" ||
           key == "KorvanePlatform.Coffero.Restored";
}

// Keeps prefs in memory and journals int writes, string writes and string reads of watched keys,
// before they happen. Int reads, float access and deletes leave no line.
class JournalPrefs final : public engine::IPrefsStore {
  public:
    explicit JournalPrefs(std::vector<std::string>& journal) : journal_(journal) {}
    bool HasKey(const std::string& key) override { return inner_.HasKey(key); }
    int GetInt(const std::string& key, int def) override { return inner_.GetInt(key, def); }
    void SetInt(const std::string& key, int value) override {
        if (Watched(key)) Note(fmt::format("set {}={}", key, value));
        inner_.SetInt(key, value);
    }
    float GetFloat(const std::string& key, float def) override { return inner_.GetFloat(key, def); }
    void SetFloat(const std::string& key, float value) override { inner_.SetFloat(key, value); }
    std::string GetString(const std::string& key, const std::string& def) override {
        if (Watched(key)) Note("get " + key);
        return inner_.GetString(key, def);
    }
    void SetString(const std::string& key, std::string value) override {
        if (Watched(key)) Note("set " + key + "=" + value);
        inner_.SetString(key, std::move(value));
    }
    void DeleteKey(const std::string& key) override { inner_.DeleteKey(key); }
    void DeleteAll() override { inner_.DeleteAll(); }
    bool Save() override {
        // Noted whatever keys were written, so a test can check that a save follows its writes.
        Note("save");
        return inner_.Save();
    }

  private:
    void Note(std::string line) {
        Sync(journal_);
        journal_.push_back(std::move(line));
    }
    engine::MemoryPrefsStore inner_;
    std::vector<std::string>& journal_;
};

// Counts and gains are journaled before the inner wallet runs, so a gain leaves its line even if
// it returns false. Use passes through without a line.
class JournalWallet final : public Store::IWalletPort {
  public:
    explicit JournalWallet(std::vector<std::string>& journal) : journal_(journal) {}
    std::int64_t GetItemCount(const std::string& id) override {
        Sync(journal_);
        journal_.push_back("count " + id);
        return inner_.GetItemCount(id);
    }
    bool Gain(const std::string& id, std::int64_t count, const std::string& where) override {
        Sync(journal_);
        journal_.push_back(fmt::format("gain {} {} {}", id, count, where));
        return inner_.Gain(id, count, where);
    }
    bool Use(const std::string& id, std::int64_t count, const std::string& where) override {
        return inner_.Use(id, count, where);
    }
    // Reads a balance without a journal line, so a test's own check does not disturb the list it
    // compares.
    std::int64_t Peek(const std::string& id) { return inner_.GetItemCount(id); }

  private:
    Store::MemoryWallet inner_;
    // The caller's list, not a copy, so it has to outlive this wallet.
    std::vector<std::string>& journal_;
};

// Messages are only recorded here; nothing is delivered to a listener.
class JournalBus final : public Flow::IMessagePort {
  public:
    explicit JournalBus(std::vector<std::string>& journal) : journal_(journal) {}
    void Send(Flow::MessageKey key, const std::any& param) override {
        Sync(journal_);
        // The pointer form of any_cast gives null instead of throwing when the parameter holds no
        // bool. UpdateCoin with true becomes "send UpdateCoin true", and with an empty parameter
        // just "send UpdateCoin".
        const bool* flag = std::any_cast<bool>(&param);
        const char* name = key == Flow::MessageKey::UpdateCoin             ? "UpdateCoin"
                           : key == Flow::MessageKey::RefreshBoardPosition ? "RefreshBoardPosition"
                                                                           : "other";
        journal_.push_back(std::string("send ") + name + (flag ? (*flag ? " true" : " false") : ""));
    }

  private:
    std::vector<std::string>& journal_;
};

// Keeps the concrete type, so that Peek can be reached. Empty before the first world is built and
// after one is destroyed.
std::shared_ptr<JournalWallet>& Wallet() {
    static std::shared_ptr<JournalWallet> wallet;
    return wallet;
}

// Depth first, with the parent tested before its children, so the first match in that order wins.
// The transform must not be null.
engine::GameObject* FindUnder(engine::Transform* t, const std::string& name) {
    if (t->gameObject()->GetName() == name) return t->gameObject();
    for (int i = 0; i < t->childCount(); ++i)
        if (auto* found = FindUnder(t->GetChild(i), name)) return found;
    return nullptr;
}

}  // namespace

void JournalAds::Stop() {
    Sync(journal_);
    journal_.push_back("ads stop");
    ++stops;
}

void JournalAds::ShowVideo(const std::string& zone, Ads::VideoCloseCallback onClose, std::function<void()>) {
    Sync(journal_);
    journal_.push_back("video " + zone);
    zones.push_back(zone);
    // The zone is noted once, but the close callback is handed over as many times as repeats says:
    // 0 leaves the video unanswered, 2 plays the ending twice.
    for (int i = 0; i < repeats; ++i) Ads::PlayStandInVideo(onClose, result);
}

// A case builds one world per row on one screen fixture: each puts back by hand what the last
// one left (the test main resets only between cases).
StoreWorld::StoreWorld(testing_support::ScreenFixture& fixture) : f(fixture) {
    // The gift's sound opens the mixer: straight on the dummy driver, without the warning of
    // a machine that has no sound device.
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    // Read before the reset and put back after Initialize, so the rebuild keeps the language in
    // use.
    const auto language = TivraModule::LocalizationHelper::GetLanguage();
    TivraModule::LocalizationHelper::ResetForTests();
    TivraModule::LocalizationHelper::Initialize(Screens::Kit::ScreenKit::LocalizationSetting());
    TivraModule::LocalizationHelper::ChangeLanguage(language);
    Screens::Kit::ScreenKit::Register();
    Store::CofferoScriptable::ResetForTests();
    Screens::StorePopups::StoreModule::Install();
    // Must come before context.Initialize(), so that any prefs used there go to this new, empty
    // store.
    engine::PlayerPrefs::Install(std::make_unique<JournalPrefs>(journal));
    context.Initialize();
    TivraModule::TivraLogger::SetEnableLocalLog(true);
    TivraModule::Debugger::SetEnableLocalLog(true);
    Store::Wallet::ResetForTests();
    Wallet() = std::make_shared<JournalWallet>(journal);
    Store::Wallet::SetPort(Wallet());
    Store::Coffero::ResetForTests();
    Analytics::CofferoLogger::ResetForTests();
    Flow::CofferoCustomLogger::ResetForTests();
    // Run straight after the logger reset so that the shared index sees the short log and drops
    // back to zero.
    Sync(journal);
    Flow::MessageManager::ResetForTests();
    Flow::MessageManager::SetPort(std::make_shared<JournalBus>(journal));
    ads = std::make_shared<JournalAds>(journal);
    Ads::AdManager::Install(ads);
    Navlor::ScreenLock::ResetForTests();
    TivraModule::KVSoundHelper::ResetForTests();
    engine::ApplicationInfo::SetReachabilityOverride(
        engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    testing_support::RegisterTestPopup("CommonPopup");
    // With a zero offset local time equals UTC, which SetLocal relies on.
    f.pump().clock().SetLocalOffset(std::chrono::seconds(0));
    SetLocal(2026, 3, 10, 10, 0, 0);
    // Has to stay last: it drops the lines that the setup itself produced.
    journal.clear();
}

StoreWorld::~StoreWorld() {
    // Stopped first, so that no tween is left running on the popups reset next.
    engine::Tweens::KillAll();
    Navlor::PopupManager::ResetForTests();
    // The packaged common popup again for whoever comes next in this process.
    engine::TemplateRegistry::UnregisterTemplate("CommonPopup");
    Ads::AdManager::ResetForTests();
    Store::Coffero::ResetForTests();
    Store::CofferoScriptable::ResetForTests();
    Store::Wallet::ResetForTests();
    Wallet().reset();
    Flow::MessageManager::ResetForTests();
    Analytics::CofferoLogger::ResetForTests();
    Navlor::ScreenLock::ResetForTests();
    engine::ApplicationInfo::SetReachabilityOverride(std::nullopt);
    TivraPlatform::PlatformContext::ResetForTests();
}

// Turns a calendar date into days since 1970-01-01, then seconds. For 2026-03-10 10:00:00, era is
// 5, yoe 26, doy 9 and doe 9505, giving 730485 + 9505 - 719468 = 20522 days and 1773136800
// seconds. Fields are not range checked, so hour 24 lands on the next day.
void StoreWorld::SetLocal(int year, int month, int day, int hour, int minute, int second) {
    // Years are counted from March, which puts the leap day at the end; January and February
    // belong to the year before.
    const int y = month <= 2 ? year - 1 : year;
    // Integer division rounds toward zero, so negative years are shifted by 399 to round down.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // Days since March 1: March counts as month 0 and January as 10, so January 1 gives 1532 / 5 =
    // 306.
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long long days = static_cast<long long>(era) * 146097 + doe - 719468;
    const long long secs = days * 86400 + hour * 3600 + minute * 60 + second;
    f.pump().clock().SetUtcNow(engine::UtcTime(std::chrono::seconds(secs)));
}

bool StoreWorld::ShowPage(const std::string& name) {
    testing_support::RegisterTestPage(name, "[]");
    return f.ShowPage(name);
}

// If the popup never reaches the opened list, the second wait is skipped and the result is false.
bool StoreWorld::Open(const std::string& popup, std::any param) {
    return StartOpening(popup, std::move(param)) && f.WaitPopupOpen(popup, 600, 1.0 / 60.0);
}

// Returns once the popup is listed as opened, which can be before its opening has finished. The
// callback keeps the latest result and counts the calls, so a repeated answer shows in the count.
// It captures this world, which must still exist when the popup answers.
bool StoreWorld::StartOpening(const std::string& popup, std::any param) {
    Navlor::PopupManager::Show(popup, std::move(param), [this](const std::any& result) {
        answer = result;
        ++answers;
    });
    return f.pump().Until([&] { return IsOpen(popup); }, 600);
}

void StoreWorld::CloseEverything() {
    // The condition does the closing itself: CloseAll is called only while nothing is changing,
    // then polling goes on until the list is empty and still. Reaching the limit is not reported
    // to the caller.
    f.pump().Until(
        [] {
            // Closed: off the stack and done sliding out (a show meanwhile would be dropped).
            if (Navlor::PopupManager::GetOpenedPopups().empty()) return !Navlor::PopupManager::IsChanging();
            if (!Navlor::PopupManager::IsChanging()) Navlor::PopupManager::CloseAll();
            return false;
        },
        600);
}

bool StoreWorld::IsOpen(const std::string& popup) const {
    for (auto* handler : Navlor::PopupManager::GetOpenedPopups())
        if (handler != nullptr && handler->GetName() == popup) return true;
    return false;
}

engine::GameObject* StoreWorld::Find(const std::string& name) const {
    auto opened = Navlor::PopupManager::GetOpenedPopups();
    // Searched from the back of the list, so when two open popups hold the same name, the later
    // entry wins.
    for (auto it = opened.rbegin(); it != opened.rend(); ++it) {
        auto* handler = dynamic_cast<Navlor::PopupHandler*>(*it);
        if (handler == nullptr) continue;
        if (auto* found = FindUnder(handler->transform(), name)) return found;
    }
    return nullptr;
}

// False both for a missing object and for one that is inactive or under an inactive parent.
bool StoreWorld::Shown(const std::string& name) const {
    engine::GameObject* go = Find(name);
    return go != nullptr && go->activeInHierarchy();
}

std::string StoreWorld::TextOf(const std::string& name) const {
    engine::GameObject* go = Find(name);
    auto* text = go != nullptr ? go->GetComponent<engine::Text>() : nullptr;
    // The marker sets a missing object or Text component apart from a text that is empty.
    return text != nullptr ? text->text() : std::string("<none>");
}

// The index follows the order of this table, so 7 looks for FreeCoins; an index of 9 or more gives
// false.
bool StoreWorld::RowShown(std::size_t index) const {
    static const char* const kRows[] = {"RemoveAds",  "DoubleCoins", "Coins1000", "Coins3000", "Coins10000",
                                        "Coins30000", "Coins80000",  "FreeCoins", "Bundle"};
    return index < std::size(kRows) && Shown(kRows[index]);
}

// Every purchase gets this same answer, already completed, until the port is replaced. Product ids
// are collected in call order.
void StoreWorld::ScriptPurchase(bool ok, Store::Reason reason) {
    Store::Coffero::SetPurchasePort([this, ok, reason](const std::string& productId) {
        products.push_back(productId);
        Store::PurchaseOutput output;
        output.ok = ok;
        output.reason = reason;
        return engine::Task<Store::PurchaseOutput>::FromResult(output);
    });
}

void StoreWorld::ScriptRestore(bool ok) {
    Store::Coffero::SetRestorePort([ok] {
        Store::RestoreOutput output;
        output.ok = ok;
        return engine::Task<Store::RestoreOutput>::FromResult(output);
    });
}

std::vector<std::string> StoreWorld::Lines(const std::string& text) const {
    std::vector<std::string> out;
    for (const auto& line : f.console().Messages())
        if (line.find(text) != std::string::npos) out.push_back(line);
    return out;
}

// Matches the start of the call, while Lines matches anywhere in a message. It reads the logger
// directly, so it also finds records not yet copied to the journal.
std::vector<std::string> StoreWorld::Logged(const std::string& call) const {
    std::vector<std::string> out;
    for (const auto& record : Analytics::CofferoLogger::Journal())
        if (record.call.rfind(call, 0) == 0) out.push_back(record.call);
    return out;
}

std::int64_t StoreWorld::Coins() const {
    return Wallet() ? Wallet()->Peek(Store::Wallet::Coin) : 0;
}

// Passes the difference: with 30 coins, a target of 100 gains 70, and a lower target passes a
// negative count.
void StoreWorld::SetCoins(std::int64_t coins) {
    Store::Wallet::Gain(Store::Wallet::Coin, coins - Coins(), "test");
}

}  // namespace store_test
