// The sysop's keys belong to the sysop's console: a caller on the standard
// streams of a gallery installed under /usr/local presses F5 and gets no
// shell, whatever the environment names as the console.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "GlintDoorFixture.h"

namespace glintra {
namespace {

class GlintDoorCallerKeysTest : public GlintDoorTest {};

TEST_F(GlintDoorCallerKeysTest, F5FromTheCallerStartsNoShell) {
  const struct {
    const char* what;
    const char* console;  // GLINTRA_CONSOLE; nullptr: not set
  } cases[] = {
      {"no console named", nullptr},
      {"the controlling terminal named", "/dev/tty"},
      {"the caller's own terminal named", "/dev/stdin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string gallery = "usr/local/share/glintra";
    dir_.Write(gallery + "/node1.cfg", dir_.Path() +
                                           "/usr/local/bbs/node1/DOOR.SYS\r\n"
                                           "Test BBS\r\nTest\r\nSysop\r\n");
    dir_.Write("usr/local/bbs/node1/DOOR.SYS", DoorSys("Jane Caller", "GR"));
    // A shell that leaves a mark if it ever runs.
    const std::string shell = dir_.Write(
        "shell.sh", "#!/bin/sh\ntouch " + dir_.File("SHELL-RAN") + "\nexec /bin/sh \"$@\"\n");
    ASSERT_EQ(chmod(shell.c_str(), 0755), 0);
    dir_.Write(gallery + "/SETUP.DAT", "\r\n");
    dir_.Write(gallery + "/SYSOPMES.DOC", "Hello.\r\n");
    dir_.Write(gallery + "/ANSIINFO.DAT", ListRecord({"ONE"}));
    dir_.Write(gallery + "/ONE.ANS", "screen one\r\n");

    PtyProgram::Options options;
    options.argv = {GLINTDOOR_PATH, dir_.File(gallery + "/node1.cfg"), "/FD"};
    options.cwd = dir_.File(gallery);
    options.env["GLINTRA_CLOCK"] = kClock;
    options.env["TERM"] = "xterm";
    options.env["SHELL"] = shell;
    if (c.console) options.env["GLINTRA_CONSOLE"] = c.console;
    unsetenv("GLINTRA_CONSOLE");  // the test's own environment names none
    door_ = std::make_unique<PtyProgram>(options);

    PassTitle();
    door_->Send("\x1b[15~");  // F5, as xterm sends it
    door_->Send("echo typed-into-a-shell\r");
    door_->Settle(500);
    EXPECT_FALSE(dir_.Exists("SHELL-RAN"));
    // The keys went to the door's menu, which is still up; the session is
    // the caller's: the name and the write-back come from the drop file.
    ASSERT_TRUE(AtMenu()) << Screen().Dump();
    QuitDoor();
    EXPECT_NE(dir_.Read("usr/local/bbs/node1/DOOR.SYS").find("\r\nJane Caller\r\n"),
              std::string::npos);
    EXPECT_NE(dir_.Read("usr/local/bbs/node1/DOOR.SYS"), DoorSys("Jane Caller", "GR"))
        << "written back";
    EXPECT_FALSE(dir_.Exists("SHELL-RAN"));
  }
}

}  // namespace
}  // namespace glintra
