// The list maker's terminal: ncursesw on the controlling terminal. The
// only file of the list maker that talks to curses or terminfo. Curses
// draws and puts the terminal in its modes (keypad transmit, mouse
// reports); the bytes the terminal sends are read here and decoded by
// KeyDecoder, the door's decoder, with the key sequences this terminal's
// terminfo entry lists (the ones curses' keypad mode knew).
#define NCURSES_WIDECHAR 1
#include <fcntl.h>
#include <langinfo.h>
#include <ncursesw/curses.h>
#include <ncursesw/term.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Clock.h"
#include "Cp437.h"
#include "KeyDecoder.h"
#include "KitTerminal.h"

namespace glintra {
namespace {

// PC colour numbers 0-7 as curses colours.
constexpr short kPcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// The terminfo keys the list maker knows, by capability name, and the DOS
// key code each gives. Any other sequence the terminal sends is dropped.
struct TerminfoKey {
  const char* Name;
  int Dos;
};
const TerminfoKey kTerminfoKeys[] = {
    {"kcuu1", dos_key::kUp},
    {"kcud1", dos_key::kDown},
    {"kcub1", dos_key::kLeft},
    {"kcuf1", dos_key::kRight},
    {"khome", dos_key::kHome},
    {"kend", dos_key::kEnd},
    {"kpp", dos_key::kPgUp},
    {"knp", dos_key::kPgDn},
    {"kich1", dos_key::kIns},
    {"kdch1", dos_key::kDel},
    {"kcbt", dos_key::kShiftTab},
    {"kent", dos_key::kEnter},
    {"kbs", dos_key::kBackspace},
    {"kf1", dos_key::kF1},
    {"kf2", dos_key::kF2},
    {"kf3", dos_key::kF3},
    {"kf4", dos_key::kF4},
    {"kf5", dos_key::FunctionKey(5)},
    {"kf6", dos_key::FunctionKey(6)},
    {"kf7", dos_key::FunctionKey(7)},
    {"kf8", dos_key::FunctionKey(8)},
    {"kf9", dos_key::kF9},
    {"kf10", dos_key::kF10},
    {"kf11", dos_key::kF11},
    {"kf12", dos_key::kF12},
    {"ka1", dos_key::kHome},
    {"kc1", dos_key::kEnd},
    {"ka3", dos_key::kPgUp},
    {"kc3", dos_key::kPgDn},
    {"kLFT5", dos_key::kCtrlLeft},
    {"kRIT5", dos_key::kCtrlRight},
};

// A DOS key code as the decoder's key string: the character, or CHR$(0)
// and the scan code.
std::string DosKeyString(int dos) {
  if (dos < 0x100) return std::string(1, static_cast<char>(dos));
  return std::string(1, '\0') + static_cast<char>(dos >> 8);
}

// The escape sequences of this terminal's keys, from its terminfo entry.
std::vector<std::pair<std::string, std::string>> TerminfoKeyTable() {
  std::vector<std::pair<std::string, std::string>> table;
  for (const TerminfoKey& k : kTerminfoKeys) {
    const char* seq = tigetstr(k.Name);
    if (!seq || seq == reinterpret_cast<char*>(-1) || seq[0] != '\x1b' || seq[1] == '\0') continue;
    table.emplace_back(seq, DosKeyString(k.Dos));
  }
  return table;
}

int64_t RealMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// SIGWINCH wakes the wait through a pipe.
int g_resizePipe[2] = {-1, -1};
extern "C" void OnResizeSignal(int) {
  const int saved = errno;
  const char b = 'w';
  [[maybe_unused]] ssize_t n = write(g_resizePipe[1], &b, 1);
  errno = saved;
}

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
  void TakeResize();
  bool ReadInput();
  void Translate(const DecodedKey& key);
  void TranslateMouse(const TerminalMouse& m);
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
  KeyDecoder keys_;
  int x10Buttons_ = 0;  // buttons an X10 mouse report has pressed, for its release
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
  // Curses reads no key: these only put the terminal in keypad-transmit
  // mode and have it report the mouse.
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  SetUpColours();
  mouseinterval(0);
  mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr);
  curs_set(0);
  // An Escape with more bytes right behind it (an Alt key, or a sequence
  // the terminfo entry does not list) is dropped whole; a lone Escape is
  // the Escape key after 25 ms.
  keys_.SetUtf8(utf8_);
  keys_.SetEscapeWaitMs(25);
  keys_.SetAltKeys(KeyDecoder::AltKeys::Dropped);
  keys_.SetDropUnfinished(true);
  keys_.SetMouse(true);
  keys_.SetKeyTable(TerminfoKeyTable());
  if (g_resizePipe[0] < 0 && pipe2(g_resizePipe, O_NONBLOCK | O_CLOEXEC) == 0) {
    struct sigaction sa {};
    sa.sa_handler = OnResizeSignal;
    sa.sa_flags = SA_RESTART;  // file work goes on; the pipe wakes the wait
    sigemptyset(&sa.sa_mask);
    sigaction(SIGWINCH, &sa, nullptr);
  }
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
    DecodedKey key;
    if (keys_.NextEvent(RealMillis(), key)) {
      Translate(key);
      continue;
    }
    int wait = -1;
    if (deadline >= 0) {
      wait = static_cast<int>(deadline - clock_->Millis());
      if (wait <= 0) return {};
    }
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {g_resizePipe[0], POLLIN, 0}};
    const nfds_t count = g_resizePipe[0] >= 0 ? 2 : 1;
    // A key that has begun is complete after a few real milliseconds,
    // whatever the program's clock says.
    const int keyWait = keys_.PendingTimeout(RealMillis());
    int n = keyWait >= 0 ? poll(fds, count, keyWait) : clock_->Poll(fds, count, wait);
    if (n < 0 && errno != EINTR) return {KitEvent::Kind::HangUp, 0, {}};
    if (n <= 0) continue;
    if (count == 2 && (fds[1].revents & POLLIN)) TakeResize();
    if (fds[0].revents & POLLIN) {
      if (!ReadInput()) return {KitEvent::Kind::HangUp, 0, {}};
    } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      return {KitEvent::Kind::HangUp, 0, {}};
    }
  }
}

// What the terminal sent, into the decoder; false when it has gone away.
bool CursesTerminal::ReadInput() {
  char buf[512];
  ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
  if (n > 0) {
    keys_.Feed(std::string_view(buf, static_cast<size_t>(n)), RealMillis());
    return true;
  }
  return n < 0 && (errno == EINTR || errno == EAGAIN);
}

void CursesTerminal::TakeResize() {
  char buf[64];
  while (read(g_resizePipe[0], buf, sizeof buf) > 0) {
  }
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    resizeterm(ws.ws_row, ws.ws_col);
  }
  HandleResize();
}

void CursesTerminal::Translate(const DecodedKey& key) {
  if (key.IsMouse) return TranslateMouse(key.Mouse);
  const std::string& k = key.Key;
  if (k.size() == 2) return Push(static_cast<unsigned char>(k[1]) << 8);
  const auto c = static_cast<unsigned char>(k[0]);
  if (c == '\r' || c == '\n') return Push(dos_key::kEnter);
  Push(c);  // Backspace (DEL comes as CHR$(8)), Escape, a character's code page 437 byte
}

// As the terminal reports the mouse: the button byte's low bits name the
// button (0 left, 1 middle, 2 right), 32 is a move, 64 the wheel (no use
// here); X10 reports a release as button 3, of every button it pressed.
void CursesTerminal::TranslateMouse(const TerminalMouse& m) {
  const int x = m.X - 1, y = m.Y - 1;
  if (m.Code & 64) return;
  if (m.Code & 32) return PushMouse(MouseAction::Move, 0, x, y);
  constexpr int kButtons[3] = {1, 4, 2};  // left, middle, right as the kit counts them
  const int low = m.Code & 3;
  if (low == 3) {
    for (int button : kButtons) {
      if (x10Buttons_ & button) PushMouse(MouseAction::Release, button, x, y);
    }
    x10Buttons_ = 0;
    return;
  }
  const int button = kButtons[low];
  if (m.Release) {
    x10Buttons_ &= ~button;
    PushMouse(MouseAction::Release, button, x, y);
  } else {
    x10Buttons_ |= button;
    PushMouse(MouseAction::Press, button, x, y);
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
