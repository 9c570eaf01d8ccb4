// The door framework: one session, its screen output to the caller and the
// local screen, the one input routine with its watches, the ready-made
// prompts, terminal detection, the orderly end and the error report.
//
// There is exactly one session per run, so the framework keeps its state at
// module level (Session(), Runtime()) and the operations are free functions,
// as the application calls them. A way out of the program (EndSession,
// ErrorReport and the silent ends of start-up) throws ProgramExit, which
// RunDoor catches to return the exit code from main.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Clock.h"
#include "Console.h"
#include "DoorOptions.h"
#include "DoorSession.h"
#include "KeyDecoder.h"
#include "Line.h"
#include "ScreenModel.h"

namespace glintra {

// Thrown to end the program; RunDoor returns Code.
struct ProgramExit {
  int Code = 0;
};

// The decoder for the caller's keys, set up for the caller's side.
KeyDecoder MakeCallerKeyDecoder();

// What the framework owns besides the session record.
struct DoorRuntime {
  ScreenModel Local;                    // the sysop's local screen
  std::unique_ptr<Clock> TheClock;      // never null after RunDoor began
  std::unique_ptr<Line> TheLine;        // null until the port is opened
  std::unique_ptr<Console> TheConsole;  // null: no sysop console
  std::string RawCommandLine;           // the historic words, as received
  bool LocalCommand = false;            // "LOCAL" (or --local) on the command line
  StartOptions Options;                 // the options in front of the words
  // Where the caller may be, so that nothing meant for the sysop goes there:
  // the standard streams (until start-up knows better) and a socket.
  bool CallerOnStandardStreams = true;
  int CallerFd = -1;
  bool PortOpen = false;
  bool LineByPortNumber = false;  // a serial device opened by its COM number
  bool CarrierGone = false;       // nothing more is sent once the caller is gone
  // Text is written through the local screen's interpreter (LocalWrite).
  // Start-up turns it off when no console shows the local screen: nothing
  // else reads what the text drew (the sysop's chat and shell come from the
  // console's keys).
  bool FeedLocalScreen = true;
  int PendingError = 0;           // a run-time error to log at shutdown
  int PendingErrorLine = 0;
  bool FailureSaid = false;        // the sysop was told what ended the door
  std::string StderrAfterConsole;  // for stderr once the console is given back
  std::string StartDirectory;      // where the door was started, once --gallery moved it
  // The caller's key sequences, read from TheLine.
  KeyDecoder CallerKeys = MakeCallerKeyDecoder();
};

DoorSession& Session();
DoorRuntime& Runtime();
Clock& DoorClock();
// A fresh session and runtime (tests run several sessions in one process).
void ResetDoorState();

// Runs app as the door's main program: reads the options (--help and
// --version print and return 0, a bad command line returns 2 after its log
// line), sets up the clock (GLINTRA_CLOCK),
// the hang-up signals and the local screen, runs app, and turns the ways
// out (ProgramExit) into an exit code. A run-time error app lets escape goes
// to ErrorReport with line code 0.
int RunDoor(int argc, char** argv, const std::function<void()>& app);

// Start-up, pauses and the DOS version.
void StartSession();
void WaitSeconds(int seconds);
void DosVersion(int& major, int& minor);

// Screen output to the caller and the local screen.
void ColorCodes(int fg, int bg, std::string& fgSeq, std::string& bgSeq);
void DoorPrint(std::string& text, int fg, int bg, int blink, int beep, int row, int col,
               int newLine, int center, int caseMode, int codes);
void DoorPrint(const std::string& text, int fg, int bg, int blink, int beep, int row, int col,
               int newLine, int center, int caseMode, int codes);
void DoorCls(int& bg);  // folds bg into 0-7 in place
void DoorCls(int&& bg = 0);
void DoorNewLine(int count);
void ClrEol(int row, int col, int bg);
std::array<uint16_t, 2000> ScrSave();
void StripColorCodes(std::string& text, size_t start);

// The sysop status line and help line (rows 24-25 of the local screen).
void StatusLine();
void HelpLine();

// Input with the time, inactivity and carrier watches.
void DoorInput(int maxLen, int32_t timeout, int echoFg, int echoBg, int autoEnter,
               const std::string& prompt, int promptFg, int promptBg, int row, int col, int echo);
void WatchTime();
void KeyCode(const std::string& key);
int32_t SecondsSinceMidnight();
void FlushInput(int which);
void LocalBackspace(int& row, int& col);

// Prompts and file display.
void PressEnter();
void PressEnterOrExit();
void ShowTextFile(std::string& file);
void ShowTextFile(const std::string& file);

void DetectTerminal();

// The ways out; none returns.
[[noreturn]] void EndSession(const std::string& mode);
[[noreturn]] void HandleCarrierLoss();
[[noreturn]] void ErrorReport(int errCode, int lineCode);
// The message ErrorReport shows for a run-time error number.
std::string ErrorMessage(int errCode);
// An end of start-up because of a bad command line, configuration or drop
// file: one line in PORTIVA.ERR in the error report's form (syslog, and
// stderr when it is not the caller's line, if the log cannot be written),
// then the program ends with exitCode. Shows nothing itself.
[[noreturn]] void StartFailure(int errCode, int lineCode, int exitCode);
// The exit codes of those ends.
inline constexpr int kExitRunTimeError = 1;
inline constexpr int kExitCommandLine = 2;
inline constexpr int kExitConfiguration = 3;
inline constexpr int kExitDropFile = 4;

// The sysop's keys (served by DoorInput for every local key, with
// LastKeyCode already set), chat, shell and the caller's screen rebuilt.
void SysopKeys();
void SysopChat();
void DosShell();
void LocalDisplayToggle();
void ResendScreen(const std::array<uint16_t, 2000>& saved);
// What the caller was looking at when the sysop took over (the screen, the
// cursor, the half-typed answer and the prompt's way of ending), to be given
// back afterwards.
struct CallerView {
  std::array<uint16_t, 2000> Screen;
  int Row = 1, Col = 1;
  std::string Answer;
  int NoNewLineOnce = 0;
};
CallerView SaveCallerView();
void RestoreCallerView(const CallerView& view);
void SplitAttr(int& fg, int& bg, int attr);

// Local-screen helpers the framework modules share.
void LocalPrintAt(int row, int col, const std::string& text, uint8_t attr);
void RenderConsole();  // draws what changed on the sysop's console
void Bell();           // the bell on the local console

}  // namespace glintra
