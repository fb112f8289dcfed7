#pragma once
// The one way the game changes its full-screen page ("MainScene", "PlayScene" with a mode).
// Page views are made on demand from templates, kept under one page parent object and
// registered with the page manager under their name; after each change the view that was
// left is destroyed, so only the current page stays in memory. Tests may install a port
// that takes Change's requests instead.
#include <any>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/tasks/Task.h"

namespace Navlor {
class IPageHandler;
}

namespace Screens {

class PageUtility {
  public:
    using Port = std::function<void(const std::string& name, const std::any& param)>;

    // Starts ChangeAsync and returns at once with the success code.
    static std::int32_t Change(const std::string& name, const std::any& param = {});
    // Completes once the page is current and the view left is gone: Success, or Fail after
    // a logged failure (a page with no template asks for no change at all).
    static engine::Task<std::int32_t> ChangeAsync(std::string name, std::any param = {});
    // True when a view of that name exists and is registered (made from its template if need be).
    static engine::Task<bool> LoadOrCreatePage(std::string name);
    // A new inactive view under the page parent, or null when there is no such template.
    static engine::Task<engine::GameObject*> LoadAsync(std::string name);
    static void DestroyPage(Navlor::IPageHandler* page);
    static void InitializeIfNotInitialized();
    static void ListUpStaticChildren();

    // The page parent object (null before the first change) and the known views' names.
    static engine::GameObject* PageParentObject();
    static std::vector<std::string> PageNames();
    static engine::GameObject* PageView(const std::string& name);

    // Empty restores the real change.
    static void SetPort(Port port);
    static void ResetForTests();
};

}  // namespace Screens
