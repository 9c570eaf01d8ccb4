// The one place the door waits for anybody: a line or a hot key from the
// caller and the sysop at once, with the time, inactivity and carrier
// watches, the 30-second status refresh and the sysop's keys. Between keys
// it sleeps in one wait until the earliest moment one of the watches has
// something to do (MillisToNextWatch), so the watches act at the same
// moments as in a busy loop while a waiting door uses no CPU and wakes
// rarely. The caller's bytes are read as they come, many at a time; keys
// no prompt acts on are passed over without a pass of the loop, and the
// passes of the keys one read brought run the watches once a second
// (SecondOfWatch) and leave the line alone until those keys are answered,
// so a flood costs little more than the answers it gets, which go out when
// the door next sleeps (or 16 KB of them have gathered).
#include <algorithm>
#include <vector>

#include "Door.h"
#include "DoorOutputInternal.h"
#include "Wait.h"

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
constexpr size_t kCallerBytesPerPass = 16 * 1024;
// The key that erases the whole answer at a line prompt.
constexpr std::string_view kEraseLineKey = "\x15";

// The seconds of the idle refresh windows of the port (both ends included).
constexpr int32_t kRefreshWindows[][2] = {{50, 55}, {110, 115}};

// Backspace, Ctrl-U, Enter and the printable characters: the keys a prompt
// acts on. Today's terminals send DEL for the backspace key (the decoder
// makes it CHR$(8)).
bool PromptKey(const std::string& key) {
  return key == "\b" || key == kEraseLineKey || key == "\r" || IsPrintable(key);
}

// The caller's next key a prompt acts on, "" when none waits; now is the
// door's clock. Every key read sets LastKeyCode; the others (control
// characters, bytes above 127, cursor and function keys) end here. unread:
// the pass's share of bytes was taken with more still waiting on the line.
std::string ReadRemoteKey(int64_t now, bool& unread) {
  auto& s = Session();
  auto& rt = Runtime();
  unread = false;
  if (s.LocalOnly != 0 || !rt.TheLine || rt.CarrierGone) return {};
  KeyDecoder& keys = rt.CallerKeys;
  std::string bytes;
  for (size_t taken = 0;;) {
    for (std::string key = keys.Next(now); !key.empty(); key = keys.Next(now)) {
      KeyCode(key);
      if (PromptKey(key)) return key;
    }
    if (taken >= kCallerBytesPerPass) {
      unread = true;
      return {};
    }
    bytes.clear();
    const bool got = rt.TheLine->ReadWaiting(bytes);
    rt.TheLine->DeliverCarrier();
    if (!got) return {};
    taken += bytes.size();
    if (s.UseFossil == 1) bytes.erase(std::remove(bytes.begin(), bytes.end(), '*'), bytes.end());
    keys.Feed(bytes, now);
  }
}

// Milliseconds from now until the wall clock has moved on by that many
// whole seconds (0 when none are left).
int64_t MillisToWholeSeconds(int64_t seconds) {
  if (seconds <= 0) return 0;
  return seconds * 1000 - DoorClock().MillisOfSecond();
}

// How long the input loop may sleep when no key comes: until the
// inactivity limit, the next idle refresh of the port, the time limit (one
// minute left counts as none), the status line's next 30-second slot while
// a local screen shows it, or the end of the call's own timeout. The time
// values are those of the pass that just ran.
int64_t MillisToNextWatch(int32_t timeout, int64_t startMs) {
  const auto& s = Session();
  const auto& rt = Runtime();
  Clock& clock = DoorClock();
  const int32_t now = clock.SecondsSinceMidnight();
  int32_t idle = now - s.LastKeyTime;
  if (idle < 0) idle += 86400;
  int64_t seconds = int64_t{s.InactivitySeconds} + 1 - idle;
  if (s.LocalOnly == 0 || s.ConnectSpeed != "LOCAL") {
    for (const auto& window : kRefreshWindows) {
      if (idle < window[0]) {
        seconds = std::min<int64_t>(seconds, window[0] - idle);
        break;
      }
      if (idle <= window[1]) seconds = 0;
    }
  }
  const int64_t minutesLeft = int64_t{s.TimeLeftAtStart} - s.TimeAdjust - 1 - s.MinutesInDoor;
  seconds = std::min<int64_t>(seconds, minutesLeft * 60 - now % 60);
  if (rt.TheConsole && s.LocalScreen == -1) seconds = std::min<int64_t>(seconds, 30 - now % 30);
  int64_t ms = MillisToWholeSeconds(seconds);
  if (timeout > 0) ms = std::min(ms, startMs + int64_t{timeout} * 1000 - clock.Millis());
  return std::max<int64_t>(ms, 0);
}

std::string ReadLocalKey() {
  auto& rt = Runtime();
  if (!rt.TheConsole) return {};
  std::string key = rt.TheConsole->ReadKey();
  if (key == "\x7f") key = "\b";
  return key;
}

// The watches of a pass (the time values, the time and inactivity limits,
// the idle refresh of the port, the status line's slot) act on whole
// seconds of the wall clock. A pass in the same second as the last one that
// ran them, with no wait since (a hang-up signal ends one) and no sysop key
// (one may change the time left or the line), would find everything as it
// was: the keys of a burst the line gave at once pay for them once a
// second, not once a key. Watches that take the rest of their second (the
// port's refresh pauses) are due again at once.
class SecondOfWatch {
 public:
  // nowMs: the clock's Millis.
  bool Due(int64_t nowMs) const { return nowMs >= endMs_; }
  // The watches run now, at nowMs. Should the second turn between the two
  // readings, the watches only run again early.
  void Begin(Clock& clock, int64_t nowMs) {
    endMs_ = nowMs + clock.MillisToNextSecond();
    second_ = clock.SecondsSinceMidnight();
  }
  void Expire() { endMs_ = INT64_MIN; }
  // SecondsSinceMidnight at nowMs, read again only once the second is over.
  int32_t Second(Clock& clock, int64_t nowMs) const {
    return Due(nowMs) ? clock.SecondsSinceMidnight() : second_;
  }

 private:
  int64_t endMs_ = INT64_MIN;
  int32_t second_ = 0;
};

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
  WaitSet wait(DoorClock());
  FlushCallerLine(wait);
  RenderConsole();
  wait.Within(timeoutMs);
  if (s.LocalOnly == 0 && rt.TheLine && !rt.CarrierGone) {
    wait.ForInput(rt.TheLine->PollFd());
    // A carrier-detect line is looked at on a timer of its own.
    const int carrierMs = rt.TheLine->CarrierCheckMs();
    if (carrierMs >= 0) wait.Within(carrierMs);
  }
  if (withConsole && rt.TheConsole) {
    wait.ForInput(rt.TheConsole->PollFd());
    // A lone ESC from the console becomes the Escape key once nothing
    // follows it for a moment; the wait must not sleep past that moment.
    const int keyTimeout = rt.TheConsole->KeyTimeoutMs();
    if (keyTimeout >= 0) wait.Within(keyTimeout);
  }
  // Nor past the moment a held sequence of the caller's is dropped.
  const int callerTimeout = rt.CallerKeys.PendingTimeout(DoorClock().Millis());
  if (callerTimeout >= 0) wait.Within(callerTimeout);
  wait.Block();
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
  for (const auto& window : kRefreshWindows) {
    if (idle >= window[0] && idle <= window[1]) {
      if (s.LocalOnly != 0 && s.ConnectSpeed == "LOCAL") return;
      RefreshPort();
      return;
    }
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
  const int64_t startMs = DoorClock().Millis();
  DoorPrint(prompt, promptFg, promptBg, 0, 0, row, col, 0, 0, 0, 1);
  // What the caller is sent up to here is the screen this prompt asks
  // about (on a paced line a key skips the rest of it); it goes now, even
  // when a key that was typed ahead ends the call before it ever waits.
  if (s.LocalOnly == 0 && rt.TheLine && !rt.CarrierGone) {
    rt.TheLine->EndOfScreen();
    rt.TheLine->DrainOutput();
  }
  // The status line is redrawn once in each 30-second slot of the clock, at
  // the first pass in it; a call that begins inside a slot waits for the
  // next one, unless it begins at the slot's very first second.
  const int32_t firstSecond = SecondsSinceMidnight();
  int32_t statusSlot = firstSecond % 30 == 0 ? -1 : firstSecond / 30;

  Clock& clock = DoorClock();
  SecondOfWatch watched;
  for (;;) {
    int64_t now = clock.Millis();
    if (watched.Due(now)) {
      watched.Begin(clock, now);
      // The time left is kept up to date for the time limit, which the wait
      // below does not sleep past.
      UpdateTimeValues();
      WatchTime();
      const int32_t slot = SecondsSinceMidnight() / 30;
      if (slot != statusSlot) {
        StatusLine();
        statusSlot = slot;
      }
      now = clock.Millis();
    } else {
      rt.Local.SetCursor(s.CurRow, s.CurCol);
    }
    // The line is asked for its carrier before it is read again: the keys
    // it gave already came before any hang-up and are answered first.
    if (s.LocalOnly == 0 && rt.TheLine) {
      const bool down = rt.CarrierGone || (!rt.CallerKeys.KeyWaiting() && rt.TheLine->NoCarrier());
      rt.TheLine->DeliverCarrier();
      if (down) HandleCarrierLoss();
    }
    if (timeout > 0 && now - startMs >= int64_t{timeout} * 1000) {
      s.Answer = "-1";
      return;
    }
    bool unread = false;
    const std::string remote = ReadRemoteKey(now, unread);
    const std::string local = ReadLocalKey();
    if (remote.empty() && local.empty()) {
      // The door sleeps, and sends what it holds, only once it has taken
      // every key there is.
      if (unread) continue;
      const int64_t sleep = std::min<int64_t>(MillisToNextWatch(timeout, startMs), INT32_MAX);
      WaitForInput(static_cast<int>(sleep));
      watched.Expire();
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
      s.LastKeyTime = watched.Second(clock, clock.Millis());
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
      watched.Expire();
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
