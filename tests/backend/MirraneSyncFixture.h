#pragma once
// The sync tests' kinds and fixture: two test kinds, "Coins" (one un-indexed item) and
// "Stage" (indexed), a signed-in account "u-1" on device "dev-1", and every completion of a
// sync recorded.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backend/mirrane/MirraneExtern.h"
#include "backend/mirrane/MirraneHelper.h"
#include "navigation/core/ScreenLock.h"
#include "tests/backend/MirraneTestFixture.h"

namespace mirrane_tests {

using namespace TivraPlatform::Mirrane;

class TextItem : public DataObjectBase {
  public:
    explicit TextItem(std::string text) : text_(std::move(text)) {}
    std::string ToJsonStr() const override { return text_; }

  private:
    std::string text_;
};

// A kind over a map of index to JSON text; every call it gets is counted.
class TestKind : public DataConverterBase {
  public:
    TestKind(std::string key, bool indexed) : key_(std::move(key)), indexed_(indexed) {}

    std::string Key() const override { return key_; }
    bool IsReadyToSync() const override { return ready; }
    // Records whether the screen lock was held at the latest load, which lets a test see the lock
    // from inside a running sync. An index missing from the map gives null.
    DataObjectPtr LoadFromClient(std::int32_t index) override {
        lockedWhileLoading = Navlor::ScreenLock::IsLock();
        auto found = local.find(index);
        if (found == local.end()) return nullptr;
        return std::make_shared<TextItem>(found->second);
    }
    // Notes the size of the map it is handed, which covers every kind's items and not just this
    // one's, then drops all local items, so an index absent from the new data is gone afterwards.
    void ClearDataBeforeSaveToClient(const DataObjects& all) override {
        cleared.push_back(all.size());
        local.clear();
    }
    void SaveToClient(const DataObjectPtr& data) override {
        local[data->Index] = data->ToJsonStr();
        saved.push_back(data->Key);
    }
    DataObjectPtr LoadFromJsonStr(const std::string& json) override {
        if (!nlohmann::json::accept(json)) return nullptr;
        return std::make_shared<TextItem>(json);
    }
    // Answers in order of precedence: a forced failure as nullopt, the base class's answer for an
    // un-indexed kind, the fixed list in `indices`, and last the map's own indices in ascending
    // order. The fixed list may hold duplicates or indices with no item.
    std::optional<std::vector<std::int32_t>> GetAllClientDataIndices() override {
        if (failCount) return std::nullopt;
        if (!indexed_) return DataConverterBase::GetAllClientDataIndices();
        if (!indices.empty()) return indices;
        std::vector<std::int32_t> out;
        for (const auto& [index, text] : local) out.push_back(index);
        return out;
    }

    std::map<std::int32_t, std::string> local;
    std::vector<std::int32_t> indices;  // not empty: answered instead of the map's
    bool ready = true;
    bool failCount = false;
    bool lockedWhileLoading = false;
    std::vector<std::size_t> cleared;
    std::vector<std::string> saved;

  private:
    std::string key_;
    bool indexed_;
};

struct Completion {
    SyncResult sync;
    ResolveDataConflictResult resolve;
    bool operator==(const Completion&) const = default;
};

class MirraneSyncTest : public MirraneTest {
  protected:
    void SetUp() override {
        MirraneTest::SetUp();
        Reset();
        WriteCloudAsset();
        LogIn();
        engine::PlayerPrefs::SetString(MirraneHelper::DeviceIdKey, "dev-1");
        MirraneHelper::OnCompleteDataSync().Add([this](SyncResult sync, ResolveDataConflictResult resolve) {
            completions_.push_back({sync, resolve});
        });
    }
    // The kinds are members and still alive here, as the fixture is destroyed only after TearDown;
    // the reset keeps static state from reaching the next test in the process.
    void TearDown() override {
        MirraneTest::TearDown();
        Reset();
    }
    void Reset() {
        MirraneHelper::ResetForTests();
        Extern::MirraneExtern::ResetForTests();
        Navlor::ScreenLock::ResetForTests();
    }
    // Both kinds registered, with a coin record and two stages.
    void AddKinds() {
        coins_->local[-1] = R"({"coins":5})";
        stages_->local[1] = R"({"best":10})";
        stages_->local[3] = R"({"best":30})";
        MirraneHelper::AddDataConverter(coins_);
        MirraneHelper::AddDataConverter(stages_);
    }
    SyncResult Sync(::Backend::LoginResult result = ::Backend::LoginResult::Success, bool social = false) {
        auto syncing =
            social ? MirraneHelper::SyncWithSocialLoginResult(result, ::Backend::LoginBridge::TYPE::GOOGLE)
                   : MirraneHelper::SyncWithInitLoginResult(result, ::Backend::LoginBridge::TYPE::NONE);
        return Await(syncing, 0.1);
    }
    std::vector<std::string> Paths() const {
        std::vector<std::string> paths;
        for (const auto& request : Requests()) paths.push_back(request.path);
        return paths;
    }
    // Reads the stamp from the back-end's own state and not from a response, so it can be compared
    // with what the device stored. Empty when "u-1" has no entry.
    std::string ServerStamp() {
        const nlohmann::json state = backend_->DumpState();
        for (const auto& entry : state["cloudData"])
            if (entry["userId"] == "u-1") return entry["lastUpdatedAt"].get<std::string>();
        return {};
    }
    TivraBackend::Fault On(const std::string& endpoint, TivraBackend::FaultKind kind) {
        TivraBackend::Fault fault;
        fault.method = "POST";
        fault.path = "/mirrane" + endpoint;
        fault.kind = kind;
        return fault;
    }
    nlohmann::ordered_json BodyOf(std::size_t request) {
        return nlohmann::ordered_json::parse(Requests().at(request).body);
    }

    std::shared_ptr<TestKind> coins_ = std::make_shared<TestKind>("Coins", false);
    std::shared_ptr<TestKind> stages_ = std::make_shared<TestKind>("Stage", true);
    std::vector<Completion> completions_;
};

}  // namespace mirrane_tests
