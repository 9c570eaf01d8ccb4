// The sysop's physical screen and keyboard: a real terminal driven with
// ncursesw. The renderer draws the local screen model (only the cells that
// changed); the keyboard gives DOS key strings: one character for an
// ordinary key, CHR$(0) + scan code for an extended key.
#pragma once

#include <memory>
#include <string>

namespace glintra {

class ScreenModel;

class Console {
 public:
  virtual ~Console() = default;
  // Draws what changed in the model since the last call (and the cursor).
  virtual void Render(ScreenModel& screen) = 0;
  // Draws the whole model again (after a resize or a shell).
  virtual void Repaint(ScreenModel& screen) = 0;
  // The next key without waiting, "" when none.
  virtual std::string ReadKey() = 0;
  // Discards the keyboard's type-ahead.
  virtual void FlushKeys() = 0;
  // Descriptor to wait on for keys.
  virtual int PollFd() const = 0;
  // Milliseconds until a key that has begun is complete without more
  // bytes (a lone ESC becomes Escape), -1 when none is pending: a wait
  // for keys must not block longer than this.
  virtual int KeyTimeoutMs() const { return -1; }
  virtual void Beep() = 0;
  // Hands the terminal back (for the sysop's shell) and takes it again.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
  // The terminal the console runs on, for a shell to use ("" when none).
  virtual std::string TtyPath() const = 0;
};

// A console on the terminal at ttyPath ("" = the controlling terminal,
// /dev/tty). Returns nullptr when it cannot be opened.
std::unique_ptr<Console> OpenConsole(const std::string& ttyPath);

}  // namespace glintra
