#pragma once
// The static page registry and switcher: one page shown at a time, changed in one fixed
// sequence of hooks, events, developer hooks, the transition, the back-key stack and the
// screen lock. A change that is running refuses new ones.
#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/tasks/Task.h"
#include "navigation/core/HandlerRef.h"
#include "navigation/pages/PageInterfaces.h"

namespace Navlor {

class PageManager {
  public:
    static std::int32_t Add(const std::string& pageName, IPageHandler* page);
    static std::int32_t Remove(const std::string& pageName);
    // Unregisters the name only while it still names `page` (a scene going away must not
    // take a same-named page registered by someone else).
    static std::int32_t RemoveIfSame(const std::string& pageName, const IPageHandler* page);
    static std::int32_t GetPageCount();
    static std::int32_t Change(const std::string& name, std::any param = {});
    static std::int32_t ChangeImmediate(const std::string& name, std::any param = {});
    static std::int32_t Clear();

    static IPageHandler* CurrentPage();
    static bool IsChanging();
    static IPageTransition* Transition();
    // The manager shares ownership so a transition outlives the change that uses it.
    static void SetTransition(std::shared_ptr<IPageTransition> transition);

    static void ResetForTests();

  private:
    static engine::Task<std::int32_t> ChangeAsync(std::string name, std::any param, bool enableTransition);
    static void LeaveWillGroup(IPageHandler* page);
    static void LeaveDidGroup(IPageHandler* page);

    struct State {
        std::map<std::string, HandlerRef<IPageHandler>> pages;
        HandlerRef<IPageHandler> currentPage;
        bool isChanging = false;
        std::shared_ptr<IPageTransition> transition;
    };
    static State& S();
};

}  // namespace Navlor
