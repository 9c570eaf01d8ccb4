// glintmak --check: the sysop's look at a gallery directory as the door will
// use it. One line per entry of ANSIINFO.DAT (the screen file found on disk,
// its size, the lines and pages the viewer shows, the widest line, the SAUCE
// title, author, group and date), then the warnings. It only reads.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace glintra {

// Checks the gallery in the current directory and prints the report on out.
// Returns 1 when a screen is missing or a file the door needs is missing or
// damaged, else 0.
int CheckGallery(std::ostream& out);

// The columns a line of a screen file fills on the caller's terminal: the
// rightmost column a character is printed in, following CR, BS, tabs and
// the ANSI cursor moves (ESC[nC, [nD, [nG, [r;cH, [r;cf, [s, [u).
int LineWidth(std::string_view line);

// True for a DOS file base name: 1 to 8 characters, none of them a blank,
// a control code or one of . " * + , / : ; < = > ? [ \ ] |.
bool IsDosBaseName(std::string_view name);

// The SAUCE record at the end of a screen file, its fields trimmed of
// trailing blanks and zeros; Found is false when there is none.
struct SauceInfo {
  bool Found = false;
  std::string Title, Author, Group, Date;
};
SauceInfo ReadSauce(std::string_view file);

}  // namespace glintra
