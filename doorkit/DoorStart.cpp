// Start-up of a visit: the command line, the configuration file, the drop
// file the BBS wrote, the status line, and the line to the caller.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Door.h"
#include "DoorOutputInternal.h"
#include "DosFile.h"
#include "DropFileRules.h"
#include "DropFiles.h"
#include "Font8x8.h"
#include "RunTimeError.h"
#include "Wait.h"

namespace glintra {

namespace {

using dropfiles::TrimSpaces;
using dropfiles::UpperCase;

int LeadingNumber(std::string_view text) {
  return static_cast<int>(dropfiles::Saturate16(dropfiles::LeadingNumber(text)));
}

// Line codes and error numbers of the start-up ends that are not run-time
// errors (PORTIVA.ERR).
constexpr int kLineCommandLine = 1;
constexpr int kLineNoConfiguration = 2;
constexpr int kLineUnknownDropFile = 3;
constexpr int kLinePcboardSys = 50;
constexpr int kLineDoor32Sys = 35;
constexpr int kErrSyntax = 2;
constexpr int kErrTypeMismatch = 13;
constexpr int kErrBadFileNumber = 52;
constexpr int kErrInputPastEnd = 62;
constexpr int kErrBadFileName = 64;

// Whether the blank-separated words of the line hold word (both upper case).
bool HasWord(const std::string& upperLine, std::string_view word) {
  size_t at = 0;
  while (at < upperLine.size()) {
    const size_t start = upperLine.find_first_not_of(" \t", at);
    if (start == std::string::npos) return false;
    size_t end = upperLine.find_first_of(" \t", start);
    if (end == std::string::npos) end = upperLine.size();
    if (std::string_view(upperLine).substr(start, end - start) == word) return true;
    at = end;
  }
  return false;
}

// The words that switch something rather than name a file: with --dropfile
// such a first word is not taken for a configuration file.
bool IsSwitchWord(const std::string& word) {
  const std::string upper = UpperCase(word);
  if (upper == "/FD" || upper == "%IRQ%" || upper == "LOCAL") return true;
  if (upper.size() < 2 || (upper[0] != '/' && upper[0] != '*')) return false;
  return std::all_of(upper.begin() + 1, upper.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The caller is on the standard streams: "/FD", or --dropfile without a
// socket (a DOOR32.SYS may still name one).
bool StandardStreamsMode() {
  const auto& s = Session();
  const auto& rt = Runtime();
  const auto& o = rt.Options;
  return !rt.LocalCommand && o.SocketFd < 0 && o.ConnectPort == 0 &&
         (s.UseFossil == 1 || o.HasDropFile);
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

// Whether the terminal open on fd is the one on the standard streams.
bool SameTerminalAsStandardStreams(int fd) {
  struct stat console {};
  if (fd < 0 || fstat(fd, &console) != 0 || !S_ISCHR(console.st_mode)) return false;
  for (int stream : {STDIN_FILENO, STDOUT_FILENO}) {
    struct stat st {};
    if (fstat(stream, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == console.st_rdev) {
      return true;
    }
  }
  return false;
}

// The sysop's console: the controlling terminal for a local session, a
// serial line or a socket; for the standard streams only the terminal
// GLINTRA_CONSOLE names, since the controlling terminal there is the
// caller's. The sysop's keys (F5 the shell among them) come from the console
// alone, so a console that is the caller's own terminal is refused.
void OpenSysopConsole(bool standardStreams) {
  auto& rt = Runtime();
  const std::string named = Env("GLINTRA_CONSOLE");
  if (!named.empty()) {
    if (!(standardStreams && named == "/dev/tty")) rt.TheConsole = OpenConsole(named);
  } else if (!standardStreams) {
    rt.TheConsole = OpenConsole("");
  }
  if (rt.TheConsole && standardStreams && SameTerminalAsStandardStreams(rt.TheConsole->PollFd())) {
    rt.TheConsole.reset();
  }
  RenderConsole();
}

void ShowSystemFileError() {
  auto& rt = Runtime();
  rt.Local.Clear(0x07);
  Bell();
  LocalPrintAt(19, 20, "Error reading System File!!", 0x0C);
  rt.Local.SetCursor(19, 47);
  WaitSecondsOrKey(3);
}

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

// Why a file the door looked for is not there to be read.
std::string WhyNotThere(const std::string& path) {
  struct stat st {};
  if (stat(ResolveDosPath(path).c_str(), &st) != 0) return std::strerror(errno);
  return S_ISDIR(st.st_mode) ? "it is a directory" : "it is not a regular file";
}

// What a descriptor the BBS handed over is, for the sysop's error line.
std::string DescriptorKind(int fd) {
  struct stat st {};
  if (!IsOpenDescriptor(fd) || fstat(fd, &st) != 0) return "not open";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  if (S_ISREG(st.st_mode)) return "a regular file";
  if (S_ISDIR(st.st_mode)) return "a directory";
  if (S_ISFIFO(st.st_mode)) return "a pipe";
  if (S_ISCHR(st.st_mode)) return isatty(fd) ? "a terminal" : "a device that is no terminal";
  return "no socket or terminal";
}

std::string DescriptorText(int fd) {
  return "descriptor " + std::to_string(fd) + " is " + DescriptorKind(fd);
}

[[noreturn]] void NoConfigurationFile() {
  auto& rt = Runtime();
  SayFailure("no configuration file: the command line names none, and no --dropfile",
             kErrBadFileName);
  rt.Local.Clear(0x07);
  Bell();
  BigBanner(rt.Local, "ERROR!", "#", 8, 20, 0xCF);
  LocalPrintAt(20, 20, "No Configuration file has been specified!", 0x07);
  rt.Local.SetCursor(21, 1);
  WaitSeconds(3);
  StartFailure(kErrBadFileName, kLineNoConfiguration, kExitConfiguration);
}

[[noreturn]] void UnknownDropFile() {
  SayFailure("cannot tell the format of the drop file " + Session().DropFilePath +
                 ": its name is none the door knows",
             kErrBadFileName);
  Bell();
  LocalLine("");
  LocalLine("Configuration error!  You must specify the path to one of the following:");
  LocalLine("USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,");
  LocalLine("DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS, or TRIBBS.SYS.");
  WaitSeconds(3);
  StartFailure(kErrBadFileName, kLineUnknownDropFile, kExitConfiguration);
}

[[noreturn]] void DropFileNotFound(const DropFileMissing& missing) {
  SayFailure("cannot open the drop file " + missing.Path + ": " + WhyNotThere(missing.Path), 53);
  ShowSystemFileError();
  ErrorReport(53, missing.LineCode);
}

[[noreturn]] void PcboardSysUnreadable(const std::string& path) {
  SayFailure(
      "cannot read the drop file " + path + ": " +
          (DosFileExists(path) ? "it is shorter than its 128-byte record" : WhyNotThere(path)),
      kErrInputPastEnd);
  Bell();
  LocalWrite("Error reading PCBOARD.SYS");
  WaitSecondsOrKey(4);
  StartFailure(kErrInputPastEnd, kLinePcboardSys, kExitDropFile);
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

// The configuration file, with what went wrong said to the sysop.
void ReadTheConfigurationFile() {
  const std::string& path = Session().CommandLine;
  try {
    ReadConfigurationFile();
  } catch (const RunTimeError& e) {
    const std::string why =
        e.Number() == kErrInputPastEnd ? "it has fewer than 4 lines" : ReasonAbout(e, path);
    SayFailure("cannot read the configuration file " + path + ": " + why, e.Number());
    throw;
  }
}

void ReadTheDropFile() {
  auto& s = Session();
  if (DropFileKindForPath(UpperCase(s.DropFilePath)) == 0) UnknownDropFile();
  try {
    ReadDropFile(s, DoorClock().Now());
  } catch (const DropFileMissing& missing) {
    DropFileNotFound(missing);
  } catch (const SilentEnd& end) {
    // PCBOARD.SYS without a connect speed: nothing shown, as ever, but the
    // sysop finds the line in the log.
    SayFailure("damaged drop file " + end.Path + ": it gives no connect speed", kErrTypeMismatch);
    StartFailure(kErrTypeMismatch, kLinePcboardSys, kExitDropFile);
  } catch (const PcboardSysTooShort& tooShort) {
    PcboardSysUnreadable(tooShort.Path);
  } catch (const DamagedDropFile& damaged) {
    SayFailure("damaged drop file " + damaged.Path + ": " + damaged.Why, damaged.ErrorNumber);
    ShowSystemFileError();
    StartFailure(damaged.ErrorNumber, damaged.LineCode, kExitDropFile);
  } catch (const RunTimeError& e) {
    SayFailure(
        "cannot read the drop file " + s.DropFilePath + ": " + ReasonAbout(e, s.DropFilePath),
        e.Number());
    throw;
  }
}

// Lines 2 to 4 of the configuration from the options: given ones replace
// what the file said; without a file the defaults stand in for it.
void ApplyNameOptions(bool haveConfig) {
  auto& s = Session();
  const auto& o = Runtime().Options;
  if (!haveConfig) {
    s.BbsName.clear();
    s.SysopFirstName = "Sysop";
    s.SysopLastName.clear();
  }
  if (o.HasBbs) s.BbsName = TrimSpaces(o.Bbs);
  if (o.HasSysop) {
    const std::string name = TrimSpaces(o.Sysop);
    const size_t blank = name.find(' ');
    s.SysopFirstName = name.substr(0, blank);
    s.SysopLastName = blank == std::string::npos ? "" : TrimSpaces(name.substr(blank));
  }
  // As the configuration file gives it: first, a blank, last.
  s.SysopName = haveConfig && !o.HasSysop ? s.SysopFirstName + " " + s.SysopLastName
                                          : TrimSpaces(s.SysopFirstName + " " + s.SysopLastName);
}

// After the drop file: the node for formats that carry none, and a BBS
// name when neither a configuration file nor --bbs gave one.
void ApplyDropFileDefaults(bool haveConfig) {
  auto& s = Session();
  const auto& o = Runtime().Options;
  if (o.HasNode && s.Node == 0) s.Node = o.Node;
  if (!haveConfig && !o.HasBbs) {
    s.BbsName = TrimSpaces(s.DropBbsName).empty() ? "the BBS" : TrimSpaces(s.DropBbsName);
  }
}

void FinishLine() { SetUpCallerLine(std::move(Runtime().TheLine)); }

std::unique_ptr<Line> OpenComPort(int port, int irq) {
  try {
    return OpenSerialLine(port, irq);
  } catch (const RunTimeError& e) {
    SayFailure("cannot open the serial line of COM" + std::to_string(port) + ": " + e.what(),
               e.Number());
    throw;
  }
}

// "comm type 1 needs a terminal device, and handle 5 is a regular file".
[[noreturn]] void UselessDoor32Handle(const std::string& after = "") {
  const auto& s = Session();
  const char* needs = s.Door32CommType == 1 ? "a terminal device" : "a socket";
  SayFailure("damaged drop file " + s.DropFilePath + ": comm type " +
                 std::to_string(s.Door32CommType) + " needs " + needs + ", and handle " +
                 std::to_string(s.Door32Handle) + " is " + DescriptorKind(s.Door32Handle) + after,
             kErrBadFileNumber);
  StartFailure(kErrBadFileNumber, kLineDoor32Sys, kExitDropFile);
}

int ConnectToTheCaller(int port) {
  try {
    return ConnectLoopback(port);
  } catch (const RunTimeError& e) {
    SayFailure("cannot connect to the caller (--connect " + std::to_string(port) + "): " + e.what(),
               e.Number());
    throw;
  }
}

// The caller on a socket (--socket, --connect, DOOR32.SYS comm type 2) or
// on the serial device DOOR32.SYS comm type 1 hands over. A DOOR32.SYS whose
// handle is not open falls back to the standard streams when the door was
// told to use them (a BBS that writes -1 there, or leaves the comm type at
// 2, for a door on its standard streams); otherwise, and for a serial
// handle that is open but no terminal device, it is a damaged drop file.
// Returns false when none of these applies.
bool OpenSocketOrDescriptorLine() {
  auto& s = Session();
  auto& rt = Runtime();
  const auto& o = rt.Options;
  const bool door32 = s.DropFileKind == 11;
  int fd = -1;
  bool telnet = true;
  if (o.SocketFd >= 0) {
    fd = o.SocketFd;
    if (!IsSocketDescriptor(fd)) {
      SayFailure("--socket " + std::to_string(fd) + " names no socket: " + DescriptorText(fd),
                 kErrBadFileNumber, false);
      StartFailure(kErrBadFileNumber, kLineCommandLine, kExitCommandLine);
    }
  } else if (o.ConnectPort > 0) {
    fd = ConnectToTheCaller(o.ConnectPort);
    telnet = false;
  } else if (door32 && s.Door32CommType == 2 && IsSocketDescriptor(s.Door32Handle)) {
    fd = s.Door32Handle;
  } else if (door32 && s.Door32CommType == 1 && IsOpenDescriptor(s.Door32Handle)) {
    // A serial line is a terminal device; the cursor query must not go
    // into a file or a pipe the BBS happened to leave open.
    if (!isatty(s.Door32Handle)) UselessDoor32Handle();
    rt.TheLine = OpenSerialLineOnFd(s.Door32Handle);
    rt.PortOpen = true;
    rt.CallerOnStandardStreams = false;
    rt.CallerFd = s.Door32Handle;
    FinishLine();
    return true;
  } else if (door32 && s.Door32CommType != 0 && !StandardStreamsMode()) {
    UselessDoor32Handle("; neither /FD nor --dropfile puts the caller on the standard streams");
  } else {
    return false;
  }
  SocketLineOptions options;
  options.Telnet = o.Telnet < 0 ? telnet : o.Telnet == 1;
  rt.TheLine = OpenSocketLine(fd, options);
  rt.PortOpen = true;
  rt.CallerOnStandardStreams = false;
  rt.CallerFd = fd;
  FinishLine();
  return true;
}

void OpenTheLine() {
  auto& s = Session();
  auto& rt = Runtime();
  if (OpenSocketOrDescriptorLine()) return;
  if (s.UseFossil == 1 || rt.Options.HasDropFile) {
    rt.TheLine = OpenStdioLine(s.FossilStatus);
    rt.PortOpen = true;
    if (s.FossilStatus != 6484) {
      DoorCls(0);
      DoorPrint("Fossil driver not initialized!", 12, 0, 1, 0, 10, 0, 1, 1, 0, 0);
      WaitSeconds(5);
    }
  } else {
    rt.TheLine = s.ComPort == 0 ? MakeInactiveLine() : OpenComPort(s.ComPort, s.Irq);
    rt.PortOpen = true;
    rt.LineByPortNumber = s.ComPort != 0;
    rt.CallerOnStandardStreams = false;
  }
  FinishLine();
}

}  // namespace

std::string FromStartDirectory(const std::string& path) {
  const std::string& start = Runtime().StartDirectory;
  if (start.empty() || path.empty() || path[0] == '/' || path[0] == '\\') return path;
  return start + "/" + path;
}

void EnterGallery() {
  auto& rt = Runtime();
  auto& o = rt.Options;
  if (o.Gallery.empty()) return;
  if (char* here = getcwd(nullptr, 0)) {
    rt.StartDirectory = here;
    std::free(here);
  }
  if (o.HasDropFile) o.DropFile = FromStartDirectory(o.DropFile);
  if (chdir(o.Gallery.c_str()) != 0) {
    const int err = errno;
    const int number = ErrorNumberFromErrno(err, err == ENOENT);
    SayCommandLineFailure(
        "cannot enter the gallery directory " + o.Gallery + ": " + std::strerror(err), number,
        false);
    StartFailure(number, kLineCommandLine, kExitCommandLine);
  }
}

void SetUpCallerLine(std::unique_ptr<Line> line) {
  auto& rt = Runtime();
  if (rt.Options.Utf8) line = WithUtf8(std::move(line));
  WatchLine(*line);
  if (rt.Options.Baud > 0) line->SetPace(rt.Options.Baud);
  line->SetCarrierHandler([] { HandleCarrierLoss(); });
  line->EnableCarrierEvent(true);
  rt.TheLine = std::move(line);
}

void WaitSecondsOrKey(int seconds) {
  auto& rt = Runtime();
  Clock& clock = DoorClock();
  const int64_t until = clock.Millis() + int64_t{seconds} * 18 * 10000 / 182;
  for (;;) {
    if (rt.TheConsole && !rt.TheConsole->ReadKey().empty()) return;
    // What the caller has not been sent yet goes on during the pause.
    WaitSet wait(clock);
    FlushCallerLine(wait);
    const int64_t now = clock.Millis();
    if (now >= until) return;
    RenderConsole();
    // Asleep until a key, the end, or the moment a lone Escape counts.
    wait.Until(until);
    if (rt.TheConsole) {
      wait.ForInput(rt.TheConsole->PollFd());
      const int keyTimeout = rt.TheConsole->KeyTimeoutMs();
      if (keyTimeout >= 0) wait.Within(keyTimeout);
    }
    wait.Block();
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
  const auto& o = rt.Options;
  rt.LocalCommand = o.Local || HasWord(line, "LOCAL");
  s.CommandLine = given.substr(0, given.find(' '));
  // With --dropfile a first word that switches something names no file.
  if (o.HasDropFile && IsSwitchWord(s.CommandLine)) s.CommandLine.clear();
  // Made whole only now: the scan above reads the words as they were given.
  if (!rt.LocalCommand && !IsSwitchWord(s.CommandLine)) {
    s.CommandLine = FromStartDirectory(s.CommandLine);
  }

  rt.CallerOnStandardStreams = StandardStreamsMode();
  OpenSysopConsole(rt.CallerOnStandardStreams);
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
    const bool haveConfig = !s.CommandLine.empty();
    if (!haveConfig && !o.HasDropFile) NoConfigurationFile();
    if (haveConfig) ReadTheConfigurationFile();
    if (o.HasDropFile) {
      s.DropFilePath = o.DropFile;
      // GTUSER.BBS takes port and node from the configuration file; without
      // one the node comes from --node.
      if (!haveConfig && DropFileKindForPath(UpperCase(s.DropFilePath)) == 9) {
        s.ComPort = 1;
        s.Node = o.HasNode ? o.Node : 1;
      }
    }
    ApplyNameOptions(haveConfig);
    ReadTheDropFile();
    ApplyDropFileDefaults(haveConfig);
  }

  if (s.FirstName.empty()) {
    const size_t space = s.UserName.find(' ');
    if (space != std::string::npos) s.FirstName = s.UserName.substr(0, space);
  }
  s.LocalOnly = s.ConnectSpeed == "LOCAL" ? 1 : 0;
  // A drop file that names no port, under "/FD", --dropfile or a socket:
  // whoever the BBS put on the line is the one logged on.
  const bool callerLine = StandardStreamsMode() || o.SocketFd >= 0 || o.ConnectPort > 0;
  if (!rt.LocalCommand && callerLine) s.LocalOnly = 0;
  if (rt.LocalCommand) rt.CallerOnStandardStreams = false;
  StatusLine();
  s.CurRow = std::clamp(rt.Local.CursorRow(), 1, 23);
  s.CurCol = rt.Local.CursorCol();
  // From here on only the console shows the local screen (the sysop's chat
  // and shell need one too): without it the text is not interpreted for it.
  rt.FeedLocalScreen = rt.TheConsole != nullptr;
  if (s.LocalOnly == 1) return;
  OpenTheLine();
}

}  // namespace glintra
