// The list maker's terminal: ncursesw on the controlling terminal. The
// only file of the list maker that talks to curses or terminfo.
#define NCURSES_WIDECHAR 1
#include <langinfo.h>
#include <ncursesw/curses.h>
#include <ncursesw/term.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Clock.h"
#include "Cp437.h"
#include "KitTerminal.h"

namespace glintra {
namespace {

// PC colour numbers 0-7 as curses colours.
constexpr short kPcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

struct ExtendedKey {
  int Curses;
  int Dos;
};
const ExtendedKey kExtendedKeys[] = {
    {KEY_UP, dos_key::kUp},
    {KEY_DOWN, dos_key::kDown},
    {KEY_LEFT, dos_key::kLeft},
    {KEY_RIGHT, dos_key::kRight},
    {KEY_HOME, dos_key::kHome},
    {KEY_END, dos_key::kEnd},
    {KEY_PPAGE, dos_key::kPgUp},
    {KEY_NPAGE, dos_key::kPgDn},
    {KEY_IC, dos_key::kIns},
    {KEY_DC, dos_key::kDel},
    {KEY_BTAB, dos_key::kShiftTab},
    {KEY_ENTER, dos_key::kEnter},
    {KEY_BACKSPACE, dos_key::kBackspace},
    {KEY_F(11), dos_key::kF11},
    {KEY_F(12), dos_key::kF12},
    {KEY_A1, dos_key::kHome},
    {KEY_C1, dos_key::kEnd},
    {KEY_A3, dos_key::kPgUp},
    {KEY_C3, dos_key::kPgDn},
};

// Extended keys terminfo only knows by their extended names.
struct NamedKey {
  const char* Name;
  int Dos;
};
const NamedKey kNamedKeys[] = {{"kLFT5", dos_key::kCtrlLeft}, {"kRIT5", dos_key::kCtrlRight}};

// Line-drawing characters through the terminal's alternate set, for a
// terminal that is not in a UTF-8 locale.
struct AcsGlyph {
  uint8_t Cp437;
  char Acs;
};
constexpr AcsGlyph kAcsGlyphs[] = {
    {0xB3, 'x'}, {0xBA, 'x'}, {0xC4, 'q'}, {0xCD, 'q'}, {0xDA, 'l'}, {0xC9, 'l'}, {0xBF, 'k'},
    {0xBB, 'k'}, {0xC0, 'm'}, {0xC8, 'm'}, {0xD9, 'j'}, {0xBC, 'j'}, {0xB4, 'u'}, {0xC3, 't'},
    {0xC2, 'w'}, {0xC1, 'v'}, {0xC5, 'n'}, {0xDB, '0'}, {0xB0, 'a'}, {0xB1, 'a'}, {0xB2, 'a'},
};

constexpr std::string_view kTooSmall =
    "The list maker needs a terminal of at least 80 columns and 25 lines. "
    "Please make this one larger, or press F10 to leave.";

class CursesTerminal : public KitTerminal {
 public:
  bool Open();
  void Draw(const KitGrid& cells, const KitCursor& cursor) override;
  KitEvent ReadEvent(int timeoutMs) override;
  void Beep() override { beep(); }
  void Pause(int ms) override { clock_->Poll(nullptr, 0, ms); }
  int64_t Millis() override { return clock_->Millis(); }
  void Finish(const std::string& closingLine) override;

 private:
  void SetUpColours();
  void PutCell(int row, int col, KitCell cell);
  void ShowCursor(const KitCursor& cursor);
  void SendCursorShape(CursorShape shape);
  void HandleResize();
  void Translate(int kind, wint_t wc);
  void TranslateKey(int key);
  void TranslateChar(wint_t wc);
  void TranslateEscape();
  void TranslateMouse();
  void TranslateMouseEvent(const MEVENT& me);
  void Push(int key) { pending_.push_back({KitEvent::Kind::Key, key, {}}); }
  void PushMouse(MouseAction action, int button, int x, int y) {
    pending_.push_back({KitEvent::Kind::Mouse, 0, {action, button, x, y}});
  }

  std::unique_ptr<Clock> clock_ = MakeClockFromEnvironment();
  bool utf8_ = false;
  bool colours_ = false;
  bool brightColours_ = false;  // 16 foreground colours; else bold makes them bright
  bool tooSmall_ = false;
  bool shown_ = false;  // drawn_ is what the terminal shows
  KitGrid want_{}, drawn_{};
  KitCursor cursor_;
  CursorShape shapeSent_ = CursorShape::Hidden;
  std::deque<KitEvent> pending_;
};

bool CursesTerminal::Open() {
  std::setlocale(LC_ALL, "");
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("glintmak: this program must be run on a terminal.\n", stderr);
    return false;
  }
  if (!newterm(nullptr, stdout, stdin)) {
    std::fputs("glintmak: the terminal type (TERM) is not known.\n", stderr);
    return false;
  }
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  meta(stdscr, TRUE);
  set_escdelay(25);
  SetUpColours();
  mouseinterval(0);
  mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr);
  curs_set(0);
  tooSmall_ = LINES < kKitRows || COLS < kKitCols;
  if (tooSmall_) HandleResize();
  return true;
}

void CursesTerminal::SetUpColours() {
  if (!has_colors() || start_color() == ERR) return;
  colours_ = true;
  brightColours_ = COLORS >= 16 && COLOR_PAIRS > 128;
  for (int bg = 0; bg < 8; ++bg) {
    for (int fg = 0; fg < (brightColours_ ? 16 : 8); ++fg) {
      short curses = kPcToCurses[fg & 7];
      if (fg >= 8) curses = static_cast<short>(curses + 8);
      int pair = 1 + bg * (brightColours_ ? 16 : 8) + fg;
      if (pair < COLOR_PAIRS) init_pair(static_cast<short>(pair), curses, kPcToCurses[bg]);
    }
  }
}

void CursesTerminal::PutCell(int row, int col, KitCell cell) {
  attr_t attrs = A_NORMAL;
  short pair = 0;
  int fg = cell.Attr & 0x0F, bg = (cell.Attr >> 4) & 0x07;
  if (colours_) {
    pair = static_cast<short>(brightColours_ ? 1 + bg * 16 + fg : 1 + bg * 8 + (fg & 7));
    if (pair >= COLOR_PAIRS) pair = 0;
  }
  if (fg >= 8 && !brightColours_) attrs |= A_BOLD;
  if (!colours_ && bg != 0) attrs |= A_REVERSE;
  if (cell.Attr & 0x80) attrs |= A_BLINK;
  if (utf8_) {
    wchar_t text[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.Ch)), 0};
    cchar_t cc;
    setcchar(&cc, text, attrs, pair, nullptr);
    mvadd_wch(row, col, &cc);  // ERR in the bottom-right cell, which is drawn all the same
    return;
  }
  chtype ch = cell.Ch < 0x80 && cell.Ch >= 0x20 ? cell.Ch : '?';
  for (const AcsGlyph& g : kAcsGlyphs) {
    if (g.Cp437 == cell.Ch) ch = NCURSES_ACS(g.Acs);
  }
  mvaddch(row, col, ch | attrs | COLOR_PAIR(pair));
}

void CursesTerminal::Draw(const KitGrid& cells, const KitCursor& cursor) {
  want_ = cells;
  cursor_ = cursor;
  if (tooSmall_) return;
  for (int r = 0; r < kKitRows; ++r) {
    for (int c = 0; c < kKitCols; ++c) {
      if (shown_ && drawn_[r][c] == cells[r][c]) continue;
      PutCell(r, c, cells[r][c]);
      drawn_[r][c] = cells[r][c];
    }
  }
  shown_ = true;
  ShowCursor(cursor);
  wrefresh(stdscr);
  SendCursorShape(cursor.Shape);
}

void CursesTerminal::ShowCursor(const KitCursor& cursor) {
  if (cursor.Shape == CursorShape::Hidden) {
    curs_set(0);
    return;
  }
  move(cursor.Row, cursor.Col);
  curs_set(1);
}

// After the refresh, straight to the terminal: putp's output would wait in
// curses' buffer until the end.
void CursesTerminal::SendCursorShape(CursorShape shape) {
  if (shape == CursorShape::Hidden || shape == shapeSent_) return;
  shapeSent_ = shape;
  // DECSCUSR shapes: 1 blinking block, 3 blinking underline.
  const char* ss = tigetstr("Ss");
  if (!ss || ss == reinterpret_cast<char*>(-1)) return;
  tputs(tiparm(ss, shape == CursorShape::Block ? 1 : 3), 1, std::putchar);
  std::fflush(stdout);
}

void CursesTerminal::HandleResize() {
  tooSmall_ = LINES < kKitRows || COLS < kKitCols;
  shown_ = false;
  erase();
  if (tooSmall_) {
    curs_set(0);
    // The notice, broken between words to the width there is.
    int row = 0;
    std::string line;
    size_t at = 0;
    while (at < kTooSmall.size() && row < LINES) {
      size_t end = kTooSmall.find(' ', at);
      if (end == std::string_view::npos) end = kTooSmall.size();
      const std::string_view word = kTooSmall.substr(at, end - at);
      if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > COLS) {
        mvaddnstr(row++, 0, line.data(), COLS);
        line.clear();
      }
      if (!line.empty()) line += ' ';
      line += word;
      at = end + 1;
    }
    if (!line.empty() && row < LINES) mvaddnstr(row, 0, line.data(), COLS);
    wrefresh(stdscr);
    return;
  }
  clearok(curscr, TRUE);
  Draw(want_, cursor_);
}

KitEvent CursesTerminal::ReadEvent(int timeoutMs) {
  int64_t deadline = timeoutMs < 0 ? -1 : clock_->Millis() + timeoutMs;
  for (;;) {
    if (!pending_.empty()) {
      KitEvent ev = pending_.front();
      pending_.pop_front();
      // While the screen is too small only F10, to leave, means anything.
      if (!tooSmall_ || (ev.What == KitEvent::Kind::Key && ev.Key == dos_key::kF10)) return ev;
      continue;
    }
    wint_t wc = 0;
    int kind = wget_wch(stdscr, &wc);
    if (kind != ERR) {
      Translate(kind, wc);
      continue;
    }
    int wait = -1;
    if (deadline >= 0) {
      wait = static_cast<int>(deadline - clock_->Millis());
      if (wait <= 0) return {};
    }
    pollfd pfd{STDIN_FILENO, POLLIN, 0};
    int n = clock_->Poll(&pfd, 1, wait);
    if (n < 0 && errno != EINTR) return {KitEvent::Kind::HangUp, 0, {}};
    if (n > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL))) {
      return {KitEvent::Kind::HangUp, 0, {}};
    }
  }
}

void CursesTerminal::Translate(int kind, wint_t wc) {
  if (kind == KEY_CODE_YES) {
    TranslateKey(static_cast<int>(wc));
  } else {
    TranslateChar(wc);
  }
}

void CursesTerminal::TranslateKey(int key) {
  if (key == KEY_RESIZE) {
    HandleResize();
  } else if (key == KEY_MOUSE) {
    TranslateMouse();
  } else if (key >= KEY_F(1) && key <= KEY_F(10)) {
    Push(dos_key::FunctionKey(key - KEY_F(0)));
  } else {
    for (const ExtendedKey& k : kExtendedKeys) {
      if (k.Curses == key) return Push(k.Dos);
    }
    const char* name = keyname(key);
    for (const NamedKey& k : kNamedKeys) {
      if (name && std::strcmp(name, k.Name) == 0) return Push(k.Dos);
    }
    // any other key means nothing to the list maker
  }
}

void CursesTerminal::TranslateChar(wint_t wc) {
  if (wc == 0x1B) {
    TranslateEscape();
  } else if (wc == '\r' || wc == '\n') {
    Push(dos_key::kEnter);
  } else if (wc == 0x7F || wc == 0x08) {
    Push(dos_key::kBackspace);
  } else if (wc < 0x7F) {
    Push(static_cast<int>(wc));
  } else if (!utf8_) {
    if (wc <= 0xFF) Push(static_cast<int>(wc));
  } else {
    int b = UnicodeToCp437(static_cast<char32_t>(wc));
    if (b >= 0x20) Push(b);  // a character code page 437 lacks is dropped
  }
}

// curses hands out a lone Escape only after its delay; when more is already
// behind it, it is an Alt key (ESC x) or a sequence terminfo does not know
// (ESC [ 1 ~). Such keys mean nothing to the form, so all of it is dropped
// instead of the tail being typed into a field.
void CursesTerminal::TranslateEscape() {
  wint_t wc = 0;
  int kind = wget_wch(stdscr, &wc);
  if (kind == ERR) return Push(0x1B);
  if (kind == KEY_CODE_YES) return TranslateKey(static_cast<int>(wc));
  if (wc != '[' && wc != 'O') return;
  while ((kind = wget_wch(stdscr, &wc)) != ERR) {
    if (kind == KEY_CODE_YES) return TranslateKey(static_cast<int>(wc));
    if (wc >= 0x40 && wc <= 0x7E) return;  // the final byte
    if (wc < 0x20 || wc > 0x3F) return TranslateChar(wc);
  }
}

void CursesTerminal::TranslateMouse() {
  // One KEY_MOUSE may stand for several reports that came in one burst;
  // getmouse hands them out newest first.
  std::vector<MEVENT> burst;
  MEVENT me;
  while (getmouse(&me) == OK) burst.push_back(me);
  for (auto it = burst.rbegin(); it != burst.rend(); ++it) TranslateMouseEvent(*it);
}

void CursesTerminal::TranslateMouseEvent(const MEVENT& me) {
  struct ButtonBits {
    mmask_t Pressed, Released, Clicked;
    int Button;
  };
  const ButtonBits kButtonBits[] = {
      {BUTTON1_PRESSED, BUTTON1_RELEASED, BUTTON1_CLICKED, 1},
      {BUTTON3_PRESSED, BUTTON3_RELEASED, BUTTON3_CLICKED, 2},
      {BUTTON2_PRESSED, BUTTON2_RELEASED, BUTTON2_CLICKED, 4},
  };
  if (me.bstate & REPORT_MOUSE_POSITION) {
    PushMouse(MouseAction::Move, 0, me.x, me.y);
    return;
  }
  for (const ButtonBits& b : kButtonBits) {
    if (me.bstate & (b.Pressed | b.Clicked)) PushMouse(MouseAction::Press, b.Button, me.x, me.y);
    if (me.bstate & (b.Released | b.Clicked)) {
      PushMouse(MouseAction::Release, b.Button, me.x, me.y);
    }
  }
}

void CursesTerminal::Finish(const std::string& closingLine) {
  curs_set(1);
  endwin();
  if (shapeSent_ != CursorShape::Hidden) {
    const char* se = tigetstr("Se");
    if (se && se != reinterpret_cast<char*>(-1)) tputs(se, 1, std::putchar);
  }
  // endwin leaves the terminal's own screen as it was before the program:
  // clear that one too, so the closing line stands alone.
  const char* sgr0 = tigetstr("sgr0");
  if (sgr0 && sgr0 != reinterpret_cast<char*>(-1)) tputs(sgr0, 1, std::putchar);
  const char* cls = tigetstr("clear");
  if (cls && cls != reinterpret_cast<char*>(-1)) tputs(cls, 1, std::putchar);
  if (!closingLine.empty()) std::printf("%s\n", closingLine.c_str());
  std::fflush(stdout);
}

}  // namespace

std::unique_ptr<KitTerminal> OpenCursesTerminal() {
  auto terminal = std::make_unique<CursesTerminal>();
  if (!terminal->Open()) return nullptr;
  return terminal;
}

}  // namespace glintra
