// The console renderer on ncursesw. The terminal is opened by name (the
// door's own terminal, or another one the sysop watches), so curses runs
// on a SCREEN made with newterm rather than on stdin/stdout. Keys are read
// as raw bytes and decoded by KeyDecoder with its built-in table, which
// knows the sequences of every common terminal in either cursor-key mode:
// curses' own key handling would need the escape delay and the terminfo
// key table of that one terminal, in keypad-transmit mode.
#include "Console.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "ConsoleGlyphs.h"
#include "Cp437.h"
#include "CursesLibrary.h"
#include "KeyDecoder.h"
#include "ScreenModel.h"
#include "TerminalState.h"

namespace glintra {
namespace {

// curses colour number of each PC colour 0-7 (black blue green cyan red
// magenta brown white).
constexpr short kPcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

enum class ColourMode { Sixteen, EightBold, Mono };

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The character type comes from the environment, as for any terminal
// program. With no locale set at all (a BBS started from init often has
// none) or one that is not installed, C.UTF-8 is used so that the glyphs
// show; a "C" locale the sysop asked for is kept and gets the line-drawing
// fallbacks. Only LC_CTYPE is set: number formats stay "C".
bool LocaleNamed() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) return true;
  }
  return false;
}

bool SetUpLocale() {
  static const bool utf8 = [] {
    const char* got = std::setlocale(LC_CTYPE, "");
    if (!got || !LocaleNamed()) std::setlocale(LC_CTYPE, "C.UTF-8");
    return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  }();
  return utf8;
}

// Whether terminfo knows the terminal named by TERM and it can put the
// cursor anywhere: asked before newterm, which leaves memory behind when
// it fails.
bool UsableTerminal(const CursesLibrary& c, int fd) {
  int err = 0;
  if (c.setupterm(nullptr, fd, &err) != OK) return false;
  char* cup = c.tigetstr("cup");
  bool usable = cup != nullptr && cup != reinterpret_cast<char*>(-1);
  c.del_curterm(*c.cur_term);
  return usable;
}

// The colour pair's bits of a chtype (curses' COLOR_PAIR).
chtype PairBits(short pair) { return NCURSES_BITS(static_cast<chtype>(pair), 0) & A_COLOR; }

class CursesConsole;
CursesConsole* g_live = nullptr;  // the console to put back at exit()

class CursesConsole final : public Console {
 public:
  CursesConsole(const CursesLibrary& curses, int fd, int remembered, std::string ttyPath, FILE* in,
                FILE* out, SCREEN* scr, bool utf8)
      : c_(curses),
        fd_(fd),
        remembered_(remembered),
        ttyPath_(std::move(ttyPath)),
        in_(in),
        out_(out),
        scr_(scr),
        utf8_(utf8) {
    keys_.SetUtf8(utf8_);
    SetUpModes();
    SetUpColours();
    ReadSize(rows_, cols_);
    g_live = this;
    static bool registered = false;
    if (!registered) {
      registered = true;
      std::atexit([] {
        if (g_live) g_live->Shutdown();
      });
    }
  }

  ~CursesConsole() override {
    Shutdown();
    if (g_live == this) g_live = nullptr;
  }

  void Render(ScreenModel& screen) override {
    if (suspended_ || gone_) return;
    c_.set_term(scr_);
    if (CheckResize()) {
      Repaint(screen);
      return;
    }
    std::bitset<2000> damage = screen.TakeDamage();
    if (damage.none() && screen.CursorRow() == lastCursorRow_ &&
        screen.CursorCol() == lastCursorCol_ && screen.CursorShown() == lastCursorShown_)
      return;
    for (size_t i = damage._Find_first(); i < damage.size(); i = damage._Find_next(i)) {
      int row = static_cast<int>(i) / ScreenModel::kCols + 1;
      int col = static_cast<int>(i) % ScreenModel::kCols + 1;
      DrawCell(row, col, screen.At(row, col));
    }
    if (TooSmall()) DrawNotice();
    PlaceCursor(screen);
    c_.wrefresh(*c_.stdscr);
  }

  void Repaint(ScreenModel& screen) override {
    if (suspended_ || gone_) return;
    c_.set_term(scr_);
    CheckResize();
    screen.TakeDamage();
    c_.werase(*c_.stdscr);
    for (int row = 1; row <= ScreenModel::kRows; ++row)
      for (int col = 1; col <= ScreenModel::kCols; ++col) DrawCell(row, col, screen.At(row, col));
    if (TooSmall()) DrawNotice();
    PlaceCursor(screen);
    c_.clearok(*c_.curscr, TRUE);
    c_.wrefresh(*c_.stdscr);
  }

  std::string ReadKey() override {
    if (fd_ < 0) return "";
    int64_t now = NowMs();
    char buf[256];
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0) break;
      ssize_t n = (p.revents & POLLIN) ? read(fd_, buf, sizeof buf) : -1;
      if (n > 0) {
        keys_.Feed(std::string_view(buf, static_cast<size_t>(n)), now);
        if (n < static_cast<ssize_t>(sizeof buf)) break;
        continue;
      }
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) break;
      HungUp();
      break;
    }
    return keys_.Next(now);
  }

  void FlushKeys() override {
    if (fd_ >= 0) tcflush(fd_, TCIFLUSH);
    keys_.Clear();
  }

  int PollFd() const override { return gone_ ? -1 : fd_; }

  int KeyTimeoutMs() const override { return keys_.PendingTimeout(NowMs()); }

  void Beep() override {
    if (suspended_ || gone_) return;
    c_.set_term(scr_);
    c_.beep();
  }

  void Suspend() override {
    if (suspended_ || !scr_) return;
    c_.set_term(scr_);
    c_.def_prog_mode();
    c_.curs_set(1);
    c_.endwin();
    suspended_ = true;
  }

  void Resume() override {
    if (!suspended_ || !scr_) return;
    c_.set_term(scr_);
    c_.reset_prog_mode();
    SetUpModes();
    suspended_ = false;
    keys_.Clear();
    CheckResize();
    c_.clearok(*c_.curscr, TRUE);  // the shell drew over everything
    c_.wrefresh(*c_.stdscr);
  }

  std::string TtyPath() const override { return ttyPath_; }

  void Shutdown() {
    if (!scr_) return;
    c_.set_term(scr_);
    if (!suspended_) {
      c_.curs_set(1);
      c_.endwin();
    }
    c_.delscreen(scr_);
    scr_ = nullptr;
    ForgetTerminal(remembered_);
    remembered_ = -1;
    if (in_) fclose(in_);
    if (out_) fclose(out_);
    in_ = out_ = nullptr;
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  // The terminal went away (the sysop closed the window it was in): from
  // now on nothing is drawn and there are no keys, and PollFd is -1 so
  // that a wait does not wake for it again and again.
  void HungUp() {
    gone_ = true;
    keys_.Clear();
  }

  void SetUpModes() {
    WINDOW* screen = *c_.stdscr;
    c_.raw();
    c_.noecho();
    c_.nonl();
    c_.intrflush(screen, FALSE);
    c_.keypad(screen, FALSE);
    c_.nodelay(screen, TRUE);
    c_.meta(screen, TRUE);
    c_.scrollok(screen, FALSE);
    c_.leaveok(screen, FALSE);
    // curses would stop drawing halfway whenever a key is waiting; keys
    // are ours to read, and a held-down key must not freeze the screen.
    c_.typeahead(-1);
  }

  void SetUpColours() {
    mode_ = ColourMode::Mono;
    if (!c_.has_colors() || c_.start_color() == ERR) return;
    if (*c_.COLORS >= 16 && *c_.COLOR_PAIRS >= 128) {
      mode_ = ColourMode::Sixteen;
    } else if (*c_.COLORS >= 8 && *c_.COLOR_PAIRS >= 64) {
      mode_ = ColourMode::EightBold;
    } else {
      return;
    }
    int fgs = mode_ == ColourMode::Sixteen ? 16 : 8;
    for (int fg = 0; fg < fgs; ++fg)
      for (int bg = 0; bg < 8; ++bg) {
        short pair = PairOf(fg, bg);
        if (pair == 0) continue;  // pair 0 is white on black already
        short cfg = static_cast<short>(kPcToCurses[fg & 7] + (fg & 8));
        c_.init_pair(pair, cfg, kPcToCurses[bg]);
      }
  }

  // Pair numbers are laid out so that white on black is pair 0.
  short PairOf(int fg, int bg) const { return static_cast<short>((fg ^ 7) * 8 + bg); }

  void Attributes(uint8_t attr, attr_t& attrs, short& pair) const {
    int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
    attrs = (attr & 0x80) ? A_BLINK : A_NORMAL;
    pair = 0;
    switch (mode_) {
      case ColourMode::Sixteen:
        pair = PairOf(fg, bg);
        break;
      case ColourMode::EightBold:
        pair = PairOf(fg & 7, bg);
        if (fg & 8) attrs |= A_BOLD;
        break;
      case ColourMode::Mono:
        if (fg & 8) attrs |= A_BOLD;
        if (bg != 0) attrs |= A_REVERSE;
        break;
    }
  }

  bool Visible(int row, int col) const {
    int lastRow = TooSmall() ? rows_ - 1 : rows_;  // the notice takes the last line
    return row <= lastRow && col <= cols_;
  }

  void DrawCell(int row, int col, const Cell& cell) {
    if (!Visible(row, col)) return;
    attr_t attrs;
    short pair;
    Attributes(cell.Attr, attrs, pair);
    if (utf8_) {
      wchar_t wc[2] = {static_cast<wchar_t>(Cp437ToUnicode(cell.Ch)), 0};
      if (wcwidth(wc[0]) == 1) {
        cchar_t cc;
        c_.setcchar(&cc, wc, attrs, pair, nullptr);
        if (c_.wmove(*c_.stdscr, row - 1, col - 1) != ERR) c_.wadd_wch(*c_.stdscr, &cc);
        return;
      }
    }
    if (c_.wmove(*c_.stdscr, row - 1, col - 1) != ERR) {
      c_.waddch(*c_.stdscr, FallbackGlyph(cell.Ch, c_.acs_map) | attrs | PairBits(pair));
    }
  }

  bool TooSmall() const { return rows_ < ScreenModel::kRows || cols_ < ScreenModel::kCols; }

  void DrawNotice() {
    std::string text =
        "Console is " + std::to_string(cols_) + "x" + std::to_string(rows_) + "; 80x25 needed";
    text.resize(static_cast<size_t>(cols_), ' ');
    attr_t attrs = A_REVERSE;
    c_.wattrset(*c_.stdscr, static_cast<int>(attrs));
    if (c_.wmove(*c_.stdscr, rows_ - 1, 0) != ERR) c_.waddnstr(*c_.stdscr, text.c_str(), cols_);
    c_.wattrset(*c_.stdscr, static_cast<int>(A_NORMAL));
  }

  void PlaceCursor(const ScreenModel& screen) {
    lastCursorRow_ = screen.CursorRow();
    lastCursorCol_ = screen.CursorCol();
    lastCursorShown_ = screen.CursorShown();
    bool shown = lastCursorShown_ && Visible(lastCursorRow_, lastCursorCol_);
    c_.curs_set(shown ? 1 : 0);
    if (shown) c_.wmove(*c_.stdscr, lastCursorRow_ - 1, lastCursorCol_ - 1);
  }

  void ReadSize(int& rows, int& cols) const {
    winsize ws{};
    if (ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
      rows = ws.ws_row;
      cols = ws.ws_col;
    } else {
      rows = *c_.LINES;
      cols = *c_.COLS;
    }
  }

  // True when the terminal changed size since the last look (curses may
  // have noticed the SIGWINCH itself; the size is asked of the terminal).
  bool CheckResize() {
    int rows, cols;
    ReadSize(rows, cols);
    if (rows == rows_ && cols == cols_ && rows == *c_.LINES && cols == *c_.COLS) return false;
    rows_ = rows;
    cols_ = cols;
    c_.resize_term(rows, cols);
    return true;
  }

  const CursesLibrary& c_;
  int fd_;
  int remembered_;  // the terminal settings restored on any way out (TerminalState)
  std::string ttyPath_;
  FILE* in_;
  FILE* out_;
  SCREEN* scr_;
  bool utf8_;
  bool suspended_ = false;
  bool gone_ = false;
  ColourMode mode_ = ColourMode::Mono;
  int rows_ = 25, cols_ = 80;
  int lastCursorRow_ = 0, lastCursorCol_ = 0;
  bool lastCursorShown_ = false;
  KeyDecoder keys_;
};

}  // namespace

std::unique_ptr<Console> OpenConsole(const std::string& ttyPath) {
  std::string path = ttyPath.empty() ? "/dev/tty" : ttyPath;
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  if (!isatty(fd)) {
    close(fd);
    return nullptr;
  }
  const char* name = ttyname(fd);
  std::string realPath = name ? name : path;
  const char* term = std::getenv("TERM");
  const CursesLibrary* curses = term && *term ? Curses() : nullptr;
  if (!curses || !UsableTerminal(*curses, fd)) {
    close(fd);
    return nullptr;
  }
  bool utf8 = SetUpLocale();
  // The settings as found come back however the door ends, a crash too;
  // curses puts them back itself only on an orderly end.
  termios found{};
  const int remembered = tcgetattr(fd, &found) == 0 ? RememberTerminal(fd, found, false, 0) : -1;
  // curses gets streams of its own on the same terminal.
  FILE* in = fdopen(fcntl(fd, F_DUPFD_CLOEXEC, 0), "r");
  FILE* out = fdopen(fcntl(fd, F_DUPFD_CLOEXEC, 0), "w");
  SCREEN* scr = (in && out) ? curses->newterm(nullptr, out, in) : nullptr;
  if (!scr) {
    ForgetTerminal(remembered);
    if (in) fclose(in);
    if (out) fclose(out);
    close(fd);
    return nullptr;
  }
  curses->set_term(scr);
  return std::make_unique<CursesConsole>(*curses, fd, remembered, realPath, in, out, scr, utf8);
}

}  // namespace glintra
