#pragma once
// A scene container for pages: when it wakes it hides each page below it and registers it
// under its object name; when it goes it unregisters them.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "navigation/pages/PageHandler.h"

namespace Navlor {

class PageParent : public engine::Behaviour {
  public:
    std::vector<PageHandler*> pages() const;

  protected:
    void Awake() override;
    void OnDestroy() override;

  private:
    struct Entry {
        engine::Ref<PageHandler> page;
        const IPageHandler* key;
        std::string name;
    };
    std::vector<Entry> pages_;
};

}  // namespace Navlor
