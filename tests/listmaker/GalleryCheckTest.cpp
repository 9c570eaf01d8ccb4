// glintmak --check run as a sysop runs it, on small galleries made for each
// case: the report's lines, the exit code, and that nothing was written.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "GalleryCheck.h"
#include "GlintMakCommand.h"
#include "RunInChild.h"
#include "TempDir.h"

namespace glintra::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// An ANSIINFO.DAT record of these names.
std::string ListRecord(const std::vector<std::string>& names) {
  std::string record;
  // Padding before cutting gives exactly eight characters whatever the length: ONE gets five
  // blanks, a longer name loses its end, and an empty name makes a blank slot.
  for (const std::string& name : names) record += (name + std::string(8, ' ')).substr(0, 8);
  // A record is 800 bytes, room for 100 names of eight; unused slots are blanks.
  record.resize(800, ' ');
  return record;
}

// n lines of text, CR LF ends.
std::string Lines(int n, const std::string& text = "line") {
  // With the default text a line is six bytes, so Lines(30) makes the 180 bytes that the sound
  // gallery's report shows for TWO.ANS.
  std::string out;
  for (int i = 0; i < n; ++i) out += text + "\r\n";
  return out;
}

// Builds a 128-byte record with the 0x1A end-of-file byte in front, 129 bytes in all. After
// Lines(3), which is 18 bytes, that makes the 147 the SAUCE row expects. The date must be eight
// digits, since it is not padded like the other fields.
std::string Sauce(const std::string& title, const std::string& author, const std::string& group,
                  const std::string& date) {
  auto pad = [](std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
  };
  std::string record = "SAUCE00" + pad(title, 35) + pad(author, 20) + pad(group, 20) + date;
  // What follows the date is zero bytes, not blanks.
  record.resize(128, '\0');
  return "\x1a" + record;
}

// The files of a gallery that passes: two screens, SETUP.DAT, SYSOPMES.DOC.
std::map<std::string, std::string> SoundGallery() {
  // ONE is listed in capitals but its file is one.ans, so even the passing gallery needs a search
  // that ignores case. That file has 14 + 12 = 26 bytes, and its width of 15 comes from moving ten
  // columns right and printing five letters. The first line of SETUP.DAT is empty, which puts
  // PLAYERS.DAT in the gallery itself.
  return {{"ANSIINFO.DAT", ListRecord({"ONE", "TWO"})},
          {"one.ans", "\x1b[1;37mHello\r\n\x1b[10Cthere\r\n"},
          {"TWO.ANS", Lines(30)},
          {"SETUP.DAT", "\r\nnotes\r\n"},
          {"SYSOPMES.DOC", "Send me art!\r\n"}};
}

struct CheckCase {
  const char* Name;
  // Changes the sound gallery in memory before anything is written, so a row states only its
  // difference from it.
  std::function<void(std::map<std::string, std::string>&)> Change;
  // The expected exit code. A warning alone does not make it 1: a screen that is too wide is
  // warned about with 0, a missing one gives 1.
  int Code;
  std::vector<std::string> Has;     // lines or parts of lines the report holds
  std::vector<std::string> HasNot;  // and does not
};

const CheckCase kCases[] = {
    {"a sound gallery",
     [](auto&) {},
     0,
     {"ANSIINFO.DAT  2 screens", "   1  ONE       one.ans             26      2      1     15\n",
      "   2  TWO       TWO.ANS            180     30      2      4\n",
      "SETUP.DAT     PLAYERS.DAT is in this directory\n", "PLAYERS.DAT   none yet",
      "SYSOPMES.DOC  14 bytes\n", "2 screens, 0 missing, 0 warnings\n"},
     {"warning:"}},
    {"a screen missing",
     [](auto& g) { g.erase("TWO.ANS"); },
     1,
     {"   2  TWO       missing              -      -      -      -\n",
      "warning: TWO.ANS (entry 2) is missing: callers see \"File not found!\"\n",
      "2 screens, 1 missing, 1 warning\n"},
     {}},
    {"a screen that is a directory is missing to the door",
     [](auto& g) {
       // The file has to go first, since the next line needs TWO.ANS as the directory that holds
       // x.
       g.erase("TWO.ANS");
       g["TWO.ANS/x"] = "";
     },
     1,
     {"   2  TWO       missing"},
     {}},
    {"a wide screen",
     [](auto& g) {
       // The first line reaches column 70 + 10 = 80 and the second 90; moving back one column at
       // its end does not shrink it, and the widest line is reported. The bytes are 17 + 96 = 113.
       g["TWO.ANS"] = "\x1b[70C0123456789\r\n" + std::string(90, 'x') + "\x1b[1D\r\n";
     },
     0,
     {"   2  TWO       TWO.ANS            113      2      1     90\n",
      "warning: TWO.ANS is 90 columns wide: more than 79 wrap on the caller's screen\n"},
     {}},
    {"an 80-column line counts as wide",
     [](auto& g) { g["TWO.ANS"] = std::string(80, '#'); },
     0,
     {"     1      1     80\n", "TWO.ANS is 80 columns wide"},
     {}},
    {"SAUCE fields, and the record is no line",
     [](auto& g) { g["TWO.ANS"] = Lines(3) + Sauce("Night sky", "Sam", "Glintra", "20261224"); },
     0,
     {"TWO.ANS            147      3      1      4  title \"Night sky\", author \"Sam\", group "
      "\"Glintra\", date 2026-12-24\n"},
     {"warning:"}},
    {"a screen of 21 lines ends in an empty page",
     [](auto& g) { g["TWO.ANS"] = Lines(21); },
     0,
     {"     21      2",
      "warning: TWO.ANS has 21 lines: its last page prompt is followed by an empty page"},
     {}},
    {"an animation goes in one piece",
     [](auto& g) { g["TWO.ANS"] = Lines(40) + "\x1b[a\r\n"; },
     0,
     {"     41     1*", "* moves the cursor: sent in one piece, without page prompts\n"},
     {"empty page"}},
    {"names that are not DOS base names, and one listed twice",
     [](auto& g) {
       // "one" repeats ONE in another case, so entries 1 and 4 count as the same name. ONE itself
       // must not be called a bad name.
       g["ANSIINFO.DAT"] = ListRecord({"ONE", "MY ART", "A.B", "one", "X/Y"});
       // With these files in place the odd names are warned about for their form and not reported
       // as missing.
       g["MY ART.ANS"] = "x";
       g["A.B.ANS"] = "x";
       g["X/Y.ANS"] = "x";
     },
     0,
     {"warning: entry 2 \"MY ART\" is not a DOS base name",
      "warning: entry 3 \"A.B\" is not a DOS base name",
      "warning: entry 5 \"X/Y\" is not a DOS base name", "   5  X/Y       X/Y.ANS    ",
      "warning: one is listed twice (entries 1 and 4)\n"},
     {"\"ONE\" is not", "  missing  "}},
    {"blank slots are closed up as the door closes them",
     [](auto& g) {
       // The names sit in slots 2 and 4 but are numbered 1 and 2, because blank slots do not
       // count.
       g["ANSIINFO.DAT"] = ListRecord({"", "ONE", "", "TWO"});
     },
     0,
     {"   1  ONE ", "   2  TWO "},
     {"warning:"}},
    {"control codes in a name are shown as glyphs",
     [](auto& g) {
       // The escape byte must come out as the arrow glyph, and the row also demands that no raw
       // escape appears anywhere in the report.
       g["ANSIINFO.DAT"] = ListRecord({"ONE", "\x1b[2J"});
       g["\x1b[2J.ANS"] = "x";
     },
     0,
     {"   2  \xe2\x86\x90[2J  ", "is not a DOS base name"},
     {"\x1b"}},
    {"a damaged PLAYERS.DAT",
     [](auto& g) { g["PLAYERS.DAT"] = std::string(43 * 2 + 5, 'p'); },
     1,
     {"PLAYERS.DAT   2 callers\n",
      "warning: PLAYERS.DAT is damaged: 91 bytes, not whole records of 43 (5 bytes left over "
      "after the last whole record)\n"},
     {}},
    {"one caller",
     [](auto& g) { g["PLAYERS.DAT"] = std::string(43, 'p'); },
     0,
     {"PLAYERS.DAT   1 caller\n"},
     {"warning:"}},
    {"PLAYERS.DAT of whole records in the directory SETUP.DAT names",
     [](auto& g) {
       // The directory and the file name are joined as they stand, so the closing slash matters:
       // the row with plain "data" ends up at dataPLAYERS.DAT.
       g["SETUP.DAT"] = "data/\r\n";
       g["data/PLAYERS.DAT"] = std::string(43 * 3, 'p');
     },
     0,
     {"SETUP.DAT     PLAYERS.DAT is \"data/PLAYERS.DAT\"\n", "PLAYERS.DAT   3 callers\n"},
     {"warning:"}},
    {"SETUP.DAT names a directory that is not there",
     [](auto& g) { g["SETUP.DAT"] = "/nowhere/at/all/\r\n"; },
     1,
     {"warning: PLAYERS.DAT \"/nowhere/at/all/PLAYERS.DAT\" cannot be made: Path not found (error "
      "76)\n"},
     {}},
    {"SETUP.DAT's directory without its separator",
     [](auto& g) { g["SETUP.DAT"] = "data\r\n"; },
     0,
     {"warning: SETUP.DAT line 1 \"data\" does not end in / or \\: the bookmarks go to "
      "\"dataPLAYERS.DAT\"\n"},
     {}},
    {"no SETUP.DAT",
     [](auto& g) { g.erase("SETUP.DAT"); },
     1,
     {"warning: SETUP.DAT is missing: the door stops at start with error 53\n"},
     {"PLAYERS.DAT   "}},
    {"an empty SETUP.DAT",
     [](auto& g) { g["SETUP.DAT"] = ""; },
     1,
     {"warning: SETUP.DAT is empty: the door stops at start with error 62"},
     {}},
    {"no SYSOPMES.DOC",
     [](auto& g) { g.erase("SYSOPMES.DOC"); },
     0,
     {"warning: SYSOPMES.DOC is missing: main menu M shows callers \"File not found!\"\n"},
     {}},
    {"no ANSIINFO.DAT",
     [](auto& g) { g.erase("ANSIINFO.DAT"); },
     1,
     {"warning: ANSIINFO.DAT is missing", "0 screens, 0 missing, 1 warning\n"},
     {"ANSIINFO.DAT  "}},
    {"an empty list",
     [](auto& g) { g["ANSIINFO.DAT"] = ListRecord({}); },
     0,
     {"ANSIINFO.DAT  0 screens\n", "warning: the list is empty"},
     {"NAME"}},
    {"an empty ANSIINFO.DAT, as the form leaves it when F10 is pressed at once",
     [](auto& g) { g["ANSIINFO.DAT"] = ""; },
     0,
     {"ANSIINFO.DAT  0 screens\n",
      "warning: the list is empty: callers see \"Sorry!  No ANSI's to read.\"\n"},
     {"NAME"}},
    {"a damaged ANSIINFO.DAT",
     [](auto& g) { g["ANSIINFO.DAT"] = ListRecord({"ONE"}) + "tail"; },
     1,
     {"warning: ANSIINFO.DAT is damaged: 804 bytes, not whole records of 800", "   1  ONE "},
     {"   2  TWO"}},
    {"an ANSIINFO.DAT shorter than a record holds no names",
     [](auto& g) { g["ANSIINFO.DAT"] = "ONE     TWO"; },
     1,
     {"ANSIINFO.DAT  0 screens\n", "ANSIINFO.DAT is damaged: 11 bytes"},
     {}},
    {"two records: the door shows the first",
     [](auto& g) { g["ANSIINFO.DAT"] = ListRecord({"ONE"}) + ListRecord({"TWO"}); },
     0,
     {"ANSIINFO.DAT  1 screen\n", "   1  ONE ",
      "warning: ANSIINFO.DAT holds 2 records: the door shows the first, glintmak edits the last"},
     {"   1  TWO "}},
};

// Each row gets its own directory, so no file left by one case can change the report of the next.
TEST(GalleryCheck, ReportsEachGalleryAsTheDoorWillShowIt) {
  for (const CheckCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    std::map<std::string, std::string> files = SoundGallery();
    c.Change(files);
    for (const auto& [name, content] : files) dir.Write(name, content);
    // Taken before the run, so that any file the check might make shows up as a difference
    // afterwards.
    const std::vector<std::string> before = dir.Names();

    RunResult r = RunGlintMak(dir.Path(), {"--check"});
    EXPECT_EQ(r.Code, c.Code) << r.Out;
    for (const std::string& part : c.Has) EXPECT_THAT(r.Out, HasSubstr(part));
    for (const std::string& part : c.HasNot) EXPECT_THAT(r.Out, Not(HasSubstr(part)));
    // Warnings belong to the report on standard output; standard error stays empty even when the
    // exit code is 1.
    EXPECT_EQ(r.Err, "");
    // The check writes nothing: the same names and the same bytes.
    EXPECT_EQ(dir.Names(), before);
    for (const auto& [name, content] : files) EXPECT_EQ(dir.Read(name), content) << name;
  }
}

TEST(GalleryCheck, AnUnreadableScreenFailsAsItStopsTheDoor) {
  TempDir dir;
  for (const auto& [name, content] : SoundGallery()) dir.Write(name, content);
  // Another user must be able to enter the directory and read the other files, so that TWO.ANS is
  // the one thing that fails.
  ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
  for (const std::string& name : dir.Names()) ASSERT_EQ(chmod(dir.File(name).c_str(), 0644), 0);
  // This has to follow the loop above, which would give the file its read permission back. Mode 0
  // does not stop root, hence the run as nobody.
  ASSERT_EQ(chmod(dir.File("TWO.ANS").c_str(), 0), 0);
  // The report is checked in the child, which runs the check as nobody, from
  // a copy of the program it may reach wherever the build lies.
  const RunOptions asNobody{.Program = GlintMakForNobody()};
  // The child reports through its exit status, as a failed expectation in another process would
  // not reach this one.
  const int status = RunAsNobody([&] {
    RunResult r = RunGlintMak(dir.Path(), {"--check"}, asNobody);
    const bool said =
        r.Out.find("TWO.ANS (entry 2) cannot be read: Permission denied (error 70)") !=
        std::string::npos;
    return r.Code == 1 && said ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
}

// A FIFO (or a device) where the door wants a file: the check opens nothing
// that is not a regular file, so it never waits for a writer nor reads
// without end, and it says what is there.
TEST(GalleryCheck, NeverWaitsOnAFifoNorReadsADevice) {
  struct Row {
    const char* File;
    bool Fifo;  // else a link to /dev/null
    int Code;
    // The part of the report that must appear. Its wording depends on the file's role: the same
    // FIFO stops the door as PLAYERS.DAT but only costs a menu entry as SYSOPMES.DOC, where the
    // exit code stays 0.
    const char* Warning;
  };
  const Row rows[] = {
      {"ANSIINFO.DAT", true, 1,
       "warning: ANSIINFO.DAT is a FIFO, not a regular file: the door cannot use it as its list\n"},
      {"TWO.ANS", true, 1,
       "warning: TWO.ANS (entry 2) is a FIFO, not a regular file: callers see \"File not "
       "found!\"\n"},
      {"SETUP.DAT", true, 1,
       "warning: SETUP.DAT is a FIFO, not a regular file: the door cannot read it\n"},
      {"data/PLAYERS.DAT", true, 1,
       "warning: PLAYERS.DAT \"data/PLAYERS.DAT\" is a FIFO, not a regular file: the door stops "
       "with error 57\n"},
      {"data/PLAYERS.DAT", false, 1,
       "warning: PLAYERS.DAT \"data/PLAYERS.DAT\" is a character device, not a regular file: the "
       "door stops with error 57\n"},
      {"SYSOPMES.DOC", true, 0,
       "warning: SYSOPMES.DOC is a FIFO, not a regular file: main menu M shows callers \"File not "
       "found!\"\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.File);
    TempDir dir;
    std::map<std::string, std::string> files = SoundGallery();
    // Set before the erase below, so that the row about SETUP.DAT itself still ends up without the
    // regular file; mkfifo fails on a name that exists.
    files["SETUP.DAT"] = "data/\r\n";
    files.erase(row.File);
    for (const auto& [name, content] : files) dir.Write(name, content);
    // No regular file lies under data in these rows, and neither mkfifo nor the link makes a
    // missing parent directory.
    std::filesystem::create_directories(dir / "data");
    if (row.Fifo) {
      ASSERT_EQ(mkfifo(dir.File(row.File).c_str(), 0666), 0);
    } else {
      std::filesystem::create_symlink("/dev/null", dir / row.File);
    }
    // Opening a FIFO to read blocks until a writer comes, and none ever does here; the limit of
    // ten seconds turns such a hang into a failure.
    RunResult r = RunGlintMak(dir.Path(), {"--check"}, {.TimeoutMs = 10000});
    EXPECT_EQ(r.Code, row.Code) << r.Out;
    EXPECT_THAT(r.Out, HasSubstr(row.Warning));
    EXPECT_EQ(r.Err, "");
    struct stat st;
    // lstat looks at the entry itself, where stat would follow the link to the device. The FIFO or
    // link must still be there after the check.
    ASSERT_EQ(lstat(dir.File(row.File).c_str(), &st), 0);
    EXPECT_TRUE(row.Fifo ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode));
  }
}

// Where the door writes (PLAYERS.DAT, or its directory to make it; the
// gallery for PORTIVA.ERR) the user running the check may not: warnings,
// with the hint to check as the BBS's user. Run as nobody (or, for a user
// who is not root, as that user in directories of mode 0555).
TEST(GalleryCheck, SaysWhenTheUserMayNotWriteWhereTheDoorWrites) {
  // The warnings name the user, so the expected texts are put together at run time.
  const std::string user = geteuid() == 0 ? "nobody" : getpwuid(geteuid())->pw_name;
  const std::string hint = " (run the check as the user the BBS runs the door as)\n";
  struct Row {
    const char* Name;
    std::map<std::string, std::string> Extra;
    std::vector<std::string> Warnings;
  };
  const Row rows[] = {
      {"nothing made yet",
       {},
       {"warning: user " + user +
            " may not make PLAYERS.DAT in this directory: the door stops at V with error 70" + hint,
        "warning: user " + user +
            " may not make PORTIVA.ERR in this directory: the door's error reports go to syslog" +
            hint}},
      {"files there, read-only",
       {{"PLAYERS.DAT", std::string(43, 'p')}, {"PORTIVA.ERR", "old\r\n"}},
       {"warning: user " + user +
            " may not write PLAYERS.DAT: the door stops with error 70 when a caller leaves the "
            "viewer" +
            hint,
        "warning: user " + user +
            " may not write PORTIVA.ERR: the door's error reports go to syslog" + hint}},
      {"PLAYERS.DAT in a directory of its own",
       {{"SETUP.DAT", "data/\r\n"}, {"data/x", ""}},
       {"warning: user " + user +
        " may not make PLAYERS.DAT in \"data/\": the door stops at V with error 70" + hint}},
  };
  const RunOptions options{.Program = GlintMakForNobody()};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    TempDir dir;
    std::map<std::string, std::string> files = SoundGallery();
    // Assigning replaces an entry that is already there, which the last row needs to put its own
    // SETUP.DAT in place of the sound one.
    for (const auto& [name, content] : row.Extra) files[name] = content;
    for (const auto& [name, content] : files) dir.Write(name, content);
    // Just the rows that bring these files get them read-only; elsewhere they are absent, and the
    // warning is about making them.
    for (const char* name : {"PLAYERS.DAT", "PORTIVA.ERR"}) {
      if (dir.Exists(name)) {
        ASSERT_EQ(chmod(dir.File(name).c_str(), 0444), 0);
      }
    }
    const bool dataDir = dir.Exists("data");
    if (dataDir) {
      ASSERT_EQ(chmod(dir.File("data").c_str(), 0555), 0);
    }
    // Mode 0555 allows listing and entering but not making files, so it can be set only after all
    // files are written.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0555), 0);
    // The report is checked in the child, which runs the check as nobody.
    const int status = RunAsNobody([&] {
      RunResult r = RunGlintMak(dir.Path(), {"--check"}, options);
      bool said = true;
      // All warnings of the row must be there, in any order.
      for (const std::string& w : row.Warnings) said = said && r.Out.find(w) != std::string::npos;
      // Exit code 0 is wanted: a place the user may not write to is warned about but does not fail
      // the gallery.
      if (r.Code == 0 && said) return 0;
      // The parent sees just the status, so the child prints the report itself to show what went
      // wrong.
      std::fprintf(stderr, "exit %d, report:\n%s", r.Code, r.Out.c_str());
      return 1;
    });
    // Write permission comes back before the status is checked and before dir goes out of scope,
    // because entries of a 0555 directory cannot be removed by an ordinary owner.
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    if (dataDir) {
      ASSERT_EQ(chmod(dir.File("data").c_str(), 0755), 0);
    }
    EXPECT_EQ(status, 0) << "exit 0 and the warnings, for user " << user;
  }
}

TEST(GalleryCheck, TakesTheGalleryDirectoryAsAWord) {
  TempDir dir;
  for (const auto& [name, content] : SoundGallery()) dir.Write(name, content);
  // Started from the root directory, the check can find the gallery only through the word it is
  // given.
  RunResult r = RunGlintMak("/", {"--check", dir.Path()});
  EXPECT_EQ(r.Code, 0);
  EXPECT_THAT(r.Out, HasSubstr("2 screens, 0 missing, 0 warnings"));

  // A directory that cannot be opened is an error on standard error with code 1, unlike the usage
  // errors, which give 2.
  r = RunGlintMak("/", {"--check", dir / "nothing-here"});
  EXPECT_EQ(r.Code, 1);
  EXPECT_THAT(r.Err, HasSubstr("nothing-here: No such file or directory"));
}

TEST(GalleryCheck, ShippedDemoGalleryIsSound) {
  RunResult r = RunGlintMak(SOURCE_DIR "/demo", {"--check"});
  EXPECT_EQ(r.Code, 0) << r.Out;
  // The blank before the 0 matters: without it "10 missing" would match too. The number of screens
  // is left open, so the demo may grow.
  EXPECT_THAT(r.Out, HasSubstr(" 0 missing, 0 warnings\n"));
}

TEST(GlintMakOptions, HelpVersionAndUsageErrors) {
  TempDir dir;
  struct Row {
    std::vector<std::string> Args;
    int Code;
    // Parts of the text to look for on each stream; an empty string means that the stream must be
    // empty.
    std::string Out, Err;
  };
  const Row rows[] = {
      {{"--version"}, 0, "glintmak (Glintra) " GLINTRA_VERSION "\n", ""},
      {{"-V"}, 0, "glintmak (Glintra) " GLINTRA_VERSION "\n", ""},
      {{"--help"}, 0, "--check [DIR]", ""},
      {{"-h"}, 0, "F1 help, F3 save, F10 leave", ""},
      {{"--bogus"}, 2, "", "unrecognized option '--bogus'"},
      {{"stray"}, 2, "", "a directory goes with --check"},
      {{"--check", "a", "b"}, 2, "", "--check takes one directory"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Args.front());
    RunResult r = RunGlintMak(dir.Path(), row.Args);
    EXPECT_EQ(r.Code, row.Code);
    if (row.Out.empty()) {
      EXPECT_EQ(r.Out, "");
    } else {
      EXPECT_THAT(r.Out, HasSubstr(row.Out));
    }
    if (row.Err.empty()) {
      EXPECT_EQ(r.Err, "");
    } else {
      EXPECT_THAT(r.Err, HasSubstr(row.Err));
      // A usage error prints the usage after its message, both on standard error.
      EXPECT_THAT(r.Err, HasSubstr("Usage: glintmak"));
    }
    // The directory serves all rows, so a file made by one run would fail the rows after it as
    // well.
    EXPECT_TRUE(dir.Names().empty()) << "no ANSIINFO.DAT made";
  }
}

// The width is the highest column, counted from 1, in which something was printed; where the
// cursor ends does not matter. In "abcdef", three back, "x", the x lands on column 4 and the width
// stays 6. A tab from column 1 leads to column 9, so the x after it makes 9. A move right counts
// only once something is printed there: ten right alone gives 0, with an x it gives 11.
TEST(GalleryCheck, LineWidthFollowsTheCursor) {
  struct Row {
    const char* Line;
    int Width;
  };
  const Row rows[] = {
      {"", 0},
      {"abc", 3},
      {"\x1b[1;33;44mabc\x1b[0m", 3},  // colours take no room
      {"\x1b[10Cx", 11},
      {"\x1b[Cx", 2},  // no count is one
      {"abcdef\x1b[3Dx", 6},
      {"abc\x1b[10D\x1b[Dx", 3},  // never left of column 1
      {"ab\rc", 2},
      {"abc\b\bX", 3},
      {"\tx", 9},
      {"\x1b[5;70Hx", 70},
      {"\x1b[70Gxy", 71},
      {"\x1b[sabc\x1b[ux", 3},
      {"\x1b[10C", 0},  // a move alone prints nothing
      {"\x1b[K\x1b[2J\x1b[?7hab", 2},
      {"\xdb\xdb\xb0", 3},  // code page 437 blocks are one column each
      {"ab\x1b[5", 2},      // a sequence cut off at the end
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Line);
    EXPECT_EQ(LineWidth(row.Line), row.Width);
  }
}

}  // namespace
}  // namespace glintra::test
