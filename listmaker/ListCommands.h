// glintmak's list commands, for a shell or a script instead of the form:
// --add fills the list from screen files and art packs, --list prints it,
// --remove takes names out. Each reads ANSIINFO.DAT in the current
// directory and saves it as F3 does. A command either does all it was asked
// or changes nothing: every file is read, every pack unpacked and every
// name settled before the first file is copied or the list is saved.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace glintra {

// glintmak --add FILE...: one line per file (per member of a pack) on out,
// then a summary; failures on err. Returns 0 when all went in, else 1.
int AddScreens(const std::vector<std::string>& files, std::ostream& out, std::ostream& err);

// glintmak --list: number and name, one a line. Returns 0, or 1 with the
// reason on err when there is no list to read.
int ListScreens(std::ostream& out, std::ostream& err);

// glintmak --remove NAME...: takes the names out of the list; the screen
// files stay. Returns 0, or 1 when a name is not listed (nothing changed).
int RemoveScreens(const std::vector<std::string>& names, std::ostream& out, std::ostream& err);

// A name from the file system or an archive as the sysop's terminal may
// show it: printable UTF-8 kept, any other byte (a control code, a broken
// sequence, a C1 control) as '?', so no name can send the terminal a
// command.
std::string ShownPath(std::string_view name);

}  // namespace glintra
