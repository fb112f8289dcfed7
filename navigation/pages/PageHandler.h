#pragma once
// The base of every page: a component on the page's root object. Show and Hide switch
// that object; derived pages override only the hooks they need.
#include <any>
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "navigation/pages/PageInterfaces.h"

namespace Navlor {

class PageHandler : public engine::Behaviour, public IPageHandler {
  public:
    void OnWillEnter(const std::any& param) override;
    void OnDidEnter(const std::any& param) override;
    void OnWillLeave() override;
    void OnDidLeave() override;
    void OnEscape() override;

    std::int32_t Show() final;
    std::int32_t Hide() final;
    std::string GetName() final;
    std::string GetName() const final;
};

}  // namespace Navlor
