#pragma once
// The stand-in's screens: a panel over the game from the "HelpshiftFaqPanel" or the
// "HelpshiftConversationPanel" template (the game supplies the look). One panel at a time;
// its close button destroys it and the game goes on. The FAQ panel's contact button opens
// the conversation with the same config.
#include <nlohmann/json.hpp>
#include <string>

namespace Helpshift {

class HelpshiftPanels {
  public:
    static constexpr const char* FaqTemplate = "HelpshiftFaqPanel";
    static constexpr const char* ConversationTemplate = "HelpshiftConversationPanel";
    static constexpr const char* ClosePath = "Frame/Panel/CloseButton";
    static constexpr const char* ContactPath = "Frame/Panel/Body/ContactButton";
    static constexpr const char* MetadataPath = "Frame/Panel/Body/Metadata";

    // False (nothing shown) when the template is missing.
    static bool ShowFaq(const nlohmann::json& config);
    static bool ShowConversation(const nlohmann::json& config);
    // The panel's template name; empty when none shows.
    static std::string Showing();
    // The conversation's metadata lines, "key: value", one a line in key order.
    static std::string MetadataText(const nlohmann::json& config);
    static void Close();
};

}  // namespace Helpshift
