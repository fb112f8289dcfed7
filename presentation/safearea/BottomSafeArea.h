#pragma once
// Bars kept clear of the banner and the screen's insets. A bottom bar moves (or grows)
// up by the banner's height, or by half the bottom inset, each time it is enabled; a top
// bar moves (or grows) down by half the top inset once, when it is created.
#include "engine/core/Component.h"

namespace TivraModule {

class BottomSafeArea : public engine::Behaviour {
  public:
    enum class Type { Move = 0, Expand = 1 };
    Type type = Type::Move;

    void Refresh();

    // "type" ("Move", "Expand").
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void OnEnable() override { Refresh(); }
    virtual bool IsBannerActive();
};

class TopSafeArea : public engine::Behaviour {
  public:
    enum class Type { Move = 0, Expand = 1 };
    Type type = Type::Move;

    // "type" ("Move", "Expand").
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Awake() override;
};

}  // namespace TivraModule
