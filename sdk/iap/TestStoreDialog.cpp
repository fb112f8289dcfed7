/*
 * Builds the question from its template, fills in the text and wires three buttons to one shared
 * callback. A press takes the callback, destroys the dialog and then runs the callback, with true
 * for Buy and false for Cancel and Close. When the template can't be instantiated the callback is
 * never run, so the caller has to act on the false result.
 */
#include "sdk/iap/TestStoreDialog.h"

#include <memory>

#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "engine/ui/widgets/Button.h"

namespace Purchasing {

bool TestStoreDialog::Present(const std::string& name, const std::string& price,
                              std::function<void(bool buy)> answer) {
    engine::GameObject* root = engine::Instantiate(TemplateName);
    if (root == nullptr) {
        engine::Console::LogError(std::string("TestStoreDialog: no template ") + TemplateName);
        return false;
    }
    root->SetName(RootName);
    engine::DontDestroyOnLoad(root);
    if (engine::Transform* question = root->transform()->Find(QuestionPath)) {
        if (auto* text = question->gameObject()->GetComponent<engine::Text>())
            text->SetText(Question(name, price));
    }
    // The first button pressed answers; later presses in the same frame do nothing.
    auto pending = std::make_shared<std::function<void(bool)>>(std::move(answer));
    engine::Ref<engine::GameObject> self(root);
    auto wire = [&](const char* path, bool buy) {
        engine::Transform* node = root->transform()->Find(path);
        auto* button = node != nullptr ? node->gameObject()->GetComponent<engine::Button>() : nullptr;
        if (button == nullptr) return;
        button->onClick.Add([pending, self, buy] {
            // A moved-from std::function is left in an unspecified state, so the explicit null is
            // what makes a second press find nothing to call.
            auto callback = std::move(*pending);
            *pending = nullptr;
            if (self) engine::Destroy(self.Get());
            if (callback) callback(buy);
        });
    };
    wire(BuyPath, true);
    wire(CancelPath, false);
    wire(ClosePath, false);
    engine::Canvas::ForceUpdateCanvases();
    return true;
}

}  // namespace Purchasing
