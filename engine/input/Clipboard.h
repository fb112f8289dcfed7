#pragma once
// The system clipboard's text. With a real window (a video driver that is not the offscreen
// or dummy one) it is SDL's clipboard; headless, the last text put on it is kept here, so
// tests read what a copy wrote.
#include <string>

namespace engine {

class Clipboard {
  public:
    static void SetText(const std::string& text);
    // The clipboard's text; empty when nothing was put on it.
    static std::string GetText();
    // Whether the copy reached SDL's clipboard (a real window is up).
    static bool UsesSystemClipboard();
    // Forgets the kept text (the system clipboard is left alone).
    static void ResetForTests();
};

}  // namespace engine
