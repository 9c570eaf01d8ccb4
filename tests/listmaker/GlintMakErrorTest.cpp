// Failing saves and loads of the real glintmak: the DOS ERROR box, the
// retry of the failing step, and the end at the third error.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "GlintMakCommand.h"
#include "MakerRun.h"

namespace glintra::test {
namespace {

constexpr const char* kAsNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups";

std::string Repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Waits for the box with its message drawn whole.
bool WaitErrorBox(MakerRun& run, const std::string& message) {
  bool shown = run.Program().WaitFor([&](const VtScreen& s) {
    return s.Text(10, 20, static_cast<int>(message.size())) == message &&
           s.CharAt(14, 44) == U'╝' && s.CharAt(16, 62) == U'┘';
  });
  run.Program().Settle(60);
  return shown;
}

void ExpectErrorBox(const VtScreen& s, const std::string& message) {
  ExpectCells(s, 8, 18, "┌" + Repeat("─", 15) + "┤ DOS ERROR ├" + Repeat("─", 15) + "┐", 0x3E);
  ExpectCells(s, 16, 18, "└" + Repeat("─", 43) + "┘", 0x3E);
  for (int row = 9; row <= 15; ++row) {
    ExpectCells(s, row, 18, "│", 0x3E);
    ExpectCells(s, row, 62, "│", 0x3E);
  }
  ExpectCells(s, 9, 19, Blanks(43), 0x3F);
  ExpectCells(s, 10, 19, " " + message + Blanks(42 - message.size()), 0x3F);
  ExpectCells(s, 11, 19, Blanks(43), 0x3F);
  ExpectCells(s, 12, 35, "╔════════╗", 0x3C);
  ExpectCells(s, 13, 35, "║   OK   ║", 0x3C);
  ExpectCells(s, 14, 35, "╚════════╝", 0x3C);
  for (int row = 12; row <= 14; ++row) {
    ExpectCells(s, row, 19, Blanks(16), 0x3F);
    ExpectCells(s, row, 45, Blanks(17), 0x3F);
  }
  ExpectCells(s, 15, 19, Blanks(43), 0x3F);
  // A solid shadow: blanks in dark grey, right and below.
  for (int row = 9; row <= 17; ++row) ExpectCells(s, row, 63, " ", 0x08);
  ExpectCells(s, 17, 19, Blanks(45), 0x08);
}

bool ScreenIsClear(const VtScreen& s) {
  for (int row = 1; row <= s.Rows(); ++row) {
    if (!s.RowText(row).empty()) return false;
  }
  return true;
}

TEST(GlintMakError, ASaveToAFullDiskShowsTheBoxTwiceThenEnds) {
  std::string before = ListRecord({"KEEP"});
  MakerRun run({.ListFile = before, .HasListFile = true, .Wrapper = "ulimit -f 0"});
  ASSERT_TRUE(run.WaitForm());
  run.Send("new");
  ASSERT_TRUE(run.WaitField(1, "NEW_____"));
  run.Program().ClearRaw();
  run.Send(keys::kF3);
  ASSERT_TRUE(WaitErrorBox(run, "Disk full.  Code  61")) << run.Screen().Dump();
  ExpectErrorBox(run.Screen(), "Disk full.  Code  61");
  EXPECT_NE(run.Program().Raw().find('\x07'), std::string::npos);  // a beep
  // Esc closes the first box; the save is tried again and fails again.
  run.Program().ClearRaw();
  run.Send("\x1b");
  ASSERT_TRUE(run.Program().WaitForRaw("DOS ERROR"));
  ASSERT_TRUE(WaitErrorBox(run, "Disk full.  Code  61")) << run.Screen().Dump();
  ExpectErrorBox(run.Screen(), "Disk full.  Code  61");
  // Enter closes the second; the third failure ends the program silently.
  run.Program().ClearRaw();
  run.Send(keys::kEnter);
  EXPECT_EQ(run.Program().WaitExit(5000), 1);
  EXPECT_TRUE(ScreenIsClear(run.Screen())) << run.Screen().Dump();
  EXPECT_EQ(run.Program().Raw().find("DOS ERROR"), std::string::npos);
  EXPECT_EQ(run.ListFile(), before);
  EXPECT_EQ(run.DirEntries(), std::vector<std::string>{"ANSIINFO.DAT"});
}

// A name typed and F3: the save fails with the disk-full box, Escape asks
// to leave, the box comes back and Enter leaves with 1; the list on disk
// stays as it was throughout and nothing is left beside it.
void ExpectDiskFullKeepsTheList(MakerRun& run, const std::string& before) {
  ASSERT_TRUE(run.WaitForm()) << run.Screen().Dump();
  run.Send("new");
  ASSERT_TRUE(run.WaitField(1, "NEW_____"));
  run.Send(keys::kF3);
  const std::string message = "Disk full.  Code  61";
  ASSERT_TRUE(WaitErrorBox(run, message)) << run.Screen().Dump();
  EXPECT_EQ(run.ListFile(), before);
  EXPECT_EQ(run.DirEntries(), std::vector<std::string>{"ANSIINFO.DAT"});
  run.Program().ClearRaw();
  run.Send("\x1b");
  ASSERT_TRUE(run.Program().WaitForRaw("DOS ERROR"));
  ASSERT_TRUE(WaitErrorBox(run, message)) << run.Screen().Dump();
  run.Send(keys::kEnter);
  EXPECT_EQ(run.Program().WaitExit(5000), 1);
  EXPECT_EQ(run.ListFile(), before);
  EXPECT_EQ(run.DirEntries(), std::vector<std::string>{"ANSIINFO.DAT"});
}

// A size limit of 100 bytes: the save fails whole and the list on disk,
// with the bytes after its first record, stays as it was.
TEST(GlintMakError, ASaveThatDoesNotFitLeavesTheOldListByteForByte) {
  std::string before = ListRecord({"KEEP", "THESE"}) + "bytes after the list";
  MakerRun run({.ListFile = before, .HasListFile = true, .ExecPrefix = "prlimit --fsize=100"});
  ExpectDiskFullKeepsTheList(run, before);
}

// In a gallery directory the program may not write, a list it may write is
// saved where it is. Under a size limit too the list is then the old one or
// the new one, never part of each: here the old one, byte for byte.
TEST(GlintMakError, ASaveInPlaceThatDoesNotFitLeavesTheOldListByteForByte) {
  const std::string before = ListRecord({"KEEP", "THESE"}) + "bytes after the list";
  MakerRun run({.ListFile = before,
                .HasListFile = true,
                .ExecPrefix = std::string(geteuid() == 0 ? kAsNobody : "") + " prlimit --fsize=100",
                .Program = GlintMakForNobody(),
                .ListMode = 0666,
                .DirMode = 0555});
  ExpectDiskFullKeepsTheList(run, before);
}

// ANSIINFO.DAT as a link to a device: a save writes to the device as it is
// (the full device says disk full, the null device takes it) and reads
// nothing from it, so the link and the device stay what they were.
TEST(GlintMakError, AListFileThatIsADeviceIsWrittenWhereItIs) {
  struct Row {
    const char* Device;
    bool Full;
  };
  // A program that read the device without end would run out of room here
  // at once (the sanitizers need their address space whole).
#if defined(__SANITIZE_ADDRESS__)
  const std::string guard;
#else
  const std::string guard = " prlimit --as=1000000000";
#endif
  for (const Row& row : {Row{"/dev/full", true}, Row{"/dev/null", false}}) {
    SCOPED_TRACE(row.Device);
    MakerRun run({.ExecPrefix = std::string(geteuid() == 0 ? kAsNobody : "") + guard,
                  .Program = GlintMakForNobody(),
                  .ListLink = row.Device,
                  .DirMode = 0755});
    ASSERT_TRUE(run.WaitForm()) << run.Screen().Dump();
    run.Send("new");
    ASSERT_TRUE(run.WaitField(1, "NEW_____"));
    run.Send(keys::kF3);
    if (row.Full) {
      const std::string message = "Disk full.  Code  61";
      ASSERT_TRUE(WaitErrorBox(run, message)) << run.Screen().Dump();
      run.Program().ClearRaw();
      run.Send("\x1b");
      ASSERT_TRUE(run.Program().WaitForRaw("DOS ERROR"));
      ASSERT_TRUE(WaitErrorBox(run, message)) << run.Screen().Dump();
      run.Send(keys::kEnter);
      EXPECT_EQ(run.Program().WaitExit(5000), 1);
    } else {
      ASSERT_TRUE(run.Program().WaitForRaw("Saving information"));
      ASSERT_TRUE(run.WaitForm()) << run.Screen().Dump();
      EXPECT_EQ(run.Program().Raw().find("DOS ERROR"), std::string::npos);
      EXPECT_EQ(run.Leave(), 0);
    }
    struct stat link, device;
    ASSERT_EQ(lstat(run.Dir().File("ANSIINFO.DAT").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    ASSERT_EQ(stat(row.Device, &device), 0);
    EXPECT_TRUE(S_ISCHR(device.st_mode));
    EXPECT_EQ(run.DirEntries(), std::vector<std::string>{"ANSIINFO.DAT"});
  }
}

TEST(GlintMakError, AWriteProtectedListFileIsNotReplaced) {
  // Root may write anything: run the program as nobody, in a directory and
  // on a file of its own, from a copy nobody may reach.
  bool root = geteuid() == 0;
  std::string before = ListRecord({"KEEP"});
  MakerRun run({.ListFile = before,
                .HasListFile = true,
                .ExecPrefix = root ? kAsNobody : "",
                .Program = GlintMakForNobody()});
  if (root) {
    ASSERT_EQ(chown(run.Dir().Path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(run.Dir().File("ANSIINFO.DAT").c_str(), 65534, 65534), 0);
  }
  ASSERT_TRUE(run.WaitForm()) << run.Screen().Dump();
  ASSERT_EQ(chmod(run.Dir().File("ANSIINFO.DAT").c_str(), 0444), 0);
  run.Send("new");
  ASSERT_TRUE(run.WaitField(1, "NEW_____"));
  run.Send(keys::kF3);
  const std::string message = "Permission denied.  Code  70";
  ASSERT_TRUE(WaitErrorBox(run, message)) << run.Screen().Dump();
  run.Program().ClearRaw();
  run.Send("a");
  ASSERT_TRUE(run.Program().WaitForRaw("DOS ERROR"));
  ASSERT_TRUE(WaitErrorBox(run, message));
  run.Send("b");
  EXPECT_EQ(run.Program().WaitExit(5000), 1);
  EXPECT_EQ(run.ListFile(), before);
}

TEST(GlintMakError, AFailureCuredAfterTheFirstBoxLetsTheSaveGoThrough) {
  MakerRun run;
  ASSERT_TRUE(run.WaitForm());
  run.Send("abc");
  ASSERT_TRUE(run.WaitField(1, "ABC_____"));
  std::string form = run.Snapshot();
  run.ListFileAsDirectory(true);
  run.Send(keys::kF3);
  const std::string message = "Path/File access error.  Code  75";
  ASSERT_TRUE(WaitErrorBox(run, message)) << run.Screen().Dump();
  ExpectErrorBox(run.Screen(), message);
  run.ListFileAsDirectory(false);
  run.Send("x");  // closes the box and is not typed into the form
  ASSERT_TRUE(run.WaitForm());
  EXPECT_EQ(run.ListFile(), ListRecord({"ABC"}));
  EXPECT_EQ(run.Snapshot(), form);
  EXPECT_EQ(run.Leave(), 0);
}

TEST(GlintMakError, TheErrorCountIsNeverLowered) {
  MakerRun run;
  ASSERT_TRUE(run.WaitForm());
  const std::string message = "Path/File access error.  Code  75";
  run.ListFileAsDirectory(true);
  run.Send(keys::kF3);
  ASSERT_TRUE(WaitErrorBox(run, message));
  run.Program().ClearRaw();
  run.Send("a");
  ASSERT_TRUE(run.Program().WaitForRaw("DOS ERROR"));
  ASSERT_TRUE(WaitErrorBox(run, message));
  run.ListFileAsDirectory(false);
  run.Send("b");
  ASSERT_TRUE(run.WaitForm());
  EXPECT_EQ(run.ListFile(), Blanks(800));
  // Two errors so far: the next one ends the program at once.
  run.ListFileAsDirectory(true);
  run.Program().ClearRaw();
  run.Send(keys::kF3);
  EXPECT_EQ(run.Program().WaitExit(5000), 1);
  EXPECT_EQ(run.Program().Raw().find("DOS ERROR"), std::string::npos);
  EXPECT_TRUE(ScreenIsClear(run.Screen())) << run.Screen().Dump();
}

TEST(GlintMakError, AListFileThatCannotBeOpenedAtStartIsTriedAgain) {
  MakerRun run({.ListFileIsDirectory = true});
  const std::string message = "Path/File access error.  Code  75";
  ASSERT_TRUE(WaitErrorBox(run, message)) << run.Screen().Dump();
  ExpectErrorBox(run.Screen(), message);
  EXPECT_EQ(run.Screen().RowText(1), "");
  EXPECT_EQ(run.Screen().RowText(25), "");
  run.ListFileAsDirectory(false);
  run.Send(keys::kEnter);
  ASSERT_TRUE(run.WaitForm()) << run.Screen().Dump();
  EXPECT_EQ(run.Field(1), "________");
  EXPECT_EQ(run.ListFile(), "");
  EXPECT_EQ(run.Leave(), 0);
}

}  // namespace
}  // namespace glintra::test
