#pragma once
// Two components that only carry data for the editor; they do nothing at run time.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace TivraModule::Utility {

class CommentComponent : public engine::Component {
  public:
    std::string comment = "여기에 주석을 입력하세요.";
};

class ComponentChecker : public engine::Component {
  public:
    engine::Ref<engine::Component> targetComponent;
};

}  // namespace TivraModule::Utility
