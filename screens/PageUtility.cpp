/*
 * Changes pages by making the new view first, asking the page manager to switch, and destroying
 * the old view last. The public coroutines wrap the bodies below in guards that supply a failure
 * value. They share one State, whose name-to-view map must stay in step with the page manager:
 * loading adds to both and DestroyPage removes from both. The page parent is found or created on
 * demand, before a view is looked up or instantiated.
 */
#include "screens/PageUtility.h"

#include <map>
#include <utility>

#include "engine/core/ObjectSystem.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "engine/core/TestResets.h"
#include "engine/tasks/Awaitables.h"
#include "engine/tween/Tweens.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/tasks/AwaitableGuard.h"
#include "navigation/core/HandlerRef.h"
#include "navigation/pages/PageManager.h"
#include "navigation/pages/PageParent.h"
#include "navigation/pages/PagesModule.h"

namespace Screens {

using TivraModule::GuardStyle;
using TivraModule::TivraConstants;

namespace {

// The references can go empty when their objects are destroyed, so a name found in pageInstances
// does not prove that its view still exists. Users test the reference as well.
struct State {
    PageUtility::Port port;
    engine::Ref<engine::GameObject> pageParent;
    std::map<std::string, engine::Ref<engine::GameObject>> pageInstances;
    Navlor::HandlerRef<Navlor::IPageHandler> prevPage;
};
// The first use of the state also registers its test reset, once.
State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Screens::PageUtility", &PageUtility::ResetForTests);
    static State state;
    return state;
}

engine::Task<std::int32_t> ChangeBody(std::string name, std::any param) {
    // No animation of the old page may outlive it.
    engine::Tweens::KillAll();
    co_await engine::NextFrame();
    // Remembered before the switch, since afterwards CurrentPage no longer names the page to
    // destroy. With no current page the earlier value stays.
    if (Navlor::IPageHandler* current = Navlor::PageManager::CurrentPage()) S().prevPage = current;
    const bool ready = co_await PageUtility::LoadOrCreatePage(name);
    if (!ready) {
        // Asking the page manager for a page it does not know would only fail inside it.
        TivraModule::TivraLogger::LogError("PageUtility.ChangeAsync: no page '" + name + "' to change to");
        // Returning here leaves the old page current and its view intact, because neither the
        // switch nor the destruction has begun.
        co_return TivraConstants::Fail;
    }
    Navlor::PageManager::Change(name, std::move(param));
    auto changing = [] { return Navlor::PageManager::IsChanging(); };
    // The old view must survive until the manager has finished changing, so destruction waits for
    // this.
    co_await engine::WaitWhile(changing);
    // Fetched again through the reference, as the old handler may have gone during the waits.
    // Changing from a page to itself makes prev equal to the current page, and then the view is
    // kept.
    Navlor::IPageHandler* prev = S().prevPage.Get();
    if (prev != nullptr && prev != Navlor::PageManager::CurrentPage()) PageUtility::DestroyPage(prev);
    co_return TivraConstants::Success;
}

engine::Task<bool> LoadOrCreateBody(std::string name) {
    PageUtility::InitializeIfNotInitialized();
    // A name counts as known only while its view is alive; an entry with a dead reference leads to
    // a fresh load.
    auto known = [&name] {
        auto it = S().pageInstances.find(name);
        return it != S().pageInstances.end() && it->second;
    };
    if (known()) co_return true;
    engine::GameObject* view = co_await PageUtility::LoadAsync(name);
    if (view == nullptr) co_return false;
    // Another load of the same page finished first: its view stays the registered one.
    if (known()) co_return true;
    auto* handler = view->GetComponent<Navlor::IPageHandler>();
    if (handler == nullptr) {
        TivraModule::TivraLogger::LogError("PageUtility.LoadOrCreatePage: the template '" + name +
                                           "' has no page handler");
        // Without a handler the view cannot be registered, so it is removed here rather than left
        // under the parent.
        engine::Destroy(view);
        co_return false;
    }
    // Assignment also replaces a dead reference left under the same name.
    S().pageInstances[name] = view;
    Navlor::PageManager::Add(name, handler);
    co_return true;
}

engine::Task<engine::GameObject*> LoadBody(std::string name) {
    // Templates parse at once; the frame's wait keeps the load asynchronous for callers.
    co_await engine::NextFrame();
    auto source = engine::TemplateRegistry::Get(name);
    if (!source) co_return nullptr;
    PageUtility::InitializeIfNotInitialized();
    // The root is edited in a local copy with "active" set to false, so the view is built inactive
    // from the start instead of being switched off after its creation.
    engine::TemplateJson root = source->root();
    root["active"] = false;
    engine::Template inactive(source->name(), std::move(root));
    engine::GameObject* parent = S().pageParent.Get();
    engine::GameObject* view =
        engine::Instantiate(inactive, parent != nullptr ? parent->transform() : nullptr);
    if (view == nullptr) co_return nullptr;
    view->SetName(name);
    view->SetActive(false);
    co_return view;
}

}  // namespace

// Success means only that the request was handed over: the result of the forgotten task, including
// a later Fail, does not reach the caller.
std::int32_t PageUtility::Change(const std::string& name, const std::any& param) {
    return TivraModule::GuardRun(GuardStyle::Game, "Change", TivraConstants::Fail, [&] {
        // The port is copied before the call, so it may replace or reset the stored port while it
        // runs.
        if (Port port = S().port) {
            port(name, param);
            return TivraConstants::Success;
        }
        engine::Forget(ChangeAsync(name, param));
        return TivraConstants::Success;
    });
}

// Name and parameter are owned by the guarded lambda and passed by value into ChangeBody, so they
// outlive the caller's own variables across the waits.
engine::Task<std::int32_t> PageUtility::ChangeAsync(std::string name, std::any param) {
    return TivraModule::GuardAsync(
        GuardStyle::Game, "ChangeAsync", TivraConstants::Fail,
        [name = std::move(name), param = std::move(param)] { return ChangeBody(name, param); });
}

engine::Task<bool> PageUtility::LoadOrCreatePage(std::string name) {
    return TivraModule::GuardAsync(GuardStyle::Game, "LoadOrCreatePage", false,
                                   [name = std::move(name)] { return LoadOrCreateBody(name); });
}

engine::Task<engine::GameObject*> PageUtility::LoadAsync(std::string name) {
    return TivraModule::GuardAsync(GuardStyle::Game, "LoadAsync", static_cast<engine::GameObject*>(nullptr),
                                   [name = std::move(name)] { return LoadBody(name); });
}

// Ignores a null page, an empty name and a name that has no entry in the map, so destroying the
// same page name twice does nothing the second time.
void PageUtility::DestroyPage(Navlor::IPageHandler* page) {
    TivraModule::GuardRun(GuardStyle::Game, "DestroyPage", [&] {
        if (page == nullptr) return;
        // Copied, because the name is still needed while the page's records are being taken apart.
        const std::string name = page->GetName();
        if (name.empty()) return;
        auto it = S().pageInstances.find(name);
        if (it == S().pageInstances.end()) return;
        // Taken out before the erase, which invalidates the iterator. The manager then drops the
        // name before the view dies, so it is not left with a handler that no longer exists.
        engine::Ref<engine::GameObject> view = it->second;
        S().pageInstances.erase(it);
        Navlor::PageManager::Remove(name);
        // At once, so the unload below can let go of what only this view held.
        if (view) engine::DestroyImmediate(view.Get());
        engine::Resources::UnloadUnusedAssets();
    });
}

void PageUtility::InitializeIfNotInitialized() {
    TivraModule::GuardRun(GuardStyle::Game, "InitializeIfNotInitialized", [&] {
        // A live parent makes repeated calls cheap. Once it is destroyed the reference tests
        // empty, and the next call sets everything up again.
        if (S().pageParent) return;
        Navlor::PagesModule::Install();
        // Views of a parent that went with its scene are gone: forget them.
        std::erase_if(S().pageInstances, [](const auto& entry) { return !entry.second; });
        engine::GameObject* parent = nullptr;
        // A PageParent already in the scene is preferred; one is created only when the search
        // finds none.
        if (auto* found = engine::FindObjectOfType<Navlor::PageParent>()) parent = found->gameObject();
        if (parent == nullptr) {
            parent = engine::GameObject::Create("PageParent");
            parent->AddComponent<Navlor::PageParent>();
        }
        S().pageParent = parent;
        // Must follow the assignment above, since the listing reads the parent from the state.
        ListUpStaticChildren();
    });
}

void PageUtility::ListUpStaticChildren() {
    TivraModule::GuardRun(GuardStyle::Game, "ListUpStaticChildren", [&] {
        engine::GameObject* parent = S().pageParent.Get();
        if (parent == nullptr) return;
        engine::Transform* transform = parent->transform();
        for (int i = 0; i < transform->childCount(); ++i) {
            engine::GameObject* child = transform->GetChild(i)->gameObject();
            // Indexing creates an empty entry for a new name. A live entry is kept, so of two
            // children with the same name the first one wins, while a dead entry takes the child.
            auto& entry = S().pageInstances[child->GetName()];
            if (!entry) entry = child;
        }
    });
}

engine::GameObject* PageUtility::PageParentObject() {
    return S().pageParent.Get();
}

// Names come out in the map's sorted order, and entries whose view is gone are left out.
std::vector<std::string> PageUtility::PageNames() {
    std::vector<std::string> names;
    for (const auto& [name, view] : S().pageInstances)
        if (view) names.push_back(name);
    return names;
}

// Null covers both an unknown name and a view that has been destroyed.
engine::GameObject* PageUtility::PageView(const std::string& name) {
    auto it = S().pageInstances.find(name);
    return it == S().pageInstances.end() ? nullptr : it->second.Get();
}

void PageUtility::SetPort(Port port) {
    S().port = std::move(port);
}

void PageUtility::ResetForTests() {
    // Port, parent, view map and previous page are all emptied together, so the next use looks for
    // a parent again.
    S() = State{};
}

}  // namespace Screens
