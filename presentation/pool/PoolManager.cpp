/*
 * Keeps one PoolInfo per template, holding the template and weak references to its copies, and
 * moves each copy's Recycler through the states PREPARED, OCCUPIED and ABANDONED. GetItem
 * registers the template if needed, then reuses a prepared copy or makes a new one. Abandon puts
 * the copy in prepareQueue_, and Update prepares it again in a later frame. Warm-ups fill the same
 * lists ahead of use. Release, Reset and observers run outside code that may destroy the object,
 * so a weak reference is checked after such calls before the object is touched again.
 */
#include "presentation/pool/PoolManager.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "engine/core/Console.h"
#include "engine/core/Resources.h"
#include "engine/core/TestResets.h"
#include "engine/core/Time.h"
#include "engine/tasks/Awaitables.h"
#include "foundation/collections/EnumerableExtension.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/time/Stopwatch.h"
#include "platform/configuration/Configuration.h"

namespace TivraModule {

namespace {

// These two must keep the same text as the keys of that name in Pool.
constexpr const char* kRecordModeToDeviceKey = "KVPoolRecordModeToDevice";
constexpr const char* kRecordSimpleModeKey = "KVPoolRecordSimpleMode";

// Invariant lower case: template names are ASCII identifiers.
std::string Lower(const std::string& text) {
    std::string out = text;
    // Does not depend on the locale: "CoinUI" becomes "coinui", and bytes outside A to Z pass
    // unchanged.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return out;
}

// Removes the marker wherever it stands and however often: "Coin(Clone)(Clone)" gives "Coin". Each
// round shortens the string, so the loop ends.
std::string WithoutClone(std::string name) {
    static const std::string clone = "(Clone)";
    for (auto at = name.find(clone); at != std::string::npos; at = name.find(clone))
        name.erase(at, clone.size());
    return name;
}

// The file name part of a template's resource path.
std::string BaseName(const std::string& path) {
    // "UI/Popup/Coin" gives "Coin"; a name without a slash comes back whole.
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Stricter than a non-null reference: an object marked by ClearPool or already being destroyed
// counts as gone, so it is neither handed out nor counted. The reference is tested first because
// the other tests go through it.
bool Alive(const engine::Ref<Recycler>& recycler) {
    return recycler && !recycler->IsDestroyedByPool() && recycler->gameObject() != nullptr &&
           !recycler->gameObject()->IsBeingDestroyed();
}

// Shared by all managers and kept in a function-local static, so it exists at the first call
// whatever the order of static initialization.
PoolManager::RecorderFactory& Factory() {
    static PoolManager::RecorderFactory factory;
    return factory;
}

void DropOverride() {
    PoolManager::SetSettingOverride(nullptr);
}

// The first call also registers DropOverride with the test resets; the static flag makes that
// happen once, however often the setting is read.
std::shared_ptr<PoolSetting>& Override() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraModule::PoolManager setting", &DropOverride);
    static std::shared_ptr<PoolSetting> setting;
    return setting;
}

}  // namespace

// Install the factory before Init runs with the record switch on; otherwise Init only warns and no
// recorder is made.
void PoolManager::SetRecorderFactory(RecorderFactory factory) {
    Factory() = std::move(factory);
}

void PoolManager::SetSettingOverride(std::shared_ptr<PoolSetting> setting) {
    Override() = std::move(setting);
}

// The template body can live here because its callers are all in this source file.
template <typename F>
void PoolManager::Notify(F&& event) {
    // A snapshot: observers may subscribe or leave while being told.
    auto observers = subjects_.GetSubject<IPoolEvent>();
    Utility::EnumerableExtension::ForEach(observers, [&](const std::shared_ptr<IPoolEvent>& observer) {
        if (observer) event(*observer);
    });
}

std::shared_ptr<PoolSetting> PoolManager::GetPoolSetting() {
    // Only a setting that was found is kept. While it is missing, each call tries again and
    // asserts again. An override set after a setting was kept has no effect on this manager.
    if (!poolSetting_) {
        poolSetting_ = Override() ? Override() : PoolSetting::Load();
        if (!poolSetting_) Debugger::Assert(false, MissingSettingMessage);
    }
    return poolSetting_;
}

// A listed template that cannot be found is reported and skipped, so one bad name does not keep
// the others out of the pool.
void PoolManager::Init() {
    Recycler::EnsureRegistered();
    std::shared_ptr<PoolSetting> setting = GetPoolSetting();
    if (setting) {
        for (const std::string& name : setting->templates) {
            if (name.empty()) continue;
            auto templ = engine::TemplateRegistry::Get(ResourcePath(name));
            if (!templ) {
                Debugger::Assert(false, name + " is not located");
                continue;
            }
            RegisterLoaded(name, std::move(templ));
        }
    }
    engine::DontDestroyOnLoad(gameObject());
    if (ConfigurationSystem::Configuration::Get<bool>(kRecordModeToDeviceKey, false)) ApplyRecordMode();
    // Thrown last, so a missing setting still leaves the object persistent and the record mode
    // applied.
    if (!setting) throw TivraException(MissingSettingMessage);
}

void PoolManager::ApplyRecordMode() {
    bool simple = ConfigurationSystem::Configuration::Get<bool>(kRecordSimpleModeKey, false);
    if (!Factory()) {
        Debugger::Warning("PoolManager.ApplyRecordMode : no pool recorder is installed");
        return;
    }
    recorder_ = Factory()(simple);
    // IPoolRecorder is not an observer by itself, so the recorder is told of pool events only if
    // it also implements IPoolEvent.
    if (auto events = std::dynamic_pointer_cast<IPoolEvent>(recorder_))
        subjects_.SubscribeSubjectSpecific(events);
}

std::string PoolManager::ResourcePath(const std::string& name) {
    std::shared_ptr<PoolSetting> setting = GetPoolSetting();
    if (!setting) throw TivraException(MissingSettingMessage);
    // With templatePath "Prefabs", "Coin" becomes "Prefabs/Coin"; an empty path leaves the name as
    // it is.
    return setting->templatePath.empty() ? name : setting->templatePath + "/" + name;
}

// Accepts a template only if its root object's "components" array holds an entry whose "type" is a
// recycler type; a recycler on a child does not count. Returns true only when a new entry was
// made, so a name already present also gives false.
bool PoolManager::RegisterLoaded(const std::string& name, std::shared_ptr<const engine::Template> templ) {
    bool hasRecycler = false;
    const auto& root = templ->root();
    if (auto it = root.find("components"); it != root.end() && it->is_array()) {
        for (const auto& component : *it) {
            if (component.is_object() && component.contains("type") && component["type"].is_string() &&
                Recycler::IsTemplateType(component["type"].get<std::string>())) {
                hasRecycler = true;
            }
        }
    }
    if (!hasRecycler) {
        Debugger::Assert(false, BaseName(templ->name()) + " has not 'KVRecycler'");
        return false;
    }
    // The folder is dropped and the case lowered: "UI/Coin" is stored as "coin".
    std::string key = Lower(BaseName(name));
    if (poolInfos_.count(key) > 0) {
        // Names equal in lower case cannot both be pooled: the first one stays.
        Debugger::Warning("PoolManager : template " + name + " is already registered");
        return false;
    }
    // Starts with an empty object list; copies are made by GetItem or a warm-up.
    poolInfos_.emplace(std::move(key), PoolInfo{std::move(templ), {}});
    return true;
}

bool PoolManager::CheckTemplate(const std::shared_ptr<const engine::Template>& templ) {
    if (!templ) return false;
    return RegisterLoaded(BaseName(templ->name()), templ);
}

// Returns at once for a registered name, so calling it before every use costs one lookup. A
// template that is found but has no recycler does not throw here: it stays unregistered, and
// RequirePool throws in the caller.
void PoolManager::CheckTemplate(const std::string& name) {
    if (Contains(name)) return;
    std::string path = ResourcePath(name);
    auto templ = engine::TemplateRegistry::Get(path);
    if (!templ) {
        Debugger::Assert(false, path + " is not located");
        throw TivraException(path + " is not located");
    }
    RegisterLoaded(name, std::move(templ));
}

// The body waits for nothing, so the template is loaded within the call that runs it. The name is
// taken by value because a coroutine can outlive its caller's string.
engine::Task<void> PoolManager::CheckTemplateAsync(std::string name) {
    CheckTemplate(name);
    co_return;
}

bool PoolManager::Contains(const std::string& itemName) const {
    return FindPool(itemName) != nullptr;
}

// Ignores case, so "Coin" and "COIN" reach the same pool. Null means the name is not registered.
PoolManager::PoolInfo* PoolManager::FindPool(const std::string& itemName) {
    auto found = poolInfos_.find(Lower(itemName));
    return found == poolInfos_.end() ? nullptr : &found->second;
}

const PoolManager::PoolInfo* PoolManager::FindPool(const std::string& itemName) const {
    auto found = poolInfos_.find(Lower(itemName));
    return found == poolInfos_.end() ? nullptr : &found->second;
}

// The reference stays valid while other templates are added, since a std::map does not move its
// entries; Clear ends it.
PoolManager::PoolInfo& PoolManager::RequirePool(const std::string& itemName) {
    PoolInfo* pool = FindPool(itemName);
    if (pool == nullptr) {
        Debugger::Assert(false, "Can't find item - " + itemName);
        throw TivraException("Can't find item - " + itemName);
    }
    return *pool;
}

// Takes the first live, prepared copy in list order, or makes one when there is none, so the list
// grows to the largest number in use at once. The result is OCCUPIED until it is handed back.
engine::GameObject* PoolManager::GetItem(const std::string& itemName, engine::Transform* parent) {
    CheckTemplate(itemName);
    PoolInfo& pool = RequirePool(itemName);
    Recycler* chosen = nullptr;
    for (const auto& recycler : pool.pooledObjects) {
        if (Alive(recycler) && recycler->IsPrepared()) {
            chosen = recycler.Get();
            break;
        }
    }
    if (chosen == nullptr) {
        std::string templateName = BaseName(pool.templ->name());
        // The number is the list size before the new copy joins: with three copies, all in use, it
        // logs 3 and then adds the fourth.
        Debugger::Debug(fmt::format("<color=orange>GetObject:Instantiate: {0}, {1}</color>", templateName,
                                    pool.pooledObjects.size()));
        engine::GameObject* copy = engine::Instantiate(*pool.templ, nullptr);
        if (copy == nullptr) throw TivraException("Can't instantiate item - " + itemName);
        copy->SetName(templateName + "(Clone)");
        chosen = copy->GetComponent<Recycler>();
        if (chosen == nullptr) throw TivraException(templateName + " has not 'KVRecycler'");
        chosen->itemName = itemName;
        // Listed before the observers are told, so an observer that queries the pool works on a
        // list that already holds the copy.
        pool.pooledObjects.emplace_back(chosen);
        engine::Ref<Recycler> alive(chosen);
        Notify([&](IPoolEvent& e) { e.OnInstantiate(itemName, InstantiateReason::GetItem); });
        if (!alive) throw TivraException("Item destroyed while being made - " + itemName);
    }
    engine::Ref<Recycler> alive(chosen);
    // With a null parent the object stays where it is: a new copy has no parent, and a recycled
    // one is still under the manager.
    if (parent != nullptr) chosen->transform()->SetParent(parent, true);
    chosen->Reset();
    if (!alive) throw TivraException("Item destroyed while being handed out - " + itemName);
    // Set after Reset and the check, so a copy destroyed by its own Reset is never written to.
    chosen->State = RECYCLE_STATE::OCCUPIED;
    Notify([&](IPoolEvent& e) { e.OnGetItem(itemName); });
    // An observer may have destroyed the object by now; the caller then gets null, not an
    // exception.
    return alive ? alive->gameObject() : nullptr;
}

engine::Task<engine::GameObject*> PoolManager::GetItemAsync(std::string itemName, engine::Transform* parent) {
    co_await CheckTemplateAsync(itemName);
    co_return GetItem(itemName, parent);
}

// Covers recyclers the pool did not name itself. "Coin(Clone)" becomes "Coin", and a name already
// set is kept.
void PoolManager::FillEmptyName(Recycler& recycler) const {
    if (recycler.itemName.empty() && recycler.gameObject() != nullptr) {
        recycler.itemName = WithoutClone(recycler.gameObject()->GetName());
    }
}

// Leaves the object under its current parent; Recycle moves it to the manager later. The entry is
// queued before Release runs, so it is in the queue even if Release throws.
void PoolManager::Abandon(Recycler& recycler) {
    recycler.State = RECYCLE_STATE::ABANDONED;
    prepareQueue_.push_back(Queued{engine::Ref<Recycler>(&recycler), engine::Time::frameCount()});
    engine::Ref<Recycler> alive(&recycler);
    recycler.Release();
    // Release destroyed the object, so observers are not told. Its queue entry remains, and
    // Recycle drops it with a warning.
    if (!alive) return;
    FillEmptyName(recycler);
    // Copied, because an observer may destroy the recycler while the name is still being passed
    // on.
    std::string name = recycler.itemName;
    Notify([&](IPoolEvent& e) { e.OnAbandon(name); });
}

// Skips the queue: the object is moved under the manager before Release, and is PREPARED once
// Release has returned and the object is still alive.
void PoolManager::AbandonImmediate(Recycler& recycler) {
    engine::Ref<Recycler> alive(&recycler);
    recycler.State = RECYCLE_STATE::ABANDONED;
    recycler.transform()->SetParent(transform(), true);
    recycler.Release();
    if (!alive) return;
    recycler.State = RECYCLE_STATE::PREPARED;
    FillEmptyName(recycler);
    std::string name = recycler.itemName;
    Notify([&](IPoolEvent& e) { e.OnAbandon(name); });
}

void PoolManager::Update() {
    Recycle();
}

void PoolManager::Recycle() {
    const int frame = engine::Time::frameCount();
    // Only what was handed back in an earlier frame: an object abandoned in this frame's
    // updates waits for the next run.
    while (!prepareQueue_.empty() && prepareQueue_.front().frame < frame) {
        // Copied and popped before the object is touched, so the entry is handled once even if the
        // steps below throw. Entries are appended in frame order, so testing the front is enough:
        // one queued in frame 10 stays while frame 10 runs and is prepared in frame 11.
        engine::Ref<Recycler> recycler = prepareQueue_.front().recycler;
        prepareQueue_.pop_front();
        if (!Alive(recycler)) {
            Debugger::Warning("There is a null in prepareQueue ! Please check the life cycle of Pool !");
            continue;
        }
        recycler->State = RECYCLE_STATE::PREPARED;
        recycler->transform()->SetParent(transform(), true);
    }
}

// The count is a total, not an addition, and copies in use are included: with 3 in the list, a
// count of 5 makes 2 and a count of 2 makes none.
void PoolManager::WarmUpItem(const std::string& itemName, std::int32_t count) {
    CheckTemplate(itemName);
    PoolInfo& pool = RequirePool(itemName);
    // Compared as signed 64-bit, so a negative count makes nothing instead of turning into a huge
    // unsigned number.
    while (static_cast<std::int64_t>(pool.pooledObjects.size()) < count) {
        std::size_t before = pool.pooledObjects.size();
        WarmUpPoolInfo(pool, itemName);
        // Stops when a round added nothing, for instance because an observer cleared the new copy
        // away; otherwise the loop might not end.
        if (pool.pooledObjects.size() == before) break;
    }
}

engine::Task<void> PoolManager::WarmUpItemAsync(std::string itemName, std::int32_t count) {
    co_await CheckTemplateAsync(itemName);
    WarmUpItem(itemName, count);
}

// Makes one more copy each time, however many exist. The pool is looked up after the await, so no
// reference to it is held across a suspension.
engine::Task<void> PoolManager::WarmUpItemAsyncIndividually(std::string itemName) {
    co_await CheckTemplateAsync(itemName);
    PoolInfo& pool = RequirePool(itemName);
    WarmUpPoolInfo(pool, itemName);
}

// Makes the copy under the manager and runs Release on it, as if it had been handed back. The copy
// joins the list only if it survives Release, so a failed one leaves no entry behind.
void PoolManager::WarmUpPoolInfo(PoolInfo& pool, const std::string& itemName) {
    engine::GameObject* copy = engine::Instantiate(*pool.templ, transform());
    if (copy == nullptr) throw TivraException("Can't instantiate item - " + itemName);
    copy->SetName(itemName);
    Recycler* recycler = copy->GetComponent<Recycler>();
    if (recycler == nullptr) throw TivraException(itemName + " has not 'KVRecycler'");
    engine::Ref<Recycler> alive(recycler);
    recycler->Release();
    if (!alive) throw TivraException("Item destroyed while warming up - " + itemName);
    recycler->itemName = itemName;
    pool.pooledObjects.emplace_back(recycler);
    Notify([&](IPoolEvent& e) { e.OnInstantiate(itemName, InstantiateReason::WarmUp); });
}

// Adds the full count of each entry on top of what is there, unlike WarmUpItem: 3 existing copies
// and a count of 5 give 8. Progress is reported once before any work and again after each copy;
// counts 2, -1 and 3 report 0 of 5 up to 5 of 5.
engine::Task<void> PoolManager::WarmUpByRecordAsync(std::vector<PoolSetting::WarmUpInfo> warmUpInfos,
                                                    Progress progress) {
    std::int64_t sum = 0;
    // Negative counts add nothing, matching the loop below, which skips them. The sum is 64-bit
    // and is capped when it becomes the 32-bit total.
    for (const auto& info : warmUpInfos) sum += std::max<std::int32_t>(info.count, 0);
    const std::int32_t total =
        static_cast<std::int32_t>(std::min<std::int64_t>(sum, std::numeric_limits<std::int32_t>::max()));
    std::int32_t completed = 0;
    auto stopwatch = Utility::Stopwatch::StartNew();
    if (progress) progress(0, total);
    for (const auto& info : warmUpInfos) {
        for (std::int32_t i = 0; i < info.count; ++i) {
            co_await WarmUpItemAsyncIndividually(info.itemName);
            // Stops at the total, so a capped sum cannot push the counter past the 32-bit limit.
            if (completed < total) ++completed;
            if (progress) progress(completed, total);
            // Checked after each copy, so every frame makes at least one. If copies take 0.01 s
            // each, the fourth brings the clock to 0.04 s and the rest wait for the next frame.
            // The clock restarts after the wait, which is therefore not counted.
            if (stopwatch.ElapsedSeconds() >= WarmUpBudgetSeconds) {
                co_await engine::NextFrame();
                stopwatch = Utility::Stopwatch::StartNew();
            }
        }
    }
}

// An unknown name gives an empty list, not an exception. For all templates the objects come in
// order of their lower-case keys.
std::vector<engine::GameObject*> PoolManager::GetUsingItems(const std::string* itemName) const {
    std::vector<const PoolInfo*> pools;
    if (itemName == nullptr) {
        for (const auto& [key, pool] : poolInfos_) pools.push_back(&pool);
    } else if (const PoolInfo* pool = FindPool(*itemName)) {
        pools.push_back(pool);
    }
    std::vector<engine::GameObject*> out;
    for (const PoolInfo* pool : pools) {
        for (const auto& recycler : pool->pooledObjects) {
            // The test is "not prepared" rather than OCCUPIED, so it is not the same question as
            // IsOccupied.
            if (Alive(recycler) && !recycler->IsPrepared()) out.push_back(recycler->gameObject());
        }
    }
    return out;
}

bool PoolManager::IsOccupied(engine::GameObject* object) const {
    Recycler* recycler = object != nullptr ? object->GetComponent<Recycler>() : nullptr;
    if (recycler == nullptr) {
        std::string name = object != nullptr ? object->GetName() : "null";
        Debugger::Assert(false, "This object can't be managed by the pool : " + name);
        throw TivraException("This object can't be managed by the pool : " + name);
    }
    // False as soon as Abandon is called, even though the object still waits in the queue.
    return recycler->State == RECYCLE_STATE::OCCUPIED;
}

// Throws for an unregistered name, while a registered template without free copies gives 0.
std::int32_t PoolManager::GetPreparedItemCount(const std::string& itemName) const {
    const PoolInfo* pool = FindPool(itemName);
    if (pool == nullptr) {
        Debugger::Assert(false, "");
        throw TivraException("Can't find item - " + itemName);
    }
    std::int32_t count = 0;
    for (const auto& recycler : pool->pooledObjects) {
        if (Alive(recycler) && recycler->IsPrepared()) ++count;
    }
    return count;
}

std::vector<PoolSetting::WarmUpInfo> PoolManager::GetWarmUpInfosFromSetting() {
    std::shared_ptr<PoolSetting> setting = GetPoolSetting();
    if (!setting) throw TivraException(MissingSettingMessage);
    // Returns a copy, so the caller may change it or move it into WarmUpByRecordAsync without
    // touching the setting.
    return setting->warmUpInfos;
}

// Destroys copies in use as well as free ones, but keeps the templates registered, so the next
// GetItem makes a new copy without loading anything.
void PoolManager::ClearPool() {
    for (auto& [key, pool] : poolInfos_) {
        std::string templateName = BaseName(pool.templ->name());
        for (const auto& recycler : pool.pooledObjects) {
            if (Alive(recycler)) {
                // Marked before Destroy is called, so code that runs during the destruction
                // already finds the mark.
                recycler->destroyedByPool_ = true;
                engine::Destroy(recycler->gameObject());
            } else {
                Debugger::Error("Object is already destroyed: " + templateName);
            }
        }
        pool.pooledObjects.clear();
    }
    Notify([](IPoolEvent& e) { e.OnClearPool(); });
}

// The order matters: ClearPool needs the entries to find the objects, and the templates must be
// let go before unused assets are unloaded. A later GetItem loads its template again through
// CheckTemplate.
void PoolManager::Clear() {
    ClearPool();
    poolInfos_.clear();
    engine::Resources::UnloadUnusedAssets();
}

}  // namespace TivraModule
