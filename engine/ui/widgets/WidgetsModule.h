#pragma once
// Puts the widgets into the engine once: their names in the template registry ("Button",
// "Toggle", "ToggleGroup", "Slider", "ScrollRect", "HorizontalLayoutGroup",
// "VerticalLayoutGroup", "GridLayoutGroup", "LayoutElement", "ContentSizeFitter",
// "Shadow", "RectMask2D", "Mask") and the layout pass after LateUpdate. Widgets call it
// when made; a game calls it at start-up so templates can name them first.
namespace engine {

class WidgetsModule {
  public:
    static void Install();
};

}  // namespace engine
