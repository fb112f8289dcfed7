#pragma once
// Dims the whole screen with a translucent colour in the immediate-mode GUI pass and fades
// that colour's alpha over game time.
#include <cstdint>

#include "engine/core/Math.h"
#include "engine/gui/GUIStyle.h"
#include "engine/tasks/Task.h"
#include "foundation/tasks/SingletonBehaviour.h"

namespace TivraModule::Core {

class GUISceneFader : public SingletonBehaviour<GUISceneFader> {
  public:
    static constexpr int kDepth = -1000;

    engine::Color fadeColor{0, 0, 0, 0.3f};
    engine::GUIStyle backgroundStyle;

    // Each starts its own routine at once; a running one is not stopped.
    std::int32_t FadeIn(float sec);
    std::int32_t FadeOut(float sec, float alpha);

    void Start() override;
    void OnGUI() override;

  private:
    static engine::Task<void> Fade(engine::Ref<GUISceneFader> self, float alpha, float sec);
};

}  // namespace TivraModule::Core
