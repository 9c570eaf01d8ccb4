// ncursesw as the console renderer uses it, loaded when the first console
// is opened instead of with the program. Most doors run with no local
// screen at all; they never map, relocate or initialise curses and
// terminfo. Every curses function and variable the renderer needs is
// reached through this one table, so that nothing else links them.
#pragma once

// Functions only: the names below are also curses' macros otherwise.
#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

namespace glintra {

struct CursesLibrary {
  // terminfo
  decltype(&::setupterm) setupterm;
  decltype(&::tigetstr) tigetstr;
  decltype(&::del_curterm) del_curterm;
  TERMINAL** cur_term;
  // screens
  decltype(&::newterm) newterm;
  decltype(&::set_term) set_term;
  decltype(&::delscreen) delscreen;
  decltype(&::endwin) endwin;
  decltype(&::def_prog_mode) def_prog_mode;
  decltype(&::reset_prog_mode) reset_prog_mode;
  decltype(&::resize_term) resize_term;
  WINDOW** stdscr;
  WINDOW** curscr;
  int* LINES;
  int* COLS;
  // modes
  decltype(&::raw) raw;
  decltype(&::noecho) noecho;
  decltype(&::nonl) nonl;
  decltype(&::intrflush) intrflush;
  decltype(&::keypad) keypad;
  decltype(&::nodelay) nodelay;
  decltype(&::meta) meta;
  decltype(&::scrollok) scrollok;
  decltype(&::leaveok) leaveok;
  decltype(&::typeahead) typeahead;
  decltype(&::curs_set) curs_set;
  // colours
  decltype(&::has_colors) has_colors;
  decltype(&::start_color) start_color;
  decltype(&::init_pair) init_pair;
  int* COLORS;
  int* COLOR_PAIRS;
  // drawing
  decltype(&::setcchar) setcchar;
  decltype(&::wmove) wmove;
  decltype(&::wadd_wch) wadd_wch;
  decltype(&::waddch) waddch;
  decltype(&::waddnstr) waddnstr;
  decltype(&::wattrset) wattrset;
  decltype(&::werase) werase;
  decltype(&::clearok) clearok;
  decltype(&::wrefresh) wrefresh;
  decltype(&::beep) beep;
  chtype* acs_map;  // the terminal's line-drawing characters, by VT100 letter
};

// The library, loaded on the first call; nullptr when it cannot be loaded
// (then there is no console, and the door runs as without one).
const CursesLibrary* Curses();

}  // namespace glintra
