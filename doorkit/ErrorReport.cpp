// The report of last resort: a run-time error shown big on the sysop's
// screen, one line in PORTIVA.ERR, and the end of the program.
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>

#include "Door.h"
#include "DoorOutputInternal.h"
#include "DosFile.h"
#include "Font8x8.h"
#include "RunTimeError.h"

namespace glintra {

namespace {

const std::map<int, const char*>& Messages() {
  static const std::map<int, const char*> table = {
      {1, "NEXT without FOR"},    {2, "Syntax Error"},           {3, "RETURN without GOSUB"},
      {4, "Out of DATA"},         {5, "Illegal Function Call"},  {6, "Overflow"},
      {7, "Out of Memory"},       {9, "Subscript out of range"}, {10, "Duplicate Definition"},
      {11, "Division by Zero"},   {13, "Type Mismatch"},         {14, "Out of String Space"},
      {24, "Device Timeout"},     {26, "FOR without NEXT"},      {29, "WHILE without WEND"},
      {30, "WEND without WHILE"}, {50, "FIELD overflow"},        {52, "Bad File Number"},
      {53, "File not found"},     {54, "Bad File Mode"},         {55, "File already OPEN"},
      {57, "Device I/O Error"},   {58, "File Already Exists"},   {61, "Disk Full"},
      {62, "Input Past End"},     {63, "Bad record number"},     {64, "Bad file name"},
      {68, "Device unavailable"}, {70, "Permission denied"},     {75, "Path/File access error"},
      {76, "Path not found"},
  };
  return table;
}

bool SameFile(int a, int b) {
  struct stat sa {
  }, sb{};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Whether what goes to stderr would reach the caller: the BBS often hands
// the door one connection on all three standard descriptors. Before the
// line is open, the socket the caller is to be on counts too.
bool StderrIsCallersLine() {
  const auto& rt = Runtime();
  if (rt.CallerOnStandardStreams &&
      (SameFile(STDERR_FILENO, STDIN_FILENO) || SameFile(STDERR_FILENO, STDOUT_FILENO))) {
    return true;
  }
  const int socket = rt.Options.SocketFd;
  if (socket >= 0 && IsSocketDescriptor(socket) && SameFile(STDERR_FILENO, socket)) return true;
  return rt.CallerFd >= 0 && SameFile(STDERR_FILENO, rt.CallerFd);
}

void ToSyslog(const std::string& line) {
  openlog("glintdoor", LOG_PID, LOG_USER);
  syslog(LOG_ERR, "%s", line.c_str());
  closelog();
}

void ToStderr(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

// Whether stderr is the terminal the sysop's console draws on: a line
// written there now would tear the drawn screen. A console opened as
// /dev/tty has a device number of its own; it is stderr's terminal when
// both are the controlling terminal.
bool StderrIsTheConsole() {
  const auto& rt = Runtime();
  if (!rt.TheConsole || !isatty(STDERR_FILENO)) return false;
  const int fd = rt.TheConsole->PollFd();
  struct stat console {};
  struct stat err {};
  if (fstat(fd, &console) == 0 && fstat(STDERR_FILENO, &err) == 0 && S_ISCHR(console.st_mode) &&
      console.st_rdev == err.st_rdev) {
    return true;
  }
  return tcgetpgrp(fd) != -1 && tcgetpgrp(STDERR_FILENO) != -1;
}

// On stderr at once, or once the console has given the terminal back.
void ToStderrNowOrAfterConsole(const std::string& text) {
  if (StderrIsTheConsole()) {
    Runtime().StderrAfterConsole += text;
  } else {
    ToStderr(text);
  }
}

std::string CurrentDirectory() {
  char* here = getcwd(nullptr, 0);
  const std::string path = here != nullptr ? here : ".";
  std::free(here);
  return path;
}

std::string ErrorLogLine(int errCode, int lineCode) {
  return "Portiva: ERROR # " + ErrorLogNumber(errCode) + " in Line" + ErrorLogNumber(lineCode) +
         " ON " + DoorClock().DateText() + " AT " + DoorClock().TimeText();
}

bool StartUpLineCode(int lineCode) {
  return lineCode >= 10 && lineCode <= 70 && lineCode % 10 == 0;
}

// What went wrong, for the sysop's line: ErrorReport is called from the
// traps' handlers, so the error being handled still says which file and
// why.
std::string HandledErrorText(int errCode) {
  std::string reason;
  if (const std::exception_ptr handled = std::current_exception()) {
    try {
      std::rethrow_exception(handled);
    } catch (const RunTimeError& e) {
      reason = e.what();
      if (reason.rfind("run-time error ", 0) == 0) reason.clear();  // no more than the number
    } catch (const std::bad_alloc&) {
    } catch (const std::exception& e) {
      return ErrorMessage(errCode) + " (" + e.what() + ")";
    } catch (...) {
    }
  }
  return reason.empty() ? ErrorMessage(errCode) : reason;
}

}  // namespace

std::string ErrorMessage(int errCode) {
  const auto it = Messages().find(errCode);
  return it == Messages().end() ? "Undefined error" : it->second;
}

std::string ErrorLogNumber(int value) {
  return (value < 0 ? "-" : " ") + std::to_string(value < 0 ? -value : value) + " ";
}

void AppendErrorLog(const std::string& line) {
  try {
    AppendToFile("PORTIVA.ERR", line + "\r\n");
    return;
  } catch (const std::exception&) {
  }
  // A gallery the door may not write in: the line still reaches the sysop,
  // through syslog, and on stderr unless that is the caller's connection.
  ToSyslog(line);
  if (!StderrIsCallersLine()) ToStderrNowOrAfterConsole("glintdoor: " + line + "\n");
}

// The reason a RunTimeError gives about the file at path: its text without
// the name of that file in front.
std::string ReasonAbout(const RunTimeError& error, const std::string& path) {
  const std::string text = error.what();
  for (const std::string& name : {path, ResolveDosPath(path)}) {
    if (text.rfind(name + ": ", 0) == 0) return text.substr(name.size() + 2);
  }
  return text;
}

bool InAGallery() { return access(ResolveDosPath(kGalleryListFile).c_str(), F_OK) == 0; }

void SayFailure(const std::string& what, int errCode, bool galleryNote) {
  auto& rt = Runtime();
  if (rt.FailureSaid) return;
  rt.FailureSaid = true;
  const std::string line = what + " (error " + std::to_string(errCode) + ")";
  std::string note;
  if (galleryNote && !InAGallery()) {
    note = "the current directory " + CurrentDirectory() + " holds no gallery (no " +
           kGalleryListFile + "): " +
           (rt.Options.Gallery.empty() ? "start the door in the gallery or give --gallery DIR"
                                       : "is --gallery right?");
  }
  ToSyslog(line);
  if (!note.empty()) ToSyslog(note);
  if (StderrIsCallersLine()) return;
  ToStderrNowOrAfterConsole("glintdoor: " + line + "\n" +
                            (note.empty() ? "" : "glintdoor: " + note + "\n"));
}

void SayCommandLineFailure(const std::string& what, int errCode, bool withUsage) {
  auto& rt = Runtime();
  if (rt.FailureSaid) return;
  rt.FailureSaid = true;
  const std::string line = what + " (error " + std::to_string(errCode) + ")";
  ToSyslog(line);
  ToStderr("glintdoor: " + line + "\n" + (withUsage ? DoorUsageText() : ""));
}

void StartFailure(int errCode, int lineCode, int exitCode) {
  auto& rt = Runtime();
  // A mistyped option at a shell leaves no file behind: a bad command line
  // is logged only in a gallery.
  if (exitCode != kExitCommandLine || InAGallery()) {
    AppendErrorLog(ErrorLogLine(errCode, lineCode));
  }
  if (rt.TheLine && rt.PortOpen) {
    rt.TheLine->Close();
    rt.PortOpen = false;
  }
  throw ProgramExit{exitCode};
}

void ErrorReport(int errCode, int lineCode) {
  auto& s = Session();
  auto& rt = Runtime();
  if (StartUpLineCode(lineCode)) {
    s.LocalOnly = 1;
    s.LocalScreen = -1;
  }
  SayFailure(
      "run-time error at line " + std::to_string(lineCode) + ": " + HandledErrorText(errCode),
      errCode);
  const std::string message = ErrorMessage(errCode);
  rt.Local.SetWindow(1, 25);
  rt.Local.Clear(0x07);
  Bell();
  BigBanner(rt.Local, "ERROR!", "#", 8, 20, 0xCF);
  LocalPrintAt(20, 20, message, 0x8C);
  LocalPrintAt(20, 20 + static_cast<int>(message.size()), "  Aborting.......", 0x0F);
  rt.Local.SetCursor(21, 1);
  WaitSecondsOrKey(2);
  AppendErrorLog(ErrorLogLine(errCode, lineCode));
  if (rt.TheLine && rt.PortOpen) {
    rt.TheLine->Close();
    rt.PortOpen = false;
  }
  throw ProgramExit{kExitRunTimeError};
}

}  // namespace glintra
