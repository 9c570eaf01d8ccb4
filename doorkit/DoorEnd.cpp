// The one orderly way out of a visit: goodbye, the drop file written back
// for the BBS, a pending error logged, the line released, exit code 0.
#include <algorithm>

#include "Door.h"
#include "DoorOutputInternal.h"
#include "DropFileRules.h"
#include "DropFiles.h"
#include "Font8x8.h"
#include "Rounding.h"
#include "RunTimeError.h"

namespace glintra {

namespace {

using dropfiles::TrimSpaces;
using dropfiles::UpperCase;


// (80 - length) / 2 rounded to the nearest integer, halves to even.
int CentringPad(const std::string& text) {
  // The cap at 78 keeps the pad at 1 or more. A text of 27 characters gives 53 / 2 = 26.5, which
  // rounds to 26.
  const size_t length = std::min<size_t>(text.size(), 78);
  return static_cast<int>(RoundHalfEven((80.0 - static_cast<double>(length)) / 2.0));
}

// With ANSI on, DoorPrint does the centring; otherwise the pad is made of blanks here, measured on
// the text without its ^ and | marks, which would otherwise count towards the width.
void SayGoodbye() {
  auto& s = Session();
  const std::string title = s.ProgramTitle;
  const std::string bbs = TrimSpaces(s.BbsName);
  const bool ansi = s.AnsiMode == -1;
  const std::string thanks = "Thank you for using ^" + title + "^";
  const std::string wait = "Please wait while |" + bbs + "| reloads.";
  DoorNewLine(1);
  if (ansi) {
    DoorPrint(thanks, 14, 0, 0, 0, 0, 0, 1, 1, 0, 1);
  } else {
    const int pad = CentringPad("Thank you for using " + title);
    DoorPrint(std::string(pad, ' ') + thanks, 14, 0, 0, 0, 0, 0, 1, 0, 0, 1);
  }
  DoorNewLine(1);
  if (ansi) {
    DoorPrint(wait, 11, 0, 0, 0, 0, 0, 0, 1, 0, 1);
  } else {
    const int pad = CentringPad("Please wait while " + bbs + " RELOADS.");
    DoorPrint(std::string(pad, ' ') + wait, 11, 0, 0, 0, 0, 0, 0, 0, 0, 1);
  }
  DoorPrint(" ", 15, 0, 0, 0, 0, 0, 1, 0, 0, 0);
}

void ShowWriteError() {
  auto& rt = Runtime();
  Bell();
  rt.Local.Clear(0x07);
  BigBanner(rt.Local, "ERROR!", "#", 8, 20, 0xCF);
  LocalPrintAt(20, 20, "Error writing System File!!", 0x07);
  rt.Local.SetCursor(21, 1);
  WaitSeconds(4);
}

// An unknown kind of drop file only shows a notice and the visit goes on ending; a run-time error
// goes to ErrorReport, which does not return, so nothing after this call in EndSession runs.
void WriteBack() {
  auto& s = Session();
  UpdateTimeValues();
  try {
    WriteDropFile(s, DoorClock().Now());
  } catch (const UnknownDropFileKind&) {
    ShowWriteError();
  } catch (const RunTimeError& e) {
    SayFailure(
        "cannot write the drop file " + s.DropFilePath + " back: " + ReasonAbout(e, s.DropFilePath),
        e.Number());
    ErrorReport(e.Number(), e.LineCode());
  }
}

}  // namespace

// The goodbye must come before the line is closed. The closing throw unwinds the caller, so
// nothing after a call to this runs.
void EndSession(const std::string& mode) {
  auto& s = Session();
  auto& rt = Runtime();
  // A caller who stopped reading must not hold up the way out.
  if (rt.TheLine) rt.TheLine->SendWithoutWaiting();
  if (rt.LocalCommand) {
    LocalWrite("\r\nReturning you to DOS\r\n");
  } else {
    // The time and inactivity limits pass "Y"; a lost carrier passes "N", which skips the goodbye
    // but still writes the drop file back.
    if (mode == "Y" || mode == "y") SayGoodbye();
    WriteBack();
  }
  if (rt.PendingError != 0) {
    AppendErrorLog("Portiva: ERROR # " + ErrorLogNumber(rt.PendingError) + " AT LINE " +
                   ErrorLogNumber(rt.PendingErrorLine) + " ON " + DoorClock().DateText() +
                   " AT " + DoorClock().TimeText());
  }
  if (s.LocalOnly == 0 && rt.PortOpen && rt.TheLine) {
    rt.TheLine->Close();
    rt.PortOpen = false;
  }
  throw ProgramExit{0};
}

void HandleCarrierLoss() {
  auto& s = Session();
  auto& rt = Runtime();
  // Set before anything else, since the input routines check it to leave the line alone.
  rt.CarrierGone = true;
  // Turned off so that the carrier handler, which calls this function, is not set off again while
  // the session ends.
  if (rt.TheLine) rt.TheLine->EnableCarrierEvent(false);
  if (s.LocalScreen == -1) {
    DoorCls(0);
    LocalPrintAt(10, 20, "Carrier lost ...", 0x0C);
    LocalPrintAt(10, 36, " Loading " + s.BbsName, 0x0B);
    rt.Local.SetCursor(11, 1);
  }
  EndSession("N");
}

}  // namespace glintra
