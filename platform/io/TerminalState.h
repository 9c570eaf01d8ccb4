// Terminal settings put back on every way out: by the line's Close, at
// exit(), and on a fatal signal (from a handler that only makes
// async-signal-safe calls before it lets the signal take its course).
#pragma once

#include <termios.h>

namespace glintra {

// Remembers the settings of fd as found (and its modem lines when
// hasModem). Returns a handle for ForgetTerminal, -1 when no room is left.
int RememberTerminal(int fd, const termios& found, bool hasModem, int modemLines);

// Drops a remembered terminal; its owner has put it back itself.
void ForgetTerminal(int handle);

// tcsetattr that also works from a background process group: SIGTTOU is
// held off meanwhile, so the door is never stopped for changing its line.
bool SetTerminalSettings(int fd, const termios& settings);

// Puts fd back as remembered (the modem lines too).
void RestoreTerminal(int fd, const termios& found, bool hasModem, int modemLines);

}  // namespace glintra
