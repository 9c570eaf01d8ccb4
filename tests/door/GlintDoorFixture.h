// The real glintdoor as a BBS starts it for a remote caller: drop file in
// the node directory, the caller on standard streams ("/FD") of a
// pseudo-terminal, the screens read through a terminal emulator. The
// fixture the gallery and drop-file tests of the door share.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Cp437.h"
#include "PtyProgram.h"

namespace glintra {

using test::PtyProgram;
using test::TempDir;
using test::VtScreen;

// A door minute is 3 real seconds: pauses are short, and no test comes near
// the five-minute inactivity limit.
inline constexpr const char* kClock = "2026-12-23 10:00:00*20";
inline constexpr const char* kToday = "12-23-2026";

inline std::string DoorSys(const std::string& user, const std::string& graphics) {
  const std::vector<std::string> lines = {"COM1:",     "38400",
                                          "8",         "1",
                                          "38400",     "Y",
                                          "N",         "N",
                                          "N",         user,
                                          "Testville", "555-0100",
                                          "555-0101",  "SECRET",
                                          "50",        "12",
                                          "03/15/96",  "3600",
                                          "60",        graphics,
                                          "24",        "N",
                                          "1,2",       "1",
                                          "12/31/99",  "7",
                                          "Z",         "3",
                                          "4",         "0",
                                          "9999",      "01/01/70",
                                          "C:\\BBS\\", "C:\\BBS\\GEN\\",
                                          "The Sysop", "",
                                          "00:00",     "Y",
                                          "N",         "Y",
                                          "7",         "0",
                                          "12/01/26",  "09:50",
                                          "08:00",     "999",
                                          "0",         "100",
                                          "200",       "a comment",
                                          "2",         "12"};
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

inline std::string ListRecord(const std::vector<std::string>& names) {
  std::string record;
  for (std::string name : names) {
    name.resize(8, ' ');
    record += name;
  }
  record.resize(800, ' ');
  return record;
}

inline std::string Player(const std::string& name, const std::string& bookmarkAndDate) {
  std::string field = name;
  field.resize(30, ' ');
  return field + bookmarkAndDate;
}

// UTF-8 of code page 437 bytes, for comparing drawn lines.
inline std::string G(const std::string& cp437) { return Cp437ToUtf8(cp437); }
inline std::string Rep(char cp437, int count) {
  return G(std::string(static_cast<size_t>(count), cp437));
}

// The environment that has a program's syslog(3) messages appended to the
// file at logPath instead of the system log (the preloaded tests/shim).
inline std::map<std::string, std::string> SyslogToFile(const std::string& logPath) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  std::string asanOptions = asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "";
  // A sanitizer build's runtime would otherwise insist on being loaded first.
  asanOptions += "verify_asan_link_order=0";
  return {{"LD_PRELOAD", SYSLOG_SHIM_PATH},
          {"GLINTRA_TEST_SYSLOG", logPath},
          {"ASAN_OPTIONS", asanOptions}};
}

// The lines of text that start with prefix, each with its line end.
inline std::string LinesStartingWith(const std::string& text, const std::string& prefix) {
  std::string kept;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    if (text.compare(at, prefix.size(), prefix) == 0) kept += text.substr(at, end - at);
    at = end;
  }
  return kept;
}

inline size_t Cells(const std::string& utf8) {
  size_t n = 0;
  for (unsigned char c : utf8) n += (c & 0xC0) != 0x80;
  return n;
}

class GlintDoorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("GLINTRA.CFG", "DOOR.SYS\r\nTest BBS\r\nTest\r\nSysop\r\n");
    dir_.Write("SETUP.DAT", "\r\n");
    dir_.Write("SYSOPMES.DOC", "Send your ANSI to the sysop.\r\n");
  }

  void Gallery(const std::vector<std::string>& names) {
    dir_.Write("ANSIINFO.DAT", ListRecord(names));
    for (const std::string& name : names) {
      dir_.Write(name + ".ANS", "\x1b[1;33mThis is screen " + name + "\x1b[0m\r\nsecond line\r\n");
    }
  }

  void Start(const std::string& user = "Jane Caller", const std::string& graphics = "GR",
             bool answerQueries = true) {
    dir_.Write("DOOR.SYS", DoorSys(user, graphics));
    Launch(kClock, answerQueries);
  }

  // Starts the door on GLINTRA.CFG as it stands, with the clock setting given.
  void Launch(const std::string& clock, bool answerQueries = true,
              const std::map<std::string, std::string>& env = {}) {
    PtyProgram::Options options;
    options.argv = {GLINTDOOR_PATH, "GLINTRA.CFG", "/FD"};
    options.cwd = dir_.Path();
    options.env = env;
    options.env["GLINTRA_CLOCK"] = clock;
    options.env["GLINTRA_CONSOLE"] = "";
    options.answerQueries = answerQueries;
    door_ = std::make_unique<PtyProgram>(options);
  }

  // Starts the door through the shell with its arguments as written and its
  // stderr in err.txt, its syslog lines in syslog.txt (both fresh).
  void LaunchLoggingErrors(const std::string& args, const std::string& clock = kClock) {
    PtyProgram::Options options;
    options.argv = {"/bin/sh", "-c", "exec \"" GLINTDOOR_PATH "\" " + args + " 2>err.txt"};
    options.cwd = dir_.Path();
    options.env = SyslogToFile(dir_.File("syslog.txt"));
    options.env["GLINTRA_CONSOLE"] = "";
    options.env["GLINTRA_CLOCK"] = clock;
    std::remove(dir_.File("syslog.txt").c_str());
    door_ = std::make_unique<PtyProgram>(options);
  }

  const VtScreen& Screen() { return door_->Screen(); }

  // Waits until the screen shows utf8 at row, col.
  bool Shows(int row, int col, const std::string& utf8, int timeoutMs = 10000) {
    size_t n = Cells(utf8);
    return door_->WaitFor(
        [&](const VtScreen& s) { return s.Text(row, col, static_cast<int>(n)) == utf8; },
        timeoutMs);
  }
  void ExpectShows(int row, int col, const std::string& utf8) {
    EXPECT_TRUE(Shows(row, col, utf8, 3000))
        << "row " << row << " col " << col << " wanted [" << utf8 << "]\n"
        << Screen().Dump();
  }
  void ExpectColor(int row, int col, int fg, int bg) {
    EXPECT_EQ(Screen().Fg(row, col), fg) << "fg at " << row << "," << col;
    EXPECT_EQ(Screen().Bg(row, col), bg) << "bg at " << row << "," << col;
  }

  void PassTitle() {
    ASSERT_TRUE(door_->WaitForText("Press (ENTER) to Continue")) << Screen().Dump();
    door_->Send("\r");
    ASSERT_TRUE(AtMenu()) << Screen().Dump();
  }

  // The menu is up and its prompt waits at row 16, column 51 (type-ahead
  // sent before this is flushed by the prompt).
  bool AtMenu() {
    return Shows(8, 33, "M a i n  M e n u") && door_->WaitFor([](const VtScreen& s) {
      return s.CursorRow() == 16 && s.CursorCol() == 51;
    });
  }

  // The pop-up box is drawn whole and its prompt waits at row 13, column 15.
  bool AtBox() {
    return Shows(13, 3, "Selection: [ ]") && door_->WaitFor([](const VtScreen& s) {
      return s.CursorRow() == 13 && s.CursorCol() == 15;
    });
  }

  // One viewer command: the letter and Enter; waits for "n of m".
  void Command(const std::string& key, int screen, int count) {
    door_->Send(key + "\r");
    std::string where = std::to_string(screen) + " of " + std::to_string(count) + "  ";
    ASSERT_TRUE(Shows(22, 28, where)) << "after " << key << "\n" << Screen().Dump();
  }

  void OpenViewer(const std::string& choice, int screen, int count) {
    door_->Send("V");
    ASSERT_TRUE(AtBox()) << Screen().Dump();
    door_->Send(choice);
    std::string where = std::to_string(screen) + " of " + std::to_string(count) + "  ";
    ASSERT_TRUE(Shows(22, 28, where)) << Screen().Dump();
  }

  void QuitViewer() {
    door_->Send("Q\r");
    ASSERT_TRUE(Shows(22, 1, std::string(12, ' ')));
    ASSERT_TRUE(AtMenu()) << Screen().Dump();
  }

  void QuitDoor() {
    door_->Send("Q");
    ASSERT_TRUE(Shows(9, 30, "Thank you for playing!")) << Screen().Dump();
    door_->Send("\r");
    ASSERT_TRUE(door_->WaitForText("Thank you for using Glintra")) << Screen().Dump();
    EXPECT_EQ(door_->WaitExit(), 0);
  }

  TempDir dir_;
  std::unique_ptr<PtyProgram> door_;
};

}  // namespace glintra
