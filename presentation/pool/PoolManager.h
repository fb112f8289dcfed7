#pragma once
// The one persistent pool manager: a list of objects per template (names compared in
// lower case), handing out free objects or new copies, taking them back for reuse one
// frame later (or at once), creating objects ahead of use, and telling observers.
// Main thread only. Failures are not caught here: they reach the caller's guard.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/tasks/Task.h"
#include "foundation/tasks/SingletonBehaviour.h"
#include "foundation/util/SubjectManager.h"
#include "presentation/pool/IPoolEvent.h"
#include "presentation/pool/PoolSetting.h"
#include "presentation/pool/Recycler.h"

namespace TivraModule {

class PoolManager : public SingletonBehaviour<PoolManager> {
  public:
    static constexpr const char* MissingSettingMessage =
        "KVPoolSetting 에셋이 존재하지 않습니다. 에디터 메뉴 TivraModule/KVPool/ObjectPool Settings 에서 "
        "생성해 주세요.";
    // Creation work per frame before a warm-up by record waits for the next frame.
    static constexpr double WarmUpBudgetSeconds = 0.034;

    struct PoolInfo {
        std::shared_ptr<const engine::Template> templ;
        std::vector<engine::Ref<Recycler>> pooledObjects;
    };
    using Progress = std::function<void(std::int32_t completed, std::int32_t total)>;
    // Makes the usage recorder for ApplyRecordMode (simple: the lighter recorder).
    using RecorderFactory = std::function<std::shared_ptr<IPoolRecorder>(bool simple)>;

    bool Contains(const std::string& itemName) const;
    void WarmUpItem(const std::string& itemName, std::int32_t count);
    engine::Task<void> WarmUpItemAsync(std::string itemName, std::int32_t count);
    engine::Task<void> WarmUpItemAsyncIndividually(std::string itemName);
    void WarmUpPoolInfo(PoolInfo& pool, const std::string& itemName);
    engine::Task<void> WarmUpByRecordAsync(std::vector<PoolSetting::WarmUpInfo> warmUpInfos,
                                           Progress progress = {});

    engine::GameObject* GetItem(const std::string& itemName, engine::Transform* parent = nullptr);
    engine::Task<engine::GameObject*> GetItemAsync(std::string itemName, engine::Transform* parent = nullptr);
    // Null name: every template.
    std::vector<engine::GameObject*> GetUsingItems(const std::string* itemName) const;
    bool IsOccupied(engine::GameObject* object) const;
    void Abandon(Recycler& recycler);
    void AbandonImmediate(Recycler& recycler);
    void Clear();
    void ClearPool();
    std::int32_t GetPreparedItemCount(const std::string& itemName) const;
    std::vector<PoolSetting::WarmUpInfo> GetWarmUpInfosFromSetting();

    // Registers a template by name, loading it from the resources when needed; throws when
    // it cannot be found.
    void CheckTemplate(const std::string& name);
    engine::Task<void> CheckTemplateAsync(std::string name);
    // Registers a loaded template; false (with an assertion) without a recycler.
    bool CheckTemplate(const std::shared_ptr<const engine::Template>& templ);

    void ApplyRecordMode();

    Messlo::SubjectManager& subjectManager() { return subjects_; }
    const std::shared_ptr<IPoolRecorder>& Recorder() const { return recorder_; }
    // Loaded on first use; null while the asset is missing.
    std::shared_ptr<PoolSetting> GetPoolSetting();

    static void SetRecorderFactory(RecorderFactory factory);
    // Settings used instead of the packaged asset by the next manager (tests).
    static void SetSettingOverride(std::shared_ptr<PoolSetting> setting);

  protected:
    void Init() override;
    void Update() override;

  private:
    struct Queued {
        engine::Ref<Recycler> recycler;
        int frame = 0;
    };

    PoolInfo* FindPool(const std::string& itemName);
    const PoolInfo* FindPool(const std::string& itemName) const;
    PoolInfo& RequirePool(const std::string& itemName);
    std::string ResourcePath(const std::string& name);
    bool RegisterLoaded(const std::string& name, std::shared_ptr<const engine::Template> templ);
    void Recycle();
    template <typename F>
    void Notify(F&& event);
    void FillEmptyName(Recycler& recycler) const;

    Messlo::SubjectManager subjects_;
    std::shared_ptr<IPoolRecorder> recorder_;
    std::shared_ptr<PoolSetting> poolSetting_;
    std::map<std::string, PoolInfo> poolInfos_;
    std::deque<Queued> prepareQueue_;
};

}  // namespace TivraModule
