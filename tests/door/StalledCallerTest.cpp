// The real glintdoor on "/FD" with a caller whose terminal stops reading in
// the middle of a large screen, and the sysop watching on a console of
// their own: the door must not hang in the write.
#include <gtest/gtest.h>

#include "GlintDoorFixture.h"

namespace glintra {
namespace {

using test::Pty;

// Lines of art the pseudo-terminal cannot hold all at once; the cursor-up
// makes it an animation, sent to the caller in one piece.
std::string BigArt() {
  std::string art = "BIGART-START\r\n\x1b[A";
  for (int i = 0; i < 4000; ++i) art += std::string(78, '\xb1') + "\r\n";
  return art;
}

class StalledCallerDoorTest : public GlintDoorTest {
 protected:
  void Begin(int minutes, const std::string& clock) {
    dir_.Write("ANSIINFO.DAT", ListRecord({"BIG"}));
    dir_.Write("BIG.ANS", BigArt());
    std::string doorSys = DoorSys("Jane Caller", "GR");
    const std::string sixty = "\r\n3600\r\n60\r\n";
    doorSys.replace(
        doorSys.find(sixty), sixty.size(),
        "\r\n" + std::to_string(minutes * 60) + "\r\n" + std::to_string(minutes) + "\r\n");
    dir_.Write("DOOR.SYS", doorSys);
    original_ = doorSys;
    PtyProgram::Options options;
    options.argv = {GLINTDOOR_PATH, "GLINTRA.CFG", "/FD"};
    options.cwd = dir_.Path();
    options.env = {{"GLINTRA_CLOCK", clock},
                   {"GLINTRA_CONSOLE", console_.SlavePath()},
                   {"TERM", "xterm"},
                   {"LANG", "C.UTF-8"}};
    door_ = std::make_unique<PtyProgram>(options);
    PassTitle();
    door_->Send("V");
    ASSERT_TRUE(AtBox()) << Screen().Dump();
    // From here on the caller's terminal reads nothing.
    door_->Send("S");
  }

  // Reads the sysop's console (never the caller's terminal) until it shows text.
  bool ConsoleShows(const std::string& text, int timeoutMs = 30000) {
    for (int waited = 0; waited < timeoutMs; waited += 20) {
      sysop_.Feed(console_.Read(20));
      for (int row = 1; row <= 25; ++row) {
        if (sysop_.Text(row, 1, 80).find(text) != std::string::npos) return true;
      }
    }
    return false;
  }

  std::string Written() { return dir_.Read("DOOR.SYS"); }

  Pty console_;
  VtScreen sysop_{25, 80, VtScreen::Input::Utf8};
  std::string original_;
};

TEST_F(StalledCallerDoorTest, ACallerWhoStopsReadingIsGoneAfterAMinute) {
  Begin(60, "2026-12-23 10:00:00*20");
  ASSERT_TRUE(ConsoleShows("Carrier lost ...")) << sysop_.Dump();
  EXPECT_EQ(door_->WaitExit(), 0);
  EXPECT_NE(door_->Raw().find("BIGART-START"), std::string::npos);
  EXPECT_NE(Written(), original_);
}

TEST_F(StalledCallerDoorTest, TheTimeLimitEndsTheVisitWhileTheScreenWaits) {
  // Two minutes left at 10:00:30: expired at 10:01:00, half a minute before
  // the stall would count.
  Begin(2, "2026-12-23 10:00:30*5");
  ASSERT_TRUE(ConsoleShows("Sorry, but your time has expired!")) << sysop_.Dump();
  EXPECT_EQ(door_->WaitExit(), 0);
  EXPECT_FALSE(ConsoleShows("Carrier lost", 100));
  EXPECT_NE(door_->Raw().find("BIGART-START"), std::string::npos);
  EXPECT_NE(Written(), original_);
}

}  // namespace
}  // namespace glintra
