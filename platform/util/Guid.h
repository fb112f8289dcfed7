#pragma once
// Random identifiers in the 36-character hyphenated lower-case form
// ("3f2b8c1e-9d4a-4e6b-8a2f-0c5d7e9b1a34"), from the system's cryptographic source so two
// devices never share one (the game's scripted random source must not feed ids).
#include <string>

namespace TivraPlatform {

class Guid {
  public:
    // A version-4 id; throws TivraException when no random bytes can be had.
    static std::string NewGuidText();
};

}  // namespace TivraPlatform
