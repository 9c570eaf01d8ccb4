// What a code page 437 byte looks like on a terminal that cannot show its
// Unicode glyph (a locale that is not UTF-8): the terminal's line-drawing
// set where it has the shape, else the nearest ASCII character.
#pragma once

#include <cstdint>

#include "CursesLibrary.h"

namespace glintra {

// Needs a live curses screen: the line-drawing characters come from its
// acs_map.
chtype FallbackGlyph(uint8_t cp437, const chtype* acsMap);

}  // namespace glintra
