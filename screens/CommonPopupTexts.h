#pragma once
// The parameter of "CommonPopup": title, description and button text, shown as given
// ("\n" breaks the line). Header only, so flow code can queue the popup without the
// screens' libraries; CommonPopupHandler::CommonPopupTexts names the same record.
#include <string>
#include <utility>

namespace Screens {

struct CommonPopupTexts {
    std::string titleText;
    std::string descText;
    std::string btnText;

    CommonPopupTexts() = default;
    CommonPopupTexts(std::string title, std::string desc, std::string btn)
        : titleText(std::move(title)), descText(std::move(desc)), btnText(std::move(btn)) {}
    bool operator==(const CommonPopupTexts&) const = default;
};

}  // namespace Screens
