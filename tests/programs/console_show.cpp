// Draws a known screen on its console and answers keys, for the renderer's
// end-to-end tests. Keys: c changes one cell, r repaints, s suspends the
// console (as for the sysop's shell) until a line is typed, h hides or
// shows the cursor, q quits; any other key is shown in hex on row 12.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Console.h"
#include "ScreenModel.h"

using glintra::ScreenModel;

namespace {

void Put(ScreenModel& m, int row, int col, const std::string& text, uint8_t attr) {
  for (char c : text) m.PutCell(row, col++, static_cast<uint8_t>(c), attr);
}

void DrawSample(ScreenModel& m) {
  Put(m, 1, 1, "\xc9\xcd\xbb", 0x1E);  // yellow on blue frame corner
  Put(m, 2, 1, "Hello", 0x0C);         // bright red
  Put(m, 3, 10, "B", 0x8A);            // blinking bright green
  for (int fg = 0; fg < 16; ++fg)
    m.PutCell(4, fg + 1, static_cast<uint8_t>('A' + fg), static_cast<uint8_t>(fg));
  for (int bg = 0; bg < 8; ++bg)
    m.PutCell(4, bg + 21, static_cast<uint8_t>('a' + bg), static_cast<uint8_t>(bg << 4 | 0x0F));
  Put(m, 5, 1, "\x01\xb0\xb1\xb2\xdb\x7f\xc4\xb3", 0x07);
  m.PutCell(25, 80, 'Z', 0x47);  // the bottom-right corner
  m.SetCursor(8, 1);
  m.Write("\x1b[1;33;44mANSI\x1b[0m");
  m.SetCursor(20, 5);
}

void ShowKey(ScreenModel& m, const std::string& key) {
  std::string text = "key:";
  char hex[8];
  for (unsigned char b : key) {
    std::snprintf(hex, sizeof hex, " %02X", b);
    text += hex;
  }
  text.resize(40, ' ');
  Put(m, 12, 1, text, 0x07);
}

// The sysop's shell stand-in: the terminal as the console found it.
void Shell(glintra::Console& console) {
  console.Suspend();
  termios t{};
  tcgetattr(0, &t);
  std::string text = std::string("\x1b[2J\x1b[HSHELL icanon=") +
                     ((t.c_lflag & ICANON) ? "1" : "0") +
                     " echo=" + ((t.c_lflag & ECHO) ? "1" : "0") + "\r\n";
  (void)!write(1, text.data(), text.size());
  char buf[64];
  (void)!read(0, buf, sizeof buf);
  console.Resume();
}

}  // namespace

int main(int argc, char** argv) {
  auto console = glintra::OpenConsole(argc > 1 ? argv[1] : "");
  if (!console) {
    std::puts("no console");
    return 2;
  }
  ScreenModel m;
  DrawSample(m);
  console->Render(m);
  int changes = 0;
  for (;;) {
    int wait = console->KeyTimeoutMs();
    pollfd p{console->PollFd(), POLLIN, 0};
    poll(&p, 1, wait >= 0 ? wait : 1000);
    for (std::string key = console->ReadKey(); !key.empty(); key = console->ReadKey()) {
      if (key == "q") return 0;
      if (key == "x") std::abort();  // a crash, with the console in raw mode
      if (key == "c") {
        m.PutCell(10, 40, static_cast<uint8_t>('0' + ++changes % 10), 0x0E);
      } else if (key == "h") {
        m.ShowCursor(!m.CursorShown());
      } else if (key == "r") {
        console->Repaint(m);
      } else if (key == "s") {
        Shell(*console);
      } else {
        ShowKey(m, key);
      }
    }
    if (console->PollFd() < 0) return 3;  // the console's terminal hung up
    console->Render(m);
  }
}
