// Names for screens that come from elsewhere (files with long names, members
// of art packs): the DOS name a file's base name gives, the ~1 to ~9 forms
// for a clash, and which names are screens.
#pragma once

#include <string>
#include <string_view>

namespace glintra {

// The last part of a path (after its last / or \), up to its last full
// stop: "art/Night Sky.ans" gives "Night Sky", ".ans" gives "".
std::string BaseNameOf(std::string_view path);

// True for a name ending in .ANS, .ASC or .ICE, in any letter case.
bool IsScreenFileName(std::string_view path);

// The DOS name for a base name: letters in upper case, only the characters
// a DOS name can hold (A to Z, 0 to 9 and ! # $ % & ' ( ) - @ ^ _ ` { } ~;
// blanks, full stops, other signs and every byte above 127 are dropped),
// cut at 8. "" when nothing is left.
std::string DosNameOf(std::string_view baseName);

// The name a screen gets when its base name leaves nothing (a name of only
// other scripts' letters, or only signs).
inline constexpr const char* kNamelessScreen = "SCREEN";

// Clash form n (1 to 9) of a name: ~n in its last places, as DOS short names
// are made: "SUNSET~1", "MYLONG~1" for "MYLONGNA", "AB~1" for "AB".
std::string ClashName(std::string_view name, int n);

}  // namespace glintra
