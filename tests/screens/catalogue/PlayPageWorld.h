#pragma once
// The play page's world for the catalogue rows that show the page or a popup over it.
#include <cstdint>

namespace screen_catalogue {

// A returning player's world: audio, configuration, the pool, the kit's string table in the
// row's language, a fresh saved record, the stand-in ads, `coins` in the wallet (none for 0),
// the tutorials and the attendance start marked seen and the random source seeded. Rows
// install their own screens' modules and add their own state after it.
void PreparePlayPageWorld(std::int64_t coins, std::uint32_t seed);

}  // namespace screen_catalogue
