#pragma once
// What the page manager asks of a page and of a page transition.
#include <cstdint>
#include <string>

#include "engine/tasks/Task.h"
#include "navigation/core/PopupInterfaces.h"

namespace Navlor {

// A page stands on the back-key stack directly, so it is also an escape listener.
class IPageHandler : public IHandler, public IEscapeListener {
  public:
    virtual std::int32_t Show() = 0;
    virtual std::int32_t Hide() = 0;
    virtual std::string GetName() = 0;
};

// Both directions complete with a status code (Fail after a caught failure) rather than
// failing outward; the page manager waits for them and ignores the code.
class IPageTransition {
  public:
    virtual ~IPageTransition() = default;
    virtual engine::Task<std::int32_t> TransitionIn(IPageHandler* page) = 0;
    virtual engine::Task<std::int32_t> TransitionOut(IPageHandler* outPage) = 0;
};

}  // namespace Navlor
