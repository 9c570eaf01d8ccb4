// Start-up of a visit: the command line, the configuration file, the drop
// file the BBS wrote, the status line, and the line to the caller.
#include <poll.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "Door.h"
#include "DropFileRules.h"
#include "DoorOutputInternal.h"
#include "DosFile.h"
#include "DropFiles.h"
#include "Font8x8.h"
#include "RunTimeError.h"

namespace glintra {

namespace {

using dropfiles::TrimSpaces;
using dropfiles::UpperCase;

int LeadingNumber(std::string_view text) {
  return static_cast<int>(dropfiles::Saturate16(dropfiles::LeadingNumber(text)));
}




std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Replaces the first occurrence of a %NAME% token, in any letter case, by
// the environment variable NAME (nothing when it is unset).
void ExpandToken(std::string& path, const std::string& name) {
  const std::string token = "%" + name + "%";
  const size_t at = UpperCase(path).find(token);
  if (at != std::string::npos) path.replace(at, token.size(), Env(name.c_str()));
}

// The sysop's console: the controlling terminal for a local session or a
// serial line; for the standard streams only the terminal GLINTRA_CONSOLE
// names, since the controlling terminal there is the caller's.
void OpenSysopConsole(bool standardStreams) {
  auto& rt = Runtime();
  const std::string named = Env("GLINTRA_CONSOLE");
  if (!named.empty()) {
    rt.TheConsole = OpenConsole(named);
  } else if (!standardStreams) {
    rt.TheConsole = OpenConsole("");
  }
  RenderConsole();
}

[[noreturn]] void EndQuietly() { throw ProgramExit{0}; }

void LocalLine(const std::string& text) { LocalWrite(text + "\r\n"); }

void SetUpLocalSession() {
  auto& s = Session();
  Clock& clock = DoorClock();
  const std::string time = clock.TimeText();
  const std::string date = clock.DateText();  // MM-DD-YYYY
  s.UserName = "SysOp";
  s.FirstName = "SysOp";
  s.TimeLeftAtStart = 999;
  s.TimesOn = 1;
  s.BbsName = "Local";
  s.ComPort = 1;
  s.LocalOnly = 1;
  s.Node = 1;
  s.LocalScreen = -1;
  s.LogonTime = time.substr(0, 5);
  s.LogonMinute = LeadingNumber(time.substr(0, 2)) * 60 + LeadingNumber(time.substr(3, 2));
  s.LastCallDate = date.substr(0, 2) + date.substr(3, 2) + date.substr(8, 2);
  s.ConnectSpeed = "LOCAL";
  s.LockedSpeed = "LOCAL";
  s.AnsiMode = -1;
  s.ColorMode = -1;
}

[[noreturn]] void NoConfigurationFile() {
  auto& rt = Runtime();
  rt.Local.Clear(0x07);
  Bell();
  BigBanner(rt.Local, "ERROR!", "#", 8, 20, 0xCF);
  LocalPrintAt(20, 20, "No Configuration file has been specified!", 0x07);
  rt.Local.SetCursor(21, 1);
  WaitSeconds(3);
  EndQuietly();
}

[[noreturn]] void UnknownDropFile() {
  Bell();
  LocalLine("");
  LocalLine("Configuration error!  You must specify the path to one of the following:");
  LocalLine("USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,");
  LocalLine("DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS, or TRIBBS.SYS.");
  WaitSeconds(3);
  EndQuietly();
}

[[noreturn]] void DropFileNotFound(int lineCode) {
  auto& rt = Runtime();
  rt.Local.Clear(0x07);
  Bell();
  LocalPrintAt(19, 20, "Error reading System File!!", 0x0C);
  rt.Local.SetCursor(19, 47);
  WaitSecondsOrKey(3);
  ErrorReport(53, lineCode);
}

[[noreturn]] void PcboardSysUnreadable() {
  Bell();
  LocalWrite("Error reading PCBOARD.SYS");
  WaitSecondsOrKey(4);
  EndQuietly();
}

void ReadConfigurationFile() {
  auto& s = Session();
  TextReader config(s.CommandLine);
  std::string path = TrimSpaces(config.ReadLine());
  for (const char* name : {"PCBDRIVE", "PCBDIR", "PCBNODE", "WCNODEID"}) ExpandToken(path, name);
  s.DropFilePath = path;
  s.BbsName = TrimSpaces(config.ReadLine());
  s.SysopFirstName = TrimSpaces(config.ReadLine());
  s.SysopLastName = TrimSpaces(config.ReadLine());
  s.SysopName = s.SysopFirstName + " " + s.SysopLastName;
  s.ConfigFile = s.CommandLine;

  if (DropFileKindForPath(UpperCase(s.DropFilePath)) == 9) {
    if (!config.AtEnd()) {
      s.ComPortText = config.ReadLine();
      s.ComPort = LeadingNumber(s.ComPortText);
    }
    if (!config.AtEnd()) s.Node = LeadingNumber(config.ReadLine());
    s.ComPort = std::max(s.ComPort, 1);
    s.Node = std::max(s.Node, 1);
  }
}

void ReadTheDropFile() {
  auto& s = Session();
  if (DropFileKindForPath(UpperCase(s.DropFilePath)) == 0) UnknownDropFile();
  try {
    ReadDropFile(s, DoorClock().Now());
  } catch (const DropFileMissing& missing) {
    DropFileNotFound(missing.LineCode);
  } catch (const SilentEnd&) {
    EndQuietly();
  } catch (const PcboardSysTooShort&) {
    PcboardSysUnreadable();
  }
}

void OpenTheLine() {
  auto& s = Session();
  auto& rt = Runtime();
  if (s.UseFossil == 1) {
    rt.TheLine = OpenStdioLine(s.FossilStatus);
    rt.PortOpen = true;
    if (s.FossilStatus != 6484) {
      DoorCls(0);
      DoorPrint("Fossil driver not initialized!", 12, 0, 1, 0, 10, 0, 1, 1, 0, 0);
      WaitSeconds(5);
    }
  } else {
    rt.TheLine = s.ComPort == 0 ? MakeInactiveLine() : OpenSerialLine(s.ComPort, s.Irq);
    rt.PortOpen = true;
  }
  rt.TheLine->SetCarrierHandler([] { HandleCarrierLoss(); });
  rt.TheLine->EnableCarrierEvent(true);
  WatchLine(*rt.TheLine);
}

}  // namespace

void WaitSecondsOrKey(int seconds) {
  auto& rt = Runtime();
  Clock& clock = DoorClock();
  const int64_t until = clock.Millis() + int64_t{seconds} * 18 * 10000 / 182;
  for (;;) {
    if (rt.TheConsole && !rt.TheConsole->ReadKey().empty()) return;
    const int64_t now = clock.Millis();
    if (now >= until) return;
    RenderConsole();
    // Asleep until a key, the end, or the moment a lone Escape counts.
    int wait = static_cast<int>(until - now);
    const int keyTimeout = rt.TheConsole ? rt.TheConsole->KeyTimeoutMs() : -1;
    if (keyTimeout >= 0) wait = std::min(wait, keyTimeout);
    pollfd fd{rt.TheConsole ? rt.TheConsole->PollFd() : -1, POLLIN, 0};
    clock.Poll(fd.fd >= 0 ? &fd : nullptr, fd.fd >= 0 ? 1 : 0, wait);
  }
}

void StartSession() {
  auto& s = Session();
  auto& rt = Runtime();
  Clock& clock = DoorClock();

  int major = 0, minor = 0;
  DosVersion(major, minor);
  s.TimeAdjust = 0;
  s.CrLf = "\r\n";
  s.Esc = "\x1b";
  s.Space = " ";
  const std::string time = clock.TimeText();
  s.DoorStartMinute = LeadingNumber(time.substr(0, 2)) * 60 + LeadingNumber(time.substr(3, 2));
  s.LastKeyTime = SecondsSinceMidnight();
  s.CurRow = 1;
  s.CurCol = 1;

  // The words are tested in upper case; the configuration path keeps the
  // letter case it was given in, since Linux names are not case-blind.
  const size_t first = rt.RawCommandLine.find_first_not_of(' ');
  const std::string given = first == std::string::npos ? "" : rt.RawCommandLine.substr(first);
  const std::string line = UpperCase(given);
  const size_t slash = line.find('/');
  const size_t star = line.find('*');
  if (slash != std::string::npos || star != std::string::npos) {
    if (line.find("%IRQ%") != std::string::npos) {
      s.Irq = LeadingNumber(Env("IRQ"));
    } else {
      const size_t mark = slash != std::string::npos ? slash : star;
      s.Irq = LeadingNumber(line.substr(mark + 1, 2));
    }
  }
  if (line.find("/FD") != std::string::npos) s.UseFossil = 1;
  rt.LocalCommand = line.find("LOCAL") != std::string::npos;
  s.CommandLine = given.substr(0, given.find(' '));

  OpenSysopConsole(s.UseFossil == 1 && !rt.LocalCommand);
  rt.Local.SetWindow(1, 23);

  if (major < 3) {
    Bell();
    rt.Local.Clear(0x07);
    LocalLine("");
    LocalLine("This program requires the use of DOS 3.x and above!!");
    Bell();
    WaitSeconds(3);
    EndSession("N");
  }

  if (rt.LocalCommand) {
    SetUpLocalSession();
  } else {
    s.CommandLine = TrimSpaces(s.CommandLine);
    if (s.CommandLine.empty()) NoConfigurationFile();
    ReadConfigurationFile();
    ReadTheDropFile();
  }

  if (s.FirstName.empty()) {
    const size_t space = s.UserName.find(' ');
    if (space != std::string::npos) s.FirstName = s.UserName.substr(0, space);
  }
  s.LocalOnly = s.ConnectSpeed == "LOCAL" ? 1 : 0;
  StatusLine();
  s.CurRow = std::clamp(rt.Local.CursorRow(), 1, 23);
  s.CurCol = rt.Local.CursorCol();
  if (s.LocalOnly == 1) return;
  OpenTheLine();
}

}  // namespace glintra
