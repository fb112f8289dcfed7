#pragma once
// The desktop test store's question "Buy <name> for <price>?" with Buy and Cancel, drawn
// from the "IapTestStoreDialog" template (the game supplies its look). Exactly one answer.
#include <functional>
#include <string>

namespace Purchasing {

class TestStoreDialog {
  public:
    static constexpr const char* TemplateName = "IapTestStoreDialog";
    static constexpr const char* RootName = "IapTestStoreDialog";
    static constexpr const char* BuyPath = "Frame/Panel/Body/BuyButton";
    static constexpr const char* CancelPath = "Frame/Panel/Body/CancelButton";
    static constexpr const char* ClosePath = "Frame/Panel/CloseButton";
    static constexpr const char* QuestionPath = "Frame/Panel/Body/Question";

    static std::string Question(const std::string& name, const std::string& price) {
        return "Buy " + name + " for " + price + "?";
    }
    // False (and nothing shown) when the template is missing.
    static bool Present(const std::string& name, const std::string& price,
                        std::function<void(bool buy)> answer);
};

}  // namespace Purchasing
