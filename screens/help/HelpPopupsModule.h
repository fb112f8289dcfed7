#pragma once
// Registers the help popups' template types and what their templates hold (the help pages
// and the board cells; the kit's look is registered by the boot scenes). Safe to call more
// than once.
namespace Screens {

class HelpModule {
  public:
    static void Install();
};

}  // namespace Screens
