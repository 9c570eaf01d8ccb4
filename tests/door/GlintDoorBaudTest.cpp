// The real glintdoor with --baud: a speed out of range is a bad command
// line; a paced visit shows every screen as an unpaced one does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GlintDoorFixture.h"

namespace glintra {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

class GlintDoorBaudTest : public GlintDoorTest {
 protected:
  void Run(const std::vector<std::string>& args) {
    PtyProgram::Options options;
    options.argv = {GLINTDOOR_PATH};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.cwd = dir_.Path();
    options.env["GLINTRA_CLOCK"] = kClock;
    options.env["GLINTRA_CONSOLE"] = "";
    door_ = std::make_unique<PtyProgram>(options);
  }
};

TEST_F(GlintDoorBaudTest, ASpeedOutOfRangeIsABadCommandLine) {
  dir_.Write("DOOR.SYS", DoorSys("Jane Caller", "GR"));
  Gallery({"ONE"});
  for (const char* value : {"110", "230400", "fast", ""}) {
    SCOPED_TRACE(std::string("[") + value + "]");
    std::remove(dir_.File("PORTIVA.ERR").c_str());
    Run({"--baud", value, "GLINTRA.CFG", "/FD"});
    EXPECT_EQ(door_->WaitExit(), 2);
    door_->Settle(50, 500);
    EXPECT_THAT(door_->Raw(),
                HasSubstr("glintdoor: --baud needs a speed from 300 to 115200 bits a second"));
    EXPECT_THAT(dir_.Read("PORTIVA.ERR"),
                MatchesRegex("Portiva: ERROR #  2  in Line 1  ON [0-9-]{10} AT [0-9:]{8}\r\n"));
  }
}

TEST_F(GlintDoorBaudTest, APacedVisitShowsTheSameScreens) {
  dir_.Write("DOOR.SYS", DoorSys("Jane Caller", "GR"));
  Gallery({"ONE", "TWO"});
  Run({"--baud", "9600", "GLINTRA.CFG", "/FD"});
  PassTitle();
  OpenViewer("S", 1, 2);
  ExpectShows(1, 1, "This is screen ONE");
  Command("N", 2, 2);
  ExpectShows(1, 1, "This is screen TWO");
  QuitViewer();
  // A key while a screen still shows more is its skip: the caller waits
  // for the prompt.
  door_->Send("Q");
  ASSERT_TRUE(door_->WaitForText("Press (ENTER) to Continue")) << Screen().Dump();
  ASSERT_TRUE(Shows(9, 30, "Thank you for playing!")) << Screen().Dump();
  door_->Send("\r");
  ASSERT_TRUE(door_->WaitForText("Thank you for using Glintra")) << Screen().Dump();
  EXPECT_EQ(door_->WaitExit(), 0);
}

}  // namespace
}  // namespace glintra
