#pragma once
// The stand-in's consent form on screen: a full-screen panel above every canvas, drawn from
// the "UmpConsentForm" template (the game supplies its look), with "Consent" and
// "Do not consent". Main thread only; one panel at a time.
#include <functional>

namespace Ump {

class ConsentFormPanel {
  public:
    // False (and nothing shown) when the template is missing.
    static bool Present(std::function<void(bool consent)> answer);
    static bool Visible();
    // As a tap on the button does; false when no panel is on screen.
    static bool Answer(bool consent);
    // Closes the panel without an answer.
    static void Close();
};

}  // namespace Ump
