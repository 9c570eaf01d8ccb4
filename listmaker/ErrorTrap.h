// The list maker's run-time error trap: every failing step is shown in the
// error box and run again; the third error of a run ends the program.
#pragma once

#include <functional>

namespace glintra {

// Thrown to end the program at once (the third error); carries the exit code.
struct MakerEnd {
  int ExitCode;
};

extern int ErrorCount;

// Counts the error; shows ErrorBox for the first two, throws MakerEnd after.
void MakerErrorTrap(int errorNumber);

// Runs step until it succeeds, each run-time error going through the trap.
void RunTrapped(const std::function<void()>& step);

}  // namespace glintra
