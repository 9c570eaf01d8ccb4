// The one place the door waits for anybody: a line or a hot key from the
// caller and the sysop at once, with the time, inactivity and carrier
// watches, the 30-second status refresh and the sysop's keys. Between keys
// it blocks in the clock's poll up to the next whole second, so the watches
// run at the same moments as in a busy loop without burning the CPU.
#include <poll.h>

#include <string_view>
#include <vector>

#include "Door.h"
#include "DoorOutputInternal.h"

namespace glintra {

namespace {

bool IsPrintable(const std::string& key) {
  if (key.size() != 1) return false;
  const auto c = static_cast<unsigned char>(key[0]);
  return c > 31 && c <= 127;
}

// The caller's terminal sends a cursor or function key as a sequence (Up is
// ESC [ A); the decoder hands each whole sequence over as one key, which no
// prompt takes, so its letters never act. A sequence split between reads is
// held for its rest up to kCallerSequenceWaitMs of the door's clock after
// its last byte; the bytes of one that never finishes are dropped. A lone
// Escape, or Escape before another key, is the Escape key, which prompts
// ignore, and then that key.
constexpr int kCallerSequenceWaitMs = 1000;
// Bytes taken from the line in one pass at most, so that a flood of bytes
// that make no key still lets the watches run.
constexpr int kCallerBytesPerPass = 64;
// The key that erases the whole answer at a line prompt.
constexpr std::string_view kEraseLineKey = "\x15";

std::string ReadRemoteKey() {
  auto& s = Session();
  auto& rt = Runtime();
  if (s.LocalOnly != 0 || !rt.TheLine || rt.CarrierGone) return {};
  KeyDecoder& keys = rt.CallerKeys;
  const int64_t now = DoorClock().Millis();
  std::string key = keys.Next(now);
  for (int n = 0; key.empty() && n < kCallerBytesPerPass; ++n) {
    const int c = rt.TheLine->ReadChar();
    rt.TheLine->DeliverCarrier();
    if (c <= 0) break;
    if (s.UseFossil == 1 && c == '*') continue;
    keys.Feed(std::string(1, static_cast<char>(c)), now);
    key = keys.Next(now);
  }
  if (key.empty()) return {};
  // Today's terminals send DEL for the backspace key (the decoder makes it
  // CHR$(8)).
  KeyCode(key);
  return key;
}

std::string ReadLocalKey() {
  auto& rt = Runtime();
  if (!rt.TheConsole) return {};
  std::string key = rt.TheConsole->ReadKey();
  if (key == "\x7f") key = "\b";
  return key;
}

void RefreshPort() {
  auto& s = Session();
  auto& rt = Runtime();
  if (!rt.TheLine) return;
  rt.TheLine->EnableCarrierEvent(false);
  // The standard streams, a socket and a device the BBS handed over are the
  // BBS's connection to the caller: they are kept as they are; only a
  // serial device the door opened by its COM number is closed and opened
  // again.
  if (rt.LineByPortNumber) rt.TheLine->Close();
  WaitSeconds(2);
  if (rt.LineByPortNumber) {
    SetUpCallerLine(OpenSerialLine(s.ComPort, s.Irq));
  }
  if (rt.TheLine->NoCarrier()) HandleCarrierLoss();
  rt.TheLine->SetCarrierHandler([] { HandleCarrierLoss(); });
  rt.TheLine->EnableCarrierEvent(true);
  s.LocalOnly = 0;
}

}  // namespace

KeyDecoder MakeCallerKeyDecoder() {
  KeyDecoder keys;
  keys.SetEscapeWaitMs(kCallerSequenceWaitMs);
  keys.SetAltKeys(KeyDecoder::AltKeys::Separate);
  keys.SetDropUnfinished(true);
  return keys;
}

void WaitForInput(int timeoutMs, bool withConsole) {
  auto& s = Session();
  auto& rt = Runtime();
  RenderConsole();
  pollfd fds[3];
  nfds_t count = 0;
  if (s.LocalOnly == 0 && rt.TheLine && !rt.CarrierGone && rt.TheLine->PollFd() >= 0) {
    fds[count++] = {rt.TheLine->PollFd(), POLLIN, 0};
  }
  // Output the caller has not taken yet goes on while the door waits.
  const int pendingFd = PendingOutputFd();
  if (pendingFd >= 0) fds[count++] = {pendingFd, POLLOUT, 0};
  int consoleIndex = -1;
  if (withConsole && rt.TheConsole && rt.TheConsole->PollFd() >= 0) {
    consoleIndex = static_cast<int>(count);
    fds[count++] = {rt.TheConsole->PollFd(), POLLIN, 0};
  }
  // A lone ESC from the console becomes the Escape key once nothing follows
  // it for a moment; the wait must not sleep past that moment.
  if (consoleIndex >= 0) {
    const int keyTimeout = rt.TheConsole->KeyTimeoutMs();
    if (keyTimeout >= 0 && keyTimeout < timeoutMs) timeoutMs = keyTimeout;
  }
  // Nor past the moment a held sequence of the caller's is dropped.
  const int callerTimeout = rt.CallerKeys.PendingTimeout(DoorClock().Millis());
  if (callerTimeout >= 0 && callerTimeout < timeoutMs) timeoutMs = callerTimeout;
  DoorClock().Poll(count ? fds : nullptr, count, timeoutMs);
  if (pendingFd >= 0) rt.TheLine->DrainOutput();
}

int32_t SecondsSinceMidnight() { return DoorClock().SecondsSinceMidnight(); }

void KeyCode(const std::string& key) {
  const auto lo = static_cast<uint8_t>(key.size() > 0 ? key[0] : 0);
  const auto hi = static_cast<uint8_t>(key.size() > 1 ? key[1] : 0);
  Session().LastKeyCode = static_cast<int16_t>(lo | (hi << 8));
}

void FlushInput(int /*which*/) {
  auto& rt = Runtime();
  if (rt.TheLine && !rt.CarrierGone) {
    rt.TheLine->Flush();
    rt.TheLine->DeliverCarrier();
  }
  // A key sequence whose first bytes came before the flush keeps them, so
  // that the rest, still on its way, stays part of it.
  rt.CallerKeys.ClearKeys();
  if (rt.TheConsole) rt.TheConsole->FlushKeys();
}

void LocalBackspace(int& row, int& col) {
  auto& screen = Runtime().Local;
  int r = screen.CursorRow(), c = screen.CursorCol();
  if (c > 1) {
    --c;
  } else if (r > 1) {
    --r;
    c = ScreenModel::kCols;
  }
  screen.SetCursor(r, c);
  screen.Teletype(' ');
  row = r;
  col = c;
}

int32_t WatchLimits() {
  auto& s = Session();
  auto& rt = Runtime();
  if (HangupSignalled() && !rt.TheLine) HandleCarrierLoss();
  if (s.LastKeyTime < 1) s.LastKeyTime = SecondsSinceMidnight();
  int32_t idle = SecondsSinceMidnight() - s.LastKeyTime;
  // Past midnight the seconds of the day start again.
  if (idle < 0) idle += 86400;
  if (s.InactivitySeconds < 60) s.InactivitySeconds = 300;
  if (idle > s.InactivitySeconds) {
    DoorNewLine(2);
    DoorPrint("Keyboard timeout after " + std::to_string(s.InactivitySeconds / 60) + "." +
                  std::to_string((s.InactivitySeconds % 60) * 100 / 60) + " minutes . . .",
              12, 0, 0, 1, 0, 0, 1, 1, 0, 0);
    WaitSeconds(3);
    EndSession("Y");
  }
  if (s.TimeLeft < 2) {
    DoorNewLine(1);
    DoorPrint("Sorry, but your time has expired!", 12, 0, 0, 1, 0, 0, 1, 1, 0, 0);
    EndSession("Y");
  }
  return idle;
}

void WatchTime() {
  auto& s = Session();
  auto& rt = Runtime();
  const int32_t idle = WatchLimits();
  rt.Local.SetCursor(s.CurRow, s.CurCol);
  if ((idle >= 50 && idle <= 55) || (idle >= 110 && idle <= 115)) {
    if (s.LocalOnly != 0 && s.ConnectSpeed == "LOCAL") return;
    RefreshPort();
  }
}

void DoorInput(int maxLen, int32_t timeout, int echoFg, int echoBg, int autoEnter,
               const std::string& prompt, int promptFg, int promptBg, int row, int col, int echo) {
  auto& s = Session();
  auto& rt = Runtime();
  rt.Local.SetCursor(rt.Local.CursorRow(), 1);
  s.Answer.clear();
  s.LastKeyTime = SecondsSinceMidnight();
  const int startCol = s.CurCol;
  std::vector<std::string> wrapLines;
  int wrapLen = 0;
  bool statusDone = false;
  const int64_t startMs = DoorClock().Millis();
  DoorPrint(prompt, promptFg, promptBg, 0, 0, row, col, 0, 0, 0, 1);

  for (;;) {
    WatchTime();
    const int32_t now = SecondsSinceMidnight();
    if (now % 30 == 0) {
      if (!statusDone) StatusLine();
      statusDone = true;
    } else {
      statusDone = false;
    }
    if (s.LocalOnly == 0 && rt.TheLine) {
      const bool down = rt.CarrierGone || rt.TheLine->NoCarrier();
      rt.TheLine->DeliverCarrier();
      if (down) HandleCarrierLoss();
    }
    if (timeout > 0 && DoorClock().Millis() - startMs >= int64_t{timeout} * 1000) {
      s.Answer = "-1";
      return;
    }
    const std::string remote = ReadRemoteKey();
    const std::string local = ReadLocalKey();
    if (remote.empty() && local.empty()) {
      WaitForInput(DoorClock().MillisToNextSecond());
      continue;
    }

    // Ctrl-U (also what a telnet client's Erase Line arrives as) takes the
    // whole answer back, wrapped lines and all, as Backspace would key by key.
    const bool eraseLine = remote == kEraseLineKey || local == kEraseLineKey;
    if (remote == "\b" || local == "\b" || eraseLine) {
      do {
        if (!s.Answer.empty()) {
          if (s.LocalScreen == -1) {
            LocalBackspace(s.CurRow, s.CurCol);
          } else if (s.CurCol > 1) {
            --s.CurCol;
          }
          if (s.LocalOnly == 0) SendToCaller("\b \b");
          s.Answer.pop_back();
          rt.Local.SetCursor(s.CurRow, s.CurCol);
          rt.Local.ShowCursor(true);
        }
        if (s.Answer.empty() && !wrapLines.empty()) {
          s.Answer = wrapLines.back();
          s.CurCol = static_cast<int>(s.Answer.size()) + (wrapLines.size() == 1 ? startCol : 1);
          --s.CurRow;
          DoorPrint(std::string(), 15, 0, 0, 0, s.CurRow, s.CurCol, 0, 0, 0, 0);
          wrapLines.pop_back();
          wrapLen = 0;
          for (const auto& line : wrapLines) wrapLen += static_cast<int>(line.size());
        }
      } while (eraseLine && !s.Answer.empty());
    } else if (remote == "\r" || local == "\r") {
      break;
    } else if (IsPrintable(remote) || IsPrintable(local)) {
      s.LastKeyTime = SecondsSinceMidnight();
      s.NoCodesOnce = 1;
      const int length = static_cast<int>(s.Answer.size()) + wrapLen;
      if (maxLen > 0 && length == maxLen && autoEnter == 0) {
        DoorPrint(std::string(), 15, 0, 0, 1, 0, 0, 0, 0, 0, 0);
      } else {
        const std::string key = IsPrintable(local) ? local : remote;
        if (echo == 1) DoorPrint(key, echoFg, echoBg, 0, 0, 0, 0, 0, 0, 0, 0);
        s.NoCodesOnce = 0;
        s.Answer += key;
        if (s.CurCol >= 80 && wrapLines.size() < 20) {
          const size_t blank = s.Answer.rfind(' ');
          if (blank != std::string::npos) {
            const int p = static_cast<int>(blank) + 1;
            const std::string tail = s.Answer.substr(p);
            wrapLines.push_back(s.Answer.substr(0, p));
            wrapLen += p;
            s.CurCol = p + s.CurCol - static_cast<int>(s.Answer.size());
            s.NoCodesOnce = 1;
            DoorPrint(std::string(s.Answer.size() - p, ' '), echoFg, echoBg, 0, 0, s.CurRow,
                      s.CurCol, 1, 0, 0, 0);
            s.NoCodesOnce = 1;
            DoorPrint(tail, echoFg, echoBg, 0, 0, s.CurRow, s.CurCol, 0, 0, 0, 0);
            s.Answer = tail;
          }
        }
        if (maxLen > 0 && static_cast<int>(s.Answer.size()) + wrapLen >= maxLen && autoEnter == 1) {
          break;
        }
      }
    }

    if (!local.empty()) {
      s.LastKeyTime = SecondsSinceMidnight();
      KeyCode(local);
      // The key pressed decides, not LastKeyCode afterwards: a shell or
      // prompt run by this key may have read keys of its own.
      const int pressed = s.LastKeyCode;
      SysopKeys();
      if (s.ChatActive == 1 && pressed == 27) {
        s.Answer = "\x1b";
        return;
      }
    }
  }

  if (s.NoNewLineOnce == 1) {
    s.NoNewLineOnce = 0;
  } else {
    DoorNewLine(1);
  }
  if (!wrapLines.empty()) {
    std::string whole;
    for (const auto& line : wrapLines) whole += line;
    s.Answer = whole + s.Answer;
  }
}

}  // namespace glintra
