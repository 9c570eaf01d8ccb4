// How today's BBSes start the real glintdoor: options in front of the
// historic words, in the orders BBSes pass them, with paths that hold blanks
// and the letters LOCAL; what is refused and how the sysop learns of it.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DoorOptions.h"
#include "GlintDoorFixture.h"

namespace glintra {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

// What a command line should lead to. Caller means a visit that ends with a drop file written
// back, Local a visit at the console that changes no drop file, and Exit a refusal before the
// title prompt. The value decides both the terminal that Run sets up and the checks made after the
// run.
enum class Outcome { Caller, Local, Exit };

// One row of the command line table. exitCode and logLine are read for Exit rows alone; the visits
// leave them at their defaults and must end with 0 and no log.
struct StartCase {
  const char* what;
  std::vector<std::string> args;  // "{dir}" stands for the gallery directory
  Outcome outcome;
  int exitCode = 0;
  const char* logLine = "";  // what PORTIVA.ERR holds between "ERROR # " and " ON "
};

class GlintDoorStartTest : public GlintDoorTest {
 protected:
  // Replaces the first "{dir}" alone, wherever it stands in the argument, so
  // "--dropfile={dir}/LOCALBBS/DOOR.SYS" works as well as a bare path. The 5 is the length of
  // "{dir}"; an argument without it comes back unchanged.
  std::string Fill(const std::string& arg) {
    std::string out = arg;
    const size_t at = out.find("{dir}");
    if (at != std::string::npos) out.replace(at, 5, dir_.Path());
    return out;
  }

  // Starts the door and returns without waiting for its end, so each test goes on with
  // WalkOutOfTheDoor or WaitExit. The arguments go in as an argv with no shell between, which
  // keeps "node 1/DOOR.SYS" one argument. cwd is a name below the test directory; empty means the
  // test directory itself.
  void Run(const std::vector<std::string>& args, bool local, const std::string& cwd = "") {
    PtyProgram::Options options;
    options.argv = {GLINTDOOR_PATH};
    for (const std::string& a : args) options.argv.push_back(Fill(a));
    options.cwd = cwd.empty() ? dir_.Path() : dir_.File(cwd);
    options.env["GLINTRA_CLOCK"] = kClock;
    options.env["GLINTRA_CONSOLE"] = "";
    // The console run gets a UTF-8 locale, and the screen that reads its output must be told the
    // same, or the characters drawn would be decoded wrongly. Change both together.
    if (local) {
      options.env["TERM"] = "xterm";
      options.env["LANG"] = "C.UTF-8";
      options.input = VtScreen::Input::Utf8;
    }
    // The new program is built before the assignment destroys the old one, so two doors overlap
    // for a moment unless the earlier one has already ended.
    door_ = std::make_unique<PtyProgram>(options);
  }

  // Title, menu, quit: the visit of a caller or of the sysop at the console.
  void WalkOutOfTheDoor() {
    // A failed ASSERT leaves this helper alone, not the test that called it; the caller's own
    // checks still run afterwards.
    ASSERT_TRUE(door_->WaitForText("Press (ENTER) to Continue")) << Screen().Dump();
    door_->Send("\r");
    ASSERT_TRUE(door_->WaitForText("M a i n  M e n u")) << Screen().Dump();
    // The heading can be on the screen while the rest of the menu is still arriving, so the walk
    // lets the output settle before it sends the key.
    door_->Settle(300);
    door_->Send("Q");
    ASSERT_TRUE(door_->WaitForText("Thank you for playing!")) << Screen().Dump();
    // The goodbye screen waits for one more Enter; the exit code is asked for after it.
    door_->Send("\r");
    EXPECT_EQ(door_->WaitExit(), 0);
  }
};

// Runs the door once for each row, on files written anew, and tells a caller's visit from a local
// one by which drop files changed.
TEST_F(GlintDoorStartTest, CommandLinesAsBbsesPassThem) {
  const std::string doorSys = DoorSys("Jane Caller", "GR");
  // The same drop file with another port in front. Five characters replace five, so all that
  // follows keeps its place.
  const std::string noPort = [&] {
    std::string text = doorSys;
    text.replace(0, 5, "COM0:");
    return text;
  }();
  // The visits come first, then the refusals. "Local" inside a path or inside the value of --bbs
  // or --sysop must still give a caller's visit; LOCAL as a word of its own, in either case, or
  // --local or -L gives a local one. In the refusals a bad command line ends with 2, while the
  // drop file and configuration failures end with 1, 3 or 4.
  const StartCase cases[] = {
      {"the historic words", {"GLINTRA.CFG", "/FD"}, Outcome::Caller},
      {"interrupt words before and after", {"GLINTRA.CFG", "/5", "/FD", "%IRQ%"}, Outcome::Caller},
      {"an option before the words", {"--node", "2", "GLINTRA.CFG", "/FD"}, Outcome::Caller},
      {"configuration under /usr/local",
       {"{dir}/usr/local/glintra/node1.cfg", "/FD"},
       Outcome::Caller},
      {"configuration in LOCALBBS", {"{dir}/LOCALBBS/node1.cfg", "/fd"}, Outcome::Caller},
      {"--dropfile with a blank in the path",
       {"--dropfile", "{dir}/node 1/DOOR.SYS"},
       Outcome::Caller},
      {"-D under /usr/local with --node",
       {"-D", "{dir}/usr/local/bbs/door.sys", "-N", "3"},
       Outcome::Caller},
      {"--dropfile=, then /FD", {"--dropfile={dir}/LOCALBBS/DOOR.SYS", "/FD"}, Outcome::Caller},
      {"--dropfile and a configuration file",
       {"-D", "{dir}/node 1/DOOR.SYS", "GLINTRA.CFG"},
       Outcome::Caller},
      {"names given as options",
       {"--bbs", "The Local Board", "--sysop", "Sam Local", "-D", "{dir}/node 1/DOOR.SYS"},
       Outcome::Caller},
      {"a drop file naming no port, /FD", {"NOPORT.CFG", "/FD"}, Outcome::Caller},
      {"a drop file naming no port, --dropfile",
       {"--dropfile", "{dir}/noport/DOOR.SYS"},
       Outcome::Caller},
      {"LOCAL", {"LOCAL"}, Outcome::Local},
      {"local in lower case after the file", {"GLINTRA.CFG", "local"}, Outcome::Local},
      {"--local", {"--local"}, Outcome::Local},
      {"-L with a drop file", {"-L", "--dropfile", "{dir}/node 1/DOOR.SYS"}, Outcome::Local},
      {"an option after the words",
       {"GLINTRA.CFG", "/FD", "--dropfile", "x"},
       Outcome::Exit,
       2,
       " 2  in Line 1 "},
      {"an unknown option", {"--bogus", "GLINTRA.CFG"}, Outcome::Exit, 2, " 2  in Line 1 "},
      {"an option without its value", {"--node"}, Outcome::Exit, 2, " 2  in Line 1 "},
      {"a node that is no number",
       {"--node", "two", "GLINTRA.CFG", "/FD"},
       Outcome::Exit,
       2,
       " 2  in Line 1 "},
      {"--socket and --connect",
       {"--socket", "3", "--connect", "2323"},
       Outcome::Exit,
       2,
       " 2  in Line 1 "},
      {"--socket on a terminal",
       {"--socket", "0", "-D", "{dir}/node 1/DOOR.SYS"},
       Outcome::Exit,
       2,
       " 52  in Line 1 "},
      {"no configuration file", {}, Outcome::Exit, 3, " 64  in Line 2 "},
      // As ever, the first word names the configuration file.
      {"only /FD", {"/FD"}, Outcome::Exit, 1, " 53  in Line 0 "},
      {"a drop file of no known name",
       {"--dropfile", "{dir}/CHAIN.TXT"},
       Outcome::Exit,
       3,
       " 64  in Line 3 "},
      {"a damaged DOOR32.SYS",
       {"--dropfile", "{dir}/bad/door32.sys"},
       Outcome::Exit,
       4,
       " 13  in Line 35 "},
      {"a DOOR32.SYS socket that is not there, no /FD",
       {"DOOR32.CFG"},
       Outcome::Exit,
       4,
       " 52  in Line 35 "},
      {"a missing drop file",
       {"--dropfile", "{dir}/none/DOOR.SYS"},
       Outcome::Exit,
       1,
       " 53  in Line 30 "},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A caller's visit changes its drop file, and the checks below compare with the text written
    // here. Without fresh copies a change made by an earlier row would pass for this row's own.
    dir_.Write("node 1/DOOR.SYS", doorSys);
    dir_.Write("LOCALBBS/DOOR.SYS", doorSys);
    dir_.Write("usr/local/bbs/door.sys", doorSys);
    dir_.Write("noport/DOOR.SYS", noPort);
    dir_.Write("DOOR.SYS", doorSys);
    // The first line of a configuration file names the drop file, so the rows that give one of
    // these files reach a different drop file each. Four lines are the fewest the door accepts.
    dir_.Write("usr/local/glintra/node1.cfg",
               dir_.Path() + "/usr/local/bbs/door.sys\r\nTest BBS\r\nTest\r\nSysop\r\n");
    dir_.Write("LOCALBBS/node1.cfg",
               dir_.Path() + "/LOCALBBS/DOOR.SYS\r\nTest BBS\r\nTest\r\nSysop\r\n");
    dir_.Write("NOPORT.CFG", dir_.Path() + "/noport/DOOR.SYS\r\nTest BBS\r\nTest\r\nSysop\r\n");
    // Leads to a DOOR32.SYS whose second line names descriptor 999, which is not open. Reached
    // through a configuration file without /FD, that is refused with error 52 and exit code 4.
    dir_.Write("DOOR32.CFG", dir_.Path() + "/good/door32.sys\r\nTest BBS\r\nTest\r\nSysop\r\n");
    dir_.Write("good/door32.sys",
               "2\r\n999\r\n38400\r\nX\r\n1\r\nJo\r\njo\r\n1\r\n9\r\n1\r\n1\r\n");
    // A word stands where the comm type should be a number, which gives error 13 in the row for
    // the damaged file.
    dir_.Write("bad/door32.sys",
               "TELNET\r\n5\r\n38400\r\nX\r\n1\r\nJo\r\njo\r\n1\r\n1\r\n1\r\n1\r\n");
    // A visit must leave no log at all, so one left by an earlier refusal would fail the next
    // visit.
    std::remove(dir_.File("PORTIVA.ERR").c_str());
    Gallery({"ONE"});

    // Local rows alone get the console's terminal settings; refusals run with the same settings as
    // a caller.
    Run(c.args, c.outcome == Outcome::Local);
    if (c.outcome == Outcome::Exit) {
      EXPECT_EQ(door_->WaitExit(), c.exitCode) << Screen().Dump();
      // MatchesRegex has to match the whole text, so this also proves that the log holds one line
      // and nothing else, ended by CR LF.
      EXPECT_THAT(dir_.Read("PORTIVA.ERR"),
                  MatchesRegex(std::string("Portiva: ERROR # ") + c.logLine +
                               " ON [0-9]{2}-[0-9]{2}-[0-9]{4} AT [0-9:]{8}\r\n"));
      // A refused start shows no title prompt, so walking through the door would just wait in
      // vain.
      continue;
    }
    WalkOutOfTheDoor();
    EXPECT_FALSE(dir_.Exists("PORTIVA.ERR")) << dir_.Read("PORTIVA.ERR");
    // Which drop file went back tells whose session it was: a caller's is
    // written back (the date of the last call in dashes), a local one never.
    const bool backInNode1 = dir_.Read("node 1/DOOR.SYS") != doorSys;
    // Each file is compared with the text it was given: the one in noport started as noPort and
    // would differ from doorSys even if untouched.
    const bool backElsewhere = dir_.Read("usr/local/bbs/door.sys") != doorSys ||
                               dir_.Read("LOCALBBS/DOOR.SYS") != doorSys ||
                               dir_.Read("DOOR.SYS") != doorSys ||
                               dir_.Read("noport/DOOR.SYS") != noPort;
    // No drop file may change here, not even the one that the "-L with a drop file" row names on
    // its command line.
    if (c.outcome == Outcome::Local) {
      EXPECT_FALSE(backInNode1 || backElsewhere);
      EXPECT_TRUE(door_->WaitForText("Returning you to DOS", 1000)) << Screen().Dump();
    } else {
      EXPECT_TRUE(backInNode1 || backElsewhere) << "no drop file written back";
    }
  }
}

// A BBS that cannot set a door's start directory (WWIV runs its chains from
// the BBS's root) names the gallery with --gallery; paths on the command
// line stay where the BBS meant them.
TEST_F(GlintDoorStartTest, GalleryOptionRunsTheDoorInTheGallery) {
  // The door starts in bbs, with the gallery beside it, so "../gallery" counts from bbs.
  // "node1/DOOR.SYS" must likewise still mean bbs/node1/DOOR.SYS once the door has moved to the
  // gallery.
  const std::string doorSys = DoorSys("Jane Caller", "GR");
  // The four rows mix the long and short option, a value after a blank or an equals sign, relative
  // and full paths, and a drop file named directly or through node1.cfg.
  const std::vector<std::vector<std::string>> commandLines = {
      {"--gallery", "../gallery", "--dropfile", "node1/DOOR.SYS"},
      {"-G", "{dir}/gallery", "node1.cfg", "/FD"},
      {"--gallery={dir}/gallery", "-D", "{dir}/bbs/node1/DOOR.SYS"},
      {"-G", "../gallery", "--dropfile", "node1/door.sys"},  // found in any letter case
  };
  for (const auto& args : commandLines) {
    std::string trace;
    for (const std::string& arg : args) trace += arg + " ";
    SCOPED_TRACE(trace);
    // Written back by each visit, so it is restored for every command line; otherwise the
    // comparison after the walk would prove nothing from the second one on.
    dir_.Write("bbs/node1/DOOR.SYS", doorSys);
    dir_.Write("bbs/node1.cfg",
               dir_.Path() + "/bbs/node1/DOOR.SYS\r\nTest BBS\r\nTest\r\nSysop\r\n");
    dir_.Write("gallery/SETUP.DAT", "\r\n");
    // One listed screen and its file are enough for a gallery that the door can open.
    dir_.Write("gallery/ANSIINFO.DAT", ListRecord({"ONE"}));
    dir_.Write("gallery/ONE.ANS", "screen one\r\n");
    Run(args, false, "bbs");
    WalkOutOfTheDoor();
    // The visit was the caller's (the drop file went back), in the gallery
    // (its data files), and left nothing where the door was started.
    EXPECT_NE(dir_.Read("bbs/node1/DOOR.SYS"), doorSys);
    EXPECT_TRUE(dir_.Exists("gallery/PLAYERS.DAT"));
    EXPECT_FALSE(dir_.Exists("bbs/PLAYERS.DAT"));
    EXPECT_FALSE(dir_.Exists("bbs/PORTIVA.ERR"));
    EXPECT_FALSE(dir_.Exists("gallery/PORTIVA.ERR"));
  }
}

// Covers a name that does not exist and one that is a plain file. Both end with 2 and a line that
// repeats the name as given, and neither leaves a log in the directory the door was started from.
TEST_F(GlintDoorStartTest, AGalleryThatCannotBeEnteredIsABadCommandLine) {
  dir_.Write("bbs/node1/DOOR.SYS", DoorSys("Jane Caller", "GR"));
  dir_.Write("bbs/plain", "not a directory\r\n");
  const struct {
    const char* dir;
    const char* line;
  } cases[] = {
      {"nowhere",
       "glintdoor: cannot enter the gallery directory nowhere: No such file or "
       "directory (error 76)\n"},
      {"plain",
       "glintdoor: cannot enter the gallery directory plain: Not a directory "
       "(error 76)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dir);
    Run({"--gallery", c.dir, "--dropfile", "node1/DOOR.SYS"}, false, "bbs");
    EXPECT_EQ(door_->WaitExit(), 2);
    // The exit can be noticed before the last output has been read from the terminal; settling
    // first lets the exact comparison see all of it.
    door_->Settle(50, 500);
    // Equality, not a search: the line must be everything the door put on the terminal, with no
    // title screen before it.
    EXPECT_EQ(door_->Raw(), c.line);
    EXPECT_FALSE(dir_.Exists("bbs/PORTIVA.ERR"));
  }
}

TEST_F(GlintDoorStartTest, AnUnwritableLogGoesToStderrUnlessThatIsTheCaller) {
  // PORTIVA.ERR cannot be written (a directory stands in its place) in a
  // gallery, where even a bad command line is logged.
  Gallery({"ONE"});
  // A directory cannot be opened for writing as a file, whatever the rights of the user who runs
  // the test.
  ASSERT_EQ(mkdir(dir_.File("PORTIVA.ERR").c_str(), 0755), 0);
  // Makes the drop file missing for the second row and for the run on the caller's terminal
  // further down.
  std::remove(dir_.File("DOOR.SYS").c_str());
  // The shell is there for the redirection of stderr. exec puts the door in the shell's place, so
  // the exit code that WaitExit sees is the door's own.
  const struct {
    const char* what;
    std::string command;
    int exitCode;
    const char* line;
  } cases[] = {
      {"bad option", "exec \"" GLINTDOOR_PATH "\" --bogus 2>err.txt", 2, " 2  in Line 1 "},
      {"missing drop file", "exec \"" GLINTDOOR_PATH "\" GLINTRA.CFG /FD 2>err.txt", 1,
       " 53  in Line 30 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PtyProgram::Options options;
    options.argv = {"/bin/sh", "-c", c.command};
    options.cwd = dir_.Path();
    options.env = {{"GLINTRA_CLOCK", kClock}, {"GLINTRA_CONSOLE", ""}};
    door_ = std::make_unique<PtyProgram>(options);
    EXPECT_EQ(door_->WaitExit(), c.exitCode);
    // Other lines may come first, such as the one that says what failed, but the log line must be
    // the last. On stderr it ends with a bare line feed.
    EXPECT_THAT(dir_.Read("err.txt"),
                MatchesRegex("(.|\n)*glintdoor: Portiva: ERROR # " + std::string(c.line) +
                             " ON [0-9-]{10} AT [0-9:]{8}\n"));
  }
  // Stderr on the caller's own terminal: the caller sees no log line; the
  // system log has both.
  Launch(kClock, true, SyslogToFile(dir_.File("syslog.txt")));
  // This run has stderr on the terminal itself, so the door must still end with the missing drop
  // file's code while the screen stays free of both lines.
  EXPECT_EQ(door_->WaitExit(), 1);
  door_->Settle(50, 500);
  EXPECT_EQ(door_->Raw().find("Portiva"), std::string::npos);
  EXPECT_EQ(door_->Raw().find("glintdoor:"), std::string::npos);
  // The whole system log must be these two lines in this order: first what failed, then the line
  // that PORTIVA.ERR could not take.
  EXPECT_THAT(dir_.Read("syslog.txt"),
              MatchesRegex("glintdoor: cannot open the drop file DOOR.SYS: No such file or "
                           "directory \\(error 53\\)\n"
                           "glintdoor: Portiva: ERROR #  53  in Line 30  ON [0-9-]{10} AT "
                           "[0-9:]{8}\n"));
}

// A socket bound to a loopback port that listens not: connecting to it is
// refused at once.
class RefusingPort {
 public:
  // Binds with port 0, which lets the system choose a free port, then asks which one it chose. If
  // either call fails, port_ stays 0, and the test checks for that before it uses the port.
  RefusingPort() {
    // Close-on-exec keeps the descriptor out of the door that the test starts.
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      // The port comes back in network byte order; the command line needs it as an ordinary
      // number.
      port_ = ntohs(address.sin_port);
    }
  }
  // The port stays taken until here, so no other program can start to listen on it while the test
  // counts on a refusal.
  ~RefusingPort() { close(fd_); }
  int Port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Every failure at start-up tells the sysop at once, before the door's
// pause, on stderr (here a file) what failed, the file or value, why and
// the error number; PORTIVA.ERR keeps its own line.
TEST_F(GlintDoorStartTest, StartUpFailuresSayWhatFailedAtOnce) {
  // Must live as long as the test, since the --connect row uses its port in both of its runs.
  const RefusingPort refusing;
  ASSERT_NE(refusing.Port(), 0);
  const std::string connectPort = std::to_string(refusing.Port());
  Gallery({"ONE"});
  // Two lines where the door needs four.
  dir_.Write("SHORT.CFG", "DOOR.SYS\r\nTest BBS\r\n");
  dir_.Write("bad/door32.sys",
             "TELNET\r\n5\r\n38400\r\nX\r\n1\r\nJo\r\njo\r\n1\r\n1\r\n1\r\n1\r\n");
  dir_.Write("empty/DOOR.SYS", "");
  // 100 bytes, less than the 128-byte record the message speaks of.
  dir_.Write("short/PCBOARD.SYS", std::string(100, ' '));
  // Writing a file below it makes DOOR.SYS itself a directory.
  dir_.Write("dir/DOOR.SYS/x", "");
  // A good drop file for the --socket and --connect rows, so that the descriptor or the port is
  // what fails there.
  dir_.Write("DOOR.SYS", DoorSys("Jane Caller", "GR"));
  // The rows that end with 2 do not pause; all the others do. The full text of stderr is expected,
  // so a change of wording in the door has to be made here as well.
  const struct {
    const char* what;
    std::string args;
    int exitCode;
    std::string line;  // stderr after "glintdoor: "
    const char* logLine;
    bool pauses;
  } cases[] = {
      {"a missing drop file", "--dropfile nope/DOOR.SYS", 1,
       "cannot open the drop file nope/DOOR.SYS: No such file or directory (error 53)",
       " 53  in Line 30 ", true},
      {"a directory for a drop file", "--dropfile dir/DOOR.SYS", 1,
       "cannot open the drop file dir/DOOR.SYS: it is a directory (error 53)", " 53  in Line 30 ",
       true},
      {"no configuration file", "", 3,
       "no configuration file: the command line names none, and no --dropfile (error 64)",
       " 64  in Line 2 ", true},
      {"a drop file of no known name", "--dropfile CHAIN.TXT", 3,
       "cannot tell the format of the drop file CHAIN.TXT: its name is none the door knows "
       "(error 64)",
       " 64  in Line 3 ", true},
      {"a missing configuration file", "nope.cfg /FD", 1,
       "cannot read the configuration file nope.cfg: No such file or directory (error 53)",
       " 53  in Line 0 ", true},
      {"a short configuration file", "SHORT.CFG /FD", 1,
       "cannot read the configuration file SHORT.CFG: it has fewer than 4 lines (error 62)",
       " 62  in Line 0 ", true},
      {"a damaged DOOR32.SYS", "--dropfile bad/door32.sys", 4,
       "damaged drop file bad/door32.sys: the comm type (line 1) is no number (error 13)",
       " 13  in Line 35 ", true},
      {"an empty DOOR.SYS", "--dropfile empty/DOOR.SYS", 4,
       "damaged drop file empty/DOOR.SYS: the file is empty (error 62)", " 62  in Line 30 ", true},
      {"a short PCBOARD.SYS", "--dropfile short/PCBOARD.SYS", 4,
       "cannot read the drop file short/PCBOARD.SYS: it is shorter than its 128-byte record "
       "(error 62)",
       " 62  in Line 50 ", true},
      {"--socket on a terminal", "--socket 0 --dropfile DOOR.SYS", 2,
       "--socket 0 names no socket: descriptor 0 is a terminal (error 52)", " 52  in Line 1 ",
       false},
      {"--socket on no descriptor", "--socket 987 --dropfile DOOR.SYS", 2,
       "--socket 987 names no socket: descriptor 987 is not open (error 52)", " 52  in Line 1 ",
       false},
      {"--connect to a port that refuses", "--connect " + connectPort + " --dropfile DOOR.SYS", 1,
       "cannot connect to the caller (--connect " + connectPort + "): 127.0.0.1:" + connectPort +
           ": Connection refused (error 57)",
       " 57  in Line 0 ", true},
      {"a bad option", "--node 0 DOOR.SYS", 2,
       "--node needs a number from 1 to 32767 (error 2)\n" + DoorUsageText(), " 2  in Line 1 ",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(dir_.File("PORTIVA.ERR").c_str());
    std::remove(dir_.File("err.txt").c_str());
    // The bad option's line goes on with the usage text, which can bring its own line end; a
    // newline is added just where the row has none. back() needs a line that is not empty.
    const std::string expected = "glintdoor: " + c.line + (c.line.back() == '\n' ? "" : "\n");
    LaunchLoggingErrors(c.args);
    EXPECT_EQ(door_->WaitExit(), c.exitCode) << Screen().Dump();
    EXPECT_EQ(dir_.Read("err.txt"), expected);
    // The system log takes the lines that start with the program's name and no others: for the bad
    // option that is the complaint about --node without the usage text after it.
    EXPECT_EQ(dir_.Read("syslog.txt"), LinesStartingWith(expected, "glintdoor: "));
    EXPECT_THAT(dir_.Read("PORTIVA.ERR"),
                MatchesRegex(std::string("Portiva: ERROR # ") + c.logLine +
                             " ON [0-9]{2}-[0-9]{2}-[0-9]{4} AT [0-9:]{8}\r\n"));
    // The rows without a pause are done; the second run below could not catch their door still
    // waiting.
    if (!c.pauses) continue;
    // On a clock that hardly moves, the pause before the end lasts: the
    // line is there while the door still waits.
    std::remove(dir_.File("err.txt").c_str());
    LaunchLoggingErrors(c.args, "2026-12-23 10:00:00*0.0001");
    // The condition looks at the file and not at the screen. err.txt was just removed and may not
    // exist yet, and a line written in part does not compare equal, so either case simply waits
    // on, up to five seconds.
    EXPECT_TRUE(door_->WaitFor(
        [&](const VtScreen&) {
          return dir_.Exists("err.txt") && test::FileBytes(dir_.File("err.txt")) == expected;
        },
        5000));
    // With the full line already in the file, a door still running proves that the line was
    // written before the pause was over.
    EXPECT_TRUE(door_->Running());
    // Nobody waits for this door to end, so it is let go here, before the next row removes and
    // rewrites the same files.
    door_.reset();
  }
}

// A run-time error after start-up says its line code, the file and why.
TEST_F(GlintDoorStartTest, ARunTimeErrorSaysItsFileAndWhy) {
  // The drop file is good and SETUP.DAT is gone, so the door gets through its start and fails when
  // it needs its own data.
  Gallery({"ONE"});
  std::remove(dir_.File("SETUP.DAT").c_str());
  dir_.Write("DOOR.SYS", DoorSys("Jane Caller", "GR"));
  PtyProgram::Options options;
  options.argv = {"/bin/sh", "-c", "exec \"" GLINTDOOR_PATH "\" --dropfile DOOR.SYS 2>err.txt"};
  options.cwd = dir_.Path();
  options.env = {{"GLINTRA_CONSOLE", ""}, {"GLINTRA_CLOCK", kClock}};
  door_ = std::make_unique<PtyProgram>(options);
  EXPECT_EQ(door_->WaitExit(), 1);
  EXPECT_EQ(dir_.Read("err.txt"),
            "glintdoor: run-time error at line 100: SETUP.DAT: No such file or directory "
            "(error 53)\n");
  EXPECT_THAT(dir_.Read("PORTIVA.ERR"), HasSubstr("Portiva: ERROR #  53  in Line 100  ON "));
}

// The failure line names a directory that holds no gallery; a bad command
// line there leaves no file behind.
TEST_F(GlintDoorStartTest, OutsideAGalleryTheDoorSaysSo) {
  // The door prints its current directory with symbolic links resolved. The expected text needs
  // the same form, or the test would fail wherever the temporary directory is reached through a
  // link.
  const std::string here = std::filesystem::canonical(dir_.Path()).string();
  // SETUP.DAT alone does not make a gallery; the message goes by ANSIINFO.DAT, which is absent
  // here.
  dir_.Write("elsewhere/SETUP.DAT", "\r\n");
  // With --gallery the relative drop file is reported as a full path from the starting directory,
  // because the door has already moved. logged speaks of PORTIVA.ERR in the starting directory, so
  // it is false for that row too.
  const struct {
    const char* what;
    std::string args;
    int exitCode;
    std::string err;
    bool logged;
  } cases[] = {
      {"a missing drop file", "--dropfile nope/DOOR.SYS", 1,
       "glintdoor: cannot open the drop file nope/DOOR.SYS: No such file or directory (error 53)\n"
       "glintdoor: the current directory " +
           here +
           " holds no gallery (no ANSIINFO.DAT): start the door in the gallery or give "
           "--gallery DIR\n",
       true},
      {"a gallery directory without a list", "--gallery elsewhere --dropfile nope/DOOR.SYS", 1,
       "glintdoor: cannot open the drop file " + here +
           "/nope/DOOR.SYS: No such file or directory (error 53)\n"
           "glintdoor: the current directory " +
           here + "/elsewhere holds no gallery (no ANSIINFO.DAT): is --gallery right?\n",
       false},
      {"a bad option", "--bogus", 2,
       "glintdoor: unknown option '--bogus' (error 2)\n" + DoorUsageText(), false},
      {"--socket on a terminal", "--socket 0 --dropfile DOOR.SYS", 2,
       "glintdoor: --socket 0 names no socket: descriptor 0 is a terminal (error 52)\n", false},
  };
  // Present so that the --socket row fails on the descriptor and not on a missing drop file.
  dir_.Write("DOOR.SYS", DoorSys("Jane Caller", "GR"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(dir_.File("PORTIVA.ERR").c_str());
    LaunchLoggingErrors(c.args);
    EXPECT_EQ(door_->WaitExit(), c.exitCode) << Screen().Dump();
    EXPECT_EQ(dir_.Read("err.txt"), c.err);
    EXPECT_EQ(dir_.Read("syslog.txt"), LinesStartingWith(c.err, "glintdoor: "));
    EXPECT_EQ(dir_.Exists("PORTIVA.ERR"), c.logged);
  }
}

// With the sysop's console on the terminal stderr goes to, the line waits
// until the console has given the terminal back, so the drawn screen is not
// torn.
TEST_F(GlintDoorStartTest, OnTheSysopsConsoleTheLineFollowsTheScreen) {
  Gallery({"ONE"});
  // A local run, so the terminal that shows the console also receives stderr.
  Run({"nope.cfg"}, true);
  ASSERT_TRUE(door_->WaitForText("File not found  Aborting")) << Screen().Dump();
  // Has to be checked while the message is on the screen and before the exit is awaited, since the
  // line is expected on this same terminal afterwards.
  EXPECT_EQ(door_->Raw().find("glintdoor:"), std::string::npos);
  EXPECT_EQ(door_->WaitExit(), 1);
  door_->Settle(50, 500);
  // Nothing may follow the line, which shows that it came after the console's last output.
  EXPECT_THAT(door_->Raw(),
              ::testing::EndsWith("glintdoor: cannot read the configuration file "
                                  "nope.cfg: No such file or directory (error 53)\n"));
}

TEST_F(GlintDoorStartTest, HelpAndVersionPrintAndTouchNothing) {
  // Two rows put further words after the option: these must neither start a visit nor be
  // complained of.
  const struct {
    std::vector<std::string> args;
    const char* text;
  } cases[] = {
      {{"--version"}, "glintdoor (Glintra) 1.0.0"},
      {{"-V", "GLINTRA.CFG", "/FD"}, "glintdoor (Glintra) 1.0.0"},
      {{"--help"}, "--dropfile PATH"},
      {{"-h", "--node", "1"}, "Exit codes: 0 an orderly end"},
  };
  // Taken once for all rows, so a file left by any run fails that row and the ones after it. Names
  // are compared, not contents.
  const std::vector<std::string> before = dir_.Names();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    Run(c.args, false);
    EXPECT_EQ(door_->WaitExit(), 0);
    door_->Settle(50, 500);
    EXPECT_THAT(door_->Raw(), HasSubstr(c.text));
    EXPECT_THAT(door_->Raw(), ::testing::Not(HasSubstr("\x1b[")));  // the screen never switched
    EXPECT_EQ(dir_.Names(), before);
  }
}

TEST_F(GlintDoorStartTest, HelpFitsIn79Columns) {
  Run({"--help"}, false);
  EXPECT_EQ(door_->WaitExit(), 0);
  door_->Settle(50, 500);
  const std::string help = door_->Raw();
  EXPECT_THAT(help, HasSubstr("-G, --gallery DIR"));
  size_t lines = 0;
  // Cuts the output at each line feed. A last line without one runs to the end of the text, and
  // the step past it then ends the loop. A carriage return before the line feed would count as a
  // column.
  for (size_t at = 0; at < help.size();) {
    size_t end = help.find('\n', at);
    if (end == std::string::npos) end = help.size();
    const std::string line = help.substr(at, end - at);
    EXPECT_LE(line.size(), 79u) << line;
    ++lines;
    at = end + 1;
  }
  // Keeps the test from passing on empty or cut output, for which the loop would have little or
  // nothing to measure.
  EXPECT_GT(lines, 20u);
}

}  // namespace
}  // namespace glintra
