#pragma once
// The screens' drawn art: antialiased shapes painted once in code and registered by name
// in the sprite library, as the board cell's art is, so templates and the sprite cache
// can name them. Shapes meant to be tinted are white; buttons, coins and icons with
// several colours carry their own.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Sprite.h"

namespace Screens::Kit {

class KitSprites {
  public:
    // Nine-sliced shapes (borders set), white unless said.
    static constexpr const char* Panel = "Kit/Panel";            // rounded panel
    static constexpr const char* Sunken = "Kit/Sunken";          // rounded well with an inner shadow
    static constexpr const char* Pill = "Kit/Pill";              // flat pill (tracks, badges)
    static constexpr const char* ButtonTeal = "Kit/ButtonTeal";  // pill buttons: light top edge, dark lip
    static constexpr const char* ButtonDark = "Kit/ButtonDark";
    static constexpr const char* ButtonGold = "Kit/ButtonGold";
    static constexpr const char* Ribbon = "Kit/Ribbon";              // title ribbon, teal, notched ends
    static constexpr const char* ProgressFill = "Kit/ProgressFill";  // white pill with a highlight
    static constexpr const char* Backdrop = "Kit/Backdrop";          // the navy gradient
    // Icons and pieces.
    static constexpr const char* ToggleKnob = "Kit/ToggleKnob";
    static constexpr const char* Close = "Kit/Close";  // round close button with an "X"
    static constexpr const char* Check = "Kit/Check";
    static constexpr const char* Lock = "Kit/Lock";
    static constexpr const char* NewRibbon = "Kit/NewRibbon";  // corner banner under "NEW"
    static constexpr const char* Coin = "Kit/Coin";            // gold disc, rim, embossed star
    static constexpr const char* CoinStack = "Kit/CoinStack";
    static constexpr const char* Video = "Kit/Video";
    static constexpr const char* Question = "Kit/Question";
    static constexpr const char* SpeakerOn = "Kit/SpeakerOn";
    static constexpr const char* SpeakerOff = "Kit/SpeakerOff";
    static constexpr const char* NoteOn = "Kit/NoteOn";
    static constexpr const char* NoteOff = "Kit/NoteOff";
    static constexpr const char* Gear = "Kit/Gear";
    static constexpr const char* Cart = "Kit/Cart";
    static constexpr const char* Crown = "Kit/Crown";
    static constexpr const char* Confetti = "Kit/Confetti";
    static constexpr const char* StarBurst = "Kit/StarBurst";
    static constexpr const char* Finger = "Kit/Finger";
    static constexpr const char* GiftClosed = "Kit/GiftClosed";
    static constexpr const char* GiftOpen = "Kit/GiftOpen";
    static constexpr const char* Dust = "Kit/Dust";
    static constexpr const char* Logo = "Kit/Logo";  // three hexagon tiles
    static constexpr const char* Ring = "Kit/Ring";  // the busy indicator's turning arc
    static constexpr const char* Disc = "Kit/Disc";  // soft white disc

    // Draws on the first call and (re-)registers every call, so a test that cleared the
    // library gets them back.
    static void Register();
    static std::vector<std::string> Names();
    static std::shared_ptr<engine::Sprite> Get(const std::string& name);
};

}  // namespace Screens::Kit
