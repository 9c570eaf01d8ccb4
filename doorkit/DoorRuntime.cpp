// The framework's module-level state, the program wrapper, pauses and the
// small local-screen helpers every framework module uses.
#include <sys/utsname.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "Door.h"
#include "DoorOutputInternal.h"
#include "DosFile.h"
#include "RunTimeError.h"
#include "Wait.h"

namespace glintra {

namespace {

DoorSession& SessionStorage() {
  static DoorSession session;
  return session;
}

std::unique_ptr<DoorRuntime>& RuntimeStorage() {
  static std::unique_ptr<DoorRuntime> runtime = std::make_unique<DoorRuntime>();
  return runtime;
}

// 18 ticks of the 18.2 Hz timer make one of the door's "seconds".
constexpr int kTicksPerSecond = 18;

}  // namespace

DoorSession& Session() { return SessionStorage(); }
DoorRuntime& Runtime() { return *RuntimeStorage(); }

Clock& DoorClock() {
  auto& rt = Runtime();
  if (!rt.TheClock) rt.TheClock = MakeClockFromEnvironment();
  return *rt.TheClock;
}

void ResetDoorState() {
  SessionStorage() = DoorSession{};
  RuntimeStorage() = std::make_unique<DoorRuntime>();
}

int RunDoor(int argc, char** argv, const std::function<void()>& app) {
  // --help and --version come before anything that touches a terminal or
  // a file.
  ParsedOptions parsed = ParseDoorOptions(argc, argv);
  if (parsed.Outcome == OptionsOutcome::Help || parsed.Outcome == OptionsOutcome::Version) {
    const std::string text =
        parsed.Outcome == OptionsOutcome::Help ? DoorHelpText() : DoorVersionText();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return 0;
  }
  auto& rt = Runtime();
  if (!rt.TheClock) rt.TheClock = MakeClockFromEnvironment();
  rt.Options = parsed.Options;
  rt.RawCommandLine = parsed.Words;
  rt.Local.OnBell = [] { Bell(); };

  int code = 0;
  try {
    try {
      if (parsed.Outcome == OptionsOutcome::Usage) {
        SayCommandLineFailure(parsed.Error, 2, true);
        StartFailure(2, 1, kExitCommandLine);  // Syntax Error in line 1
      }
      EnterGallery();
      InstallHangupSignals();
      IgnoreFileSizeSignal();
      app();
    } catch (const RunTimeError& e) {
      ErrorReport(e.Number(), e.LineCode());
    } catch (const std::bad_alloc&) {
      ErrorReport(7, 0);  // Out of Memory
    } catch (const std::exception&) {
      // A fault of the door itself: reported and logged like any other
      // failure rather than an abort.
      ErrorReport(5, 0);  // Illegal Function Call
    }
  } catch (const ProgramExit& e) {
    code = e.Code;
  }
  RenderConsole();
  Runtime().TheConsole.reset();
  if (!Runtime().StderrAfterConsole.empty()) {
    std::fwrite(Runtime().StderrAfterConsole.data(), 1, Runtime().StderrAfterConsole.size(),
                stderr);
    std::fflush(stderr);
  }
  if (Runtime().TheLine && Runtime().PortOpen) {
    Runtime().TheLine->Close();
    Runtime().PortOpen = false;
  }
  return code;
}

void WaitSeconds(int seconds) {
  if (seconds <= 0) return;
  Clock& clock = DoorClock();
  const uint32_t target = clock.Ticks() + static_cast<uint32_t>(seconds * kTicksPerSecond);
  for (bool first = true;; first = false) {
    // What the caller has not been sent yet goes on during the pause.
    WaitSet wait(clock);
    FlushCallerLine(wait);
    if (first) RenderConsole();
    const uint32_t now = clock.Ticks();
    if (static_cast<int32_t>(target - now) <= 0) return;
    // The next tick falls at most 55 ms after the current one.
    wait.Within(static_cast<int64_t>(target - now) * 10000 / 182 + 1);
    wait.Block();
  }
}

void DosVersion(int& major, int& minor) {
  // The kernel's release stands in for the DOS version; it is always 3 or
  // later, which is all the start-up check asks.
  major = 3;
  minor = 30;
  utsname name{};
  if (uname(&name) == 0) {
    int a = 0, b = 0;
    if (std::sscanf(name.release, "%d.%d", &a, &b) == 2 && a >= 3) {
      major = a;
      minor = b;
    }
  }
  if (major == 0) major = 1;
}

void LocalPrintAt(int row, int col, const std::string& text, uint8_t attr) {
  auto& screen = Runtime().Local;
  for (size_t i = 0; i < text.size(); ++i) {
    const int c = col + static_cast<int>(i);
    if (c < 1 || c > ScreenModel::kCols) continue;
    screen.PutCell(row, c, static_cast<uint8_t>(text[i]), attr);
  }
}

void RenderConsole() {
  auto& rt = Runtime();
  if (rt.TheConsole) rt.TheConsole->Render(rt.Local);
}

void Bell() {
  auto& rt = Runtime();
  if (rt.TheConsole) rt.TheConsole->Beep();
}

}  // namespace glintra
