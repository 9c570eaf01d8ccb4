#include "CursesLibrary.h"

#include <dlfcn.h>

#include <cstddef>
#include <cstring>

namespace glintra {

namespace {

// Where each entry of the table comes from.
struct Symbol {
  const char* name;
  size_t offset;
};

#define GLINTRA_CURSES_SYMBOL(name) \
  { #name, offsetof(CursesLibrary, name) }
constexpr Symbol kSymbols[] = {
    GLINTRA_CURSES_SYMBOL(setupterm),     GLINTRA_CURSES_SYMBOL(tigetstr),
    GLINTRA_CURSES_SYMBOL(del_curterm),   GLINTRA_CURSES_SYMBOL(cur_term),
    GLINTRA_CURSES_SYMBOL(newterm),       GLINTRA_CURSES_SYMBOL(set_term),
    GLINTRA_CURSES_SYMBOL(delscreen),     GLINTRA_CURSES_SYMBOL(endwin),
    GLINTRA_CURSES_SYMBOL(def_prog_mode), GLINTRA_CURSES_SYMBOL(reset_prog_mode),
    GLINTRA_CURSES_SYMBOL(resize_term),   GLINTRA_CURSES_SYMBOL(stdscr),
    GLINTRA_CURSES_SYMBOL(curscr),        GLINTRA_CURSES_SYMBOL(LINES),
    GLINTRA_CURSES_SYMBOL(COLS),          GLINTRA_CURSES_SYMBOL(raw),
    GLINTRA_CURSES_SYMBOL(noecho),        GLINTRA_CURSES_SYMBOL(nonl),
    GLINTRA_CURSES_SYMBOL(intrflush),     GLINTRA_CURSES_SYMBOL(keypad),
    GLINTRA_CURSES_SYMBOL(nodelay),       GLINTRA_CURSES_SYMBOL(meta),
    GLINTRA_CURSES_SYMBOL(scrollok),      GLINTRA_CURSES_SYMBOL(leaveok),
    GLINTRA_CURSES_SYMBOL(typeahead),     GLINTRA_CURSES_SYMBOL(curs_set),
    GLINTRA_CURSES_SYMBOL(has_colors),    GLINTRA_CURSES_SYMBOL(start_color),
    GLINTRA_CURSES_SYMBOL(init_pair),     GLINTRA_CURSES_SYMBOL(COLORS),
    GLINTRA_CURSES_SYMBOL(COLOR_PAIRS),   GLINTRA_CURSES_SYMBOL(setcchar),
    GLINTRA_CURSES_SYMBOL(wmove),         GLINTRA_CURSES_SYMBOL(wadd_wch),
    GLINTRA_CURSES_SYMBOL(waddch),        GLINTRA_CURSES_SYMBOL(waddnstr),
    GLINTRA_CURSES_SYMBOL(wattrset),      GLINTRA_CURSES_SYMBOL(werase),
    GLINTRA_CURSES_SYMBOL(clearok),       GLINTRA_CURSES_SYMBOL(wrefresh),
    GLINTRA_CURSES_SYMBOL(beep),          GLINTRA_CURSES_SYMBOL(acs_map),
};
#undef GLINTRA_CURSES_SYMBOL
static_assert(sizeof kSymbols / sizeof kSymbols[0] * sizeof(void*) == sizeof(CursesLibrary),
              "every entry of the table has its symbol");

// Every entry is a pointer (to a function or to a variable), as dlsym
// gives it.
bool Load(CursesLibrary& library) {
  // The library the program was built against (its soname); it brings
  // terminfo with it, and dlsym looks there too.
  void* handle = dlopen(GLINTRA_CURSES_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return false;
  auto* entries = reinterpret_cast<char*>(&library);
  for (const Symbol& symbol : kSymbols) {
    void* address = dlsym(handle, symbol.name);
    if (address == nullptr) {
      dlclose(handle);
      return false;
    }
    std::memcpy(entries + symbol.offset, &address, sizeof address);
  }
  return true;  // kept loaded for the rest of the run
}

}  // namespace

const CursesLibrary* Curses() {
  static CursesLibrary library;
  static const bool loaded = Load(library);
  return loaded ? &library : nullptr;
}

}  // namespace glintra
