#include "flow/tutorial/TutorialModule.h"

#include "engine/core/Template.h"
#include "flow/tutorial/BombTutorialManager.h"
#include "flow/tutorial/TutorialManager.h"

namespace Flow {

void TutorialModule::RegisterTemplateTypes() {
    engine::TemplateRegistry::RegisterComponent<TutorialManager>("TutorialManager");
    engine::TemplateRegistry::RegisterComponent<BombTutorialManager>("BombTutorialManager");
}

}  // namespace Flow
