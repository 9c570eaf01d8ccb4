// The gallery list, the callers' records and saving bookmarks from many
// nodes at once.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Door.h"
#include "DosFile.h"
#include "Gallery.h"
#include "PlayerIndex.h"
#include "PtyProgram.h"
#include "RunInChild.h"
#include "RunTimeError.h"

namespace glintra {
namespace {

using test::TempDir;

// Builds the 800-byte record that DecodeGalleryRecord takes: 100 slots of 8 bytes, blank padded. A
// slot longer than 8 characters is cut, and an empty one becomes 8 blanks, which is how the tests
// make a hole. {"ONE", "TWO"} gives "ONE" and 5 blanks, "TWO" and 5 blanks, then 784 blanks.
std::string ListRecord(const std::vector<std::string>& slots) {
  std::string record;
  for (const std::string& slot : slots) {
    std::string s = slot;
    s.resize(8, ' ');
    record += s;
  }
  record.resize(800, ' ');
  return record;
}

// The decoded list counts from 1, like the record numbers of PLAYERS.DAT, so the array has one
// element more than there are slots and list[i] is compared with files[i - 1]. The return value is
// the number of names kept, not the position of the last slot used: "ONE", "", "TWO" gives 2.
TEST(GalleryListTest, SlotsBecomeScreenFileNames) {
  struct Case {
    const char* name;
    std::vector<std::string> slots;
    std::vector<std::string> files;
  } cases[] = {
      {"three names", {"A", "B", "C"}, {"A.ANS", "B.ANS", "C.ANS"}},
      {"blanks around a name", {"  ABC   "}, {"ABC.ANS"}},
      {"eight characters", {"SUNSET12"}, {"SUNSET12.ANS"}},
      {"a hole is closed up", {"ONE", "", "TWO"}, {"ONE.ANS", "TWO.ANS"}},
      {"bytes above 127 kept",
       {"\x8e"
        "B"},
       {"\x8e"
        "B.ANS"}},
      {"all blank", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<std::string, kGallerySlots + 1> list;
    int count = DecodeGalleryRecord(ListRecord(c.slots), list);
    ASSERT_EQ(count, static_cast<int>(c.files.size()));
    for (int i = 1; i <= count; ++i) EXPECT_EQ(list[i], c.files[i - 1]);
  }
  // All 100 slots in use is the upper limit: the last name must land in element 100, the final
  // element of the array.
  std::vector<std::string> full;
  for (int i = 1; i <= 100; ++i) full.push_back("S" + std::to_string(i));
  std::array<std::string, kGallerySlots + 1> list;
  EXPECT_EQ(DecodeGalleryRecord(ListRecord(full), list), 100);
  EXPECT_EQ(list[100], "S100.ANS");
}

// Screen names are DOS base names: a list entry that is a path, or could
// climb out of the gallery, is never opened (the viewer shows it as a
// missing screen).
TEST(GalleryListTest, EntriesThatArePathsAreNoScreenFiles) {
  // The slot "A." becomes "A..ANS" and is accepted, while "A..B" is refused, so looking for two
  // dots anywhere in the finished name would be too strict. Every slot here has at most 8
  // characters, so ListRecord cuts none of them and the expected name is simply the slot with
  // ".ANS" added.
  struct Case {
    const char* slot;
    bool file;
  } cases[] = {
      {"SUNSET", true},
      {"SUNSET12", true},
      {"X.ANS", true},
      {"A.B", true},
      {".HIDDEN", true},
      {"A.", true},
      {"-RF", true},
      {"\x8e"
       "B",
       true},
      {"../SECRE", false},
      {"/ETC/PAS", false},
      {"..\\SECRE", false},
      {"ART/ONE", false},
      {"ART\\ONE", false},
      {"C:SECRET", false},
      {"C:", false},
      {"..", false},
      {"A..B", false},
      {"...", false},
      {"/", false},
      {"\\", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    std::array<std::string, kGallerySlots + 1> list;
    // The count is 1 even for a refused entry: decoding does not filter paths, and
    // IsScreenFileName decides separately. Dropping such an entry while decoding would shift the
    // numbers of the screens after it.
    ASSERT_EQ(DecodeGalleryRecord(ListRecord({c.slot}), list), 1);
    EXPECT_EQ(list[1], std::string(c.slot) + ".ANS") << "the entry keeps its place in the list";
    EXPECT_EQ(IsScreenFileName(list[1]), c.file);
  }
}

// Runs each test with a fresh temporary directory as the current one, because the code under test
// is given bare names such as PLAYERS.DAT. The current directory and Gallery() are shared by the
// whole process, so both are set up again for each test.
class GalleryFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // On success getcwd returns the buffer it was given, so comparing the two pointers is the
    // check for failure.
    ASSERT_EQ(getcwd(oldCwd_, sizeof oldCwd_), oldCwd_);
    ASSERT_EQ(chdir(dir_.Path().c_str()), 0);
    Gallery() = GalleryState();
  }
  // Moves back before dir_ is destroyed, since members outlive TearDown; the process is then no
  // longer inside the temporary directory when that goes away.
  void TearDown() override { ASSERT_EQ(chdir(oldCwd_), 0); }

  TempDir dir_;
  char oldCwd_[4096];
};

TEST_F(GalleryFilesTest, LoadGalleryReadsTheFirstRecordAndCreatesAMissingList) {
  LoadGallery();
  EXPECT_EQ(Gallery().GalleryCount, 0);
  ASSERT_TRUE(dir_.Exists("ANSIINFO.DAT"));
  EXPECT_EQ(dir_.Read("ANSIINFO.DAT"), "");

  // One byte short of a whole record: names that could be read in full still do not count unless
  // all 800 bytes are there.
  dir_.Write("ANSIINFO.DAT", ListRecord({"ONE", "TWO"}).substr(0, 799));
  LoadGallery();
  EXPECT_EQ(Gallery().GalleryCount, 0) << "a short file holds no names";

  // Bytes after the first record (not written by the list maker) are not the list.
  dir_.Write("ANSIINFO.DAT", ListRecord({"ONE", "TWO"}) + ListRecord({"X", "Y", "Z"}) + "tail");
  LoadGallery();
  EXPECT_EQ(Gallery().GalleryCount, 2);
  EXPECT_EQ(Gallery().GalleryList[2], "TWO.ANS");
}

TEST_F(GalleryFilesTest, LowerCaseFileNamesAreFound) {
  dir_.Write("ansiinfo.dat", ListRecord({"ART"}));
  // The first line is blank, which means no data directory, so PlayersPath is the bare file name.
  dir_.Write("setup.dat", " \r\n");
  ReadSetup();
  EXPECT_EQ(Gallery().PlayersPath, "PLAYERS.DAT");
  LoadGallery();
  EXPECT_EQ(Gallery().GalleryCount, 1);
}

// Only the first line counts. The blanks around it go, but its trailing backslash stays, and
// PLAYERS.DAT is appended directly to it.
TEST_F(GalleryFilesTest, SetupGivesTheDirectoryOfPlayersDat) {
  dir_.Write("SETUP.DAT", "  data\\  \r\nnot used\r\n");
  ReadSetup();
  EXPECT_EQ(Gallery().DataDir, "data\\");
  EXPECT_EQ(Gallery().PlayersPath, "data\\PLAYERS.DAT");
}

// A missing file and an empty one must stay distinguishable: 53 when SETUP.DAT is not there, 62
// when it is there but has no line to read.
TEST_F(GalleryFilesTest, SetupErrorsCarryTheirNumbers) {
  try {
    ReadSetup();
    FAIL() << "no error for a missing SETUP.DAT";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.Number(), 53);
  }
  dir_.Write("SETUP.DAT", "");
  try {
    ReadSetup();
    FAIL() << "no error for an empty SETUP.DAT";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.Number(), 62);
  }
}

// A record is 43 bytes with no line end: 30 for the name, 3 for the bookmark, 10 for the date,
// each left-aligned and blank padded. Bookmark 7 is stored as "7" and two blanks, while 100 fills
// its field and touches the date. The fixed size matters because record n is found at byte (n - 1)
// * 43.
TEST(PlayerRecordTest, FieldsArePaddedAndCut) {
  EXPECT_EQ(MakePlayerRecord("John Smith", 7, "12-23-2026"),
            "John Smith                    7  12-23-2026");
  EXPECT_EQ(MakePlayerRecord("A", 100, "01-02-2027"),
            "A                             10001-02-2027");
  std::string longName(35, 'x');
  EXPECT_EQ(MakePlayerRecord(longName, 0, "12-23-2026"), std::string(30, 'x') + "0  12-23-2026");
  EXPECT_EQ(MakePlayerRecord("A", 0, "").size(), 43u);
}

// Blanks are ignored on both sides of the comparison: the stored name has leading ones, the name
// asked for a trailing one. The 7 bytes of "partial" are no record, so Count stays 3. Record comes
// back exactly as stored, and RecNo 0 means not found.
TEST_F(GalleryFilesTest, CallersAreFoundIgnoringCaseAndBlanks) {
  std::string file = MakePlayerRecord("FIRST CALLER", 4, "01-01-2026") +
                     MakePlayerRecord("  JANE DOE", 9, "02-02-2026") +
                     MakePlayerRecord("jane doe", 2, "03-03-2026");
  dir_.Write("PLAYERS.DAT", file + "partial");
  PlayerLookup found = LookUpPlayer("PLAYERS.DAT", "Jane Doe ");
  EXPECT_EQ(found.RecNo, 2) << "the first match wins";
  EXPECT_EQ(found.Count, 3);
  EXPECT_EQ(found.Record, file.substr(43, 43));
  EXPECT_EQ(LookUpPlayer("PLAYERS.DAT", "Nobody").RecNo, 0);
}

TEST_F(GalleryFilesTest, StoringRewritesTheCallersRecordOrAppendsOverAPartialTail) {
  std::string first = MakePlayerRecord("FIRST CALLER", 4, "01-01-2026");
  std::string second = MakePlayerRecord("SECOND CALLER", 12, "01-01-2026");
  dir_.Write("PLAYERS.DAT", first + second + "broken");

  // The second argument is the name to look for, the third the name written into the record.
  // Rewriting record 2 touches only its own 43 bytes, so the partial tail after it stays.
  EXPECT_EQ(StorePlayerBookmark("PLAYERS.DAT", "second caller", "SECOND CALLER", 13, "12-23-2026"),
            2);
  EXPECT_EQ(dir_.Read("PLAYERS.DAT"),
            first + MakePlayerRecord("SECOND CALLER", 13, "12-23-2026") + "broken");

  // Two whole records take 86 bytes, so the new one starts at byte 86, over "broken". Appending at
  // the real end of the file instead would put it 6 bytes off the 43-byte grid.
  EXPECT_EQ(StorePlayerBookmark("PLAYERS.DAT", "New One", "New One", 4, "12-23-2026"), 3);
  std::string third = MakePlayerRecord("New One", 4, "12-23-2026");
  EXPECT_EQ(dir_.Read("PLAYERS.DAT").substr(86), third);
  EXPECT_EQ(StorePlayerBookmark("PLAYERS.DAT", "NEW ONE", "New One", 6, "12-23-2026"), 3)
      << "a second save in the same visit rewrites the same record";
  EXPECT_EQ(dir_.Read("PLAYERS.DAT").size(), 3u * 43u);

  // A name longer than the 30 characters of the record is found by them.
  const std::string longName = "Bartholomew Fitzgerald-Worthington III";
  EXPECT_EQ(StorePlayerBookmark("PLAYERS.DAT", longName, longName, 2, "12-23-2026"), 4);
  EXPECT_EQ(StorePlayerBookmark("PLAYERS.DAT", longName, longName, 3, "12-23-2026"), 4);
  EXPECT_EQ(LookUpPlayer("PLAYERS.DAT", longName).RecNo, 4);
  EXPECT_EQ(dir_.Read("PLAYERS.DAT").size(), 4u * 43u);
}

// Callers spread over several blocks of the read: the first match wins
// wherever it lies, and a new caller goes after the last whole record.
TEST_F(GalleryFilesTest, LookUpFindsCallersInEveryBlockOfALargeFile) {
  std::string file;
  for (int n = 1; n <= 3100; ++n) {
    std::string name = "Caller " + std::to_string(n);
    if (n == 1600 || n == 3000) name = n == 1600 ? "  TWIN  " : "twin";
    if (n == 3100) name = "Last One";
    // The remainder keeps the bookmark within its three-character field.
    file += MakePlayerRecord(name, n % 1000, "01-01-2026");
  }
  dir_.Write("PLAYERS.DAT", file + "torn");
  // 1524 records of 43 bytes make 65,532 bytes, the most whole records that fit in 65,536, so
  // 1524/1525 and 3048/3049 test both sides of that count and of its double. "Caller" must find
  // nothing although thousands of names begin with it, and neither must an empty name.
  struct Case {
    const char* name;
    int64_t recNo;
  } cases[] = {
      {"caller 1", 1},       {"CALLER 1524", 1524},
      {"caller 1525", 1525}, {"Caller 3048", 3048},
      {"Caller 3049", 3049}, {" last one ", 3100},
      {"Twin", 1600},        {"Caller 3101", 0},
      {"Caller", 0},         {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerLookup found = LookUpPlayer("PLAYERS.DAT", c.name);
    EXPECT_EQ(found.Count, 3100);
    EXPECT_EQ(found.RecNo, c.recNo);
    if (c.recNo != 0) {
      EXPECT_EQ(found.Record, file.substr((c.recNo - 1) * 43, 43));
    }
  }
  // Record 3000 also holds this name and must stay as it is; the comparison of the whole file
  // below covers that. The new caller then becomes record 3101, in place of the torn tail.
  EXPECT_EQ(StorePlayerBookmark("PLAYERS.DAT", "twin", "TWIN", 5, "12-23-2026"), 1600);
  EXPECT_EQ(StorePlayerBookmark("PLAYERS.DAT", "New", "New", 5, "12-23-2026"), 3101);
  EXPECT_EQ(dir_.Read("PLAYERS.DAT"),
            file.substr(0, 1599 * 43) + MakePlayerRecord("TWIN", 5, "12-23-2026") +
                file.substr(1600 * 43) + MakePlayerRecord("New", 5, "12-23-2026"));
}

// Between a caller's look-up at start-up and the save on Q, other nodes
// save their callers. The save looks again only at what can have changed
// since, and must still land on the caller's own record: the one another
// node made for the same caller meanwhile, the one found before, or, when
// the file is not the one looked at before, wherever the caller is now.
TEST_F(GalleryFilesTest, ASaveFindsWhatOtherNodesDidSinceTheLookUp) {
  const std::string base = MakePlayerRecord("OLD ONE", 1, "01-01-2026") +
                           MakePlayerRecord("Jane Doe", 7, "01-01-2026") +
                           MakePlayerRecord("OLD TWO", 2, "01-01-2026");
  // Passes no earlier look-up, so each of these saves does its own search, as a node with its own
  // caller would.
  auto otherNode = [](const char* name) {
    StorePlayerBookmark("PLAYERS.DAT", name, name, 9, "12-22-2026");
  };
  // Renaming a new file over the old one leaves the same path naming a different file, which
  // writing the contents in place would not do. A record number found earlier then says nothing
  // reliable about the new file.
  auto replaceFile = [&](const std::string& content) {
    dir_.Write("PLAYERS.NEW", content);
    ASSERT_EQ(rename("PLAYERS.NEW", "PLAYERS.DAT"), 0);
  };
  struct Case {
    const char* name;
    const char* caller;
    std::function<void()> meanwhile;
    int64_t recNo;   // where the save goes
    size_t records;  // in the file after it
  } cases[] = {
      {"a new caller, nobody else", "New Caller", [] {}, 4, 4},
      {"another node adds the same new caller", "New Caller", [&] { otherNode("NEW CALLER"); }, 4,
       4},
      {"other callers, then the same one", "New Caller",
       [&] {
         otherNode("Someone");
         otherNode("Another");
         otherNode(" new caller");
       },
       6, 6},
      {"other callers only", "New Caller",
       [&] {
         otherNode("Someone");
         otherNode("Another");
       },
       6, 6},
      {"a caller found before, others added", "jane doe", [&] { otherNode("Someone"); }, 2, 4},
      {"a copy holding the new caller put in place of the file", "New Caller",
       [&] {
         replaceFile(base.substr(0, 43) + MakePlayerRecord("NEW CALLER", 3, "01-01-2026") +
                     base.substr(43));
       },
       2, 4},
      {"the file cut back and the new caller added", "New Caller",
       [&] {
         // Only record 1 is left, so the other node's save makes the caller record 2, a position
         // that belonged to somebody else at the time of the look-up.
         ASSERT_EQ(truncate("PLAYERS.DAT", 43), 0);
         otherNode("New Caller");
       },
       2, 2},
      {"the caller's record written over by another", "jane doe",
       [&] {
         // Writes records directly instead of through StorePlayerBookmark. Record 2, where the
         // look-up found the caller, now holds another name, and the caller sits in record 5. The
         // save must check the name before it writes, or it would overwrite OLD THREE.
         RecordFile file("PLAYERS.DAT", 43);
         file.Write(2, MakePlayerRecord("OLD THREE", 5, "01-01-2026"));
         file.Write(5, MakePlayerRecord("JANE DOE", 5, "01-01-2026"));
       },
       5, 5},
  };
  // Each case with no PLAYERS.IDX at the start, and with a current one,
  // which the other nodes' saves keep up to date.
  for (bool indexed : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (indexed ? ", with an index" : ""));
      // Every case ends with a save that leaves an index, so the one from the case before has to
      // go. The result is ignored because the first time there is none.
      std::remove("PLAYERS.IDX");
      dir_.Write("PLAYERS.DAT", base);
      if (indexed) RefreshPlayerIndex("PLAYERS.DAT");
      const PlayerLookup seen = LookUpPlayer("PLAYERS.DAT", c.caller);
      EXPECT_EQ(seen.ByIndex, indexed);
      c.meanwhile();
      EXPECT_EQ(StorePlayerBookmark("PLAYERS.DAT", c.caller, c.caller, 12, "12-23-2026", seen),
                c.recNo);
      const std::string file = dir_.Read("PLAYERS.DAT");
      ASSERT_EQ(file.size(), c.records * 43);
      std::map<std::string, int> names;
      for (size_t at = 0; at < file.size(); at += 43) {
        // Counts names in the form in which they are compared, so "NEW CALLER" and " new caller"
        // would show up as two records of one caller.
        ++names[UpperAscii(TrimBlanks(file.substr(at, 30)))];
      }
      EXPECT_EQ(names[UpperAscii(c.caller)], 1) << "the caller has one record";
      EXPECT_EQ(file.substr((c.recNo - 1) * 43 + 30, 13), "12 12-23-2026");
      const PlayerLookup after = LookUpPlayer("PLAYERS.DAT", c.caller);
      EXPECT_TRUE(after.ByIndex) << "the save leaves a current index";
      EXPECT_EQ(after.RecNo, c.recNo);
    }
  }
}

// A save that the disk cannot take (here a file-size limit just past the
// 95 records there are) leaves PLAYERS.DAT as it was: whole records only.
TEST_F(GalleryFilesTest, ASaveThatFailsHalfWayLeavesTheFileAsItWas) {
  std::string file;
  for (int n = 1; n <= 95; ++n)
    file += MakePlayerRecord("Caller " + std::to_string(n), n, "01-01-2026");
  // The limit of 4096 leaves room for 11 more bytes, so a 43-byte record can be started at the end
  // of the file but not finished.
  ASSERT_EQ(file.size(), 4085u);
  dir_.Write("PLAYERS.DAT", file);
  auto saveUnderLimit = [&](const std::string& name) {
    // The limit is set in a child process so that it does not stay on the test program. The exit
    // status carries the error number, with 0 for a good save and 98 for a limit that could not be
    // set.
    return test::RunInChild([&] {
      // By default the signal sent for exceeding the file-size limit ends the process. With it
      // ignored the write fails instead, and the save gets the chance to undo its work and report
      // the error.
      IgnoreFileSizeSignal();
      rlimit limit{4096, 4096};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 98;
      try {
        StorePlayerBookmark("PLAYERS.DAT", name, name, 7, "12-23-2026");
      } catch (const RunTimeError& e) {
        return e.Number();
      }
      return 0;
    });
  };
  EXPECT_EQ(saveUnderLimit("A New Caller"), 61);
  EXPECT_EQ(dir_.Read("PLAYERS.DAT"), file);
  // A caller already there is rewritten in place, which needs no room.
  EXPECT_EQ(saveUnderLimit("caller 95"), 0);
  EXPECT_EQ(dir_.Read("PLAYERS.DAT"),
            file.substr(0, 94 * 43) + MakePlayerRecord("caller 95", 7, "12-23-2026"));
}

// The sysop owns the list and the door's user may only read it.
TEST_F(GalleryFilesTest, ReadOnlyFilesAreRead) {
  dir_.Write("ANSIINFO.DAT", ListRecord({"ART"}));
  dir_.Write("PLAYERS.DAT", MakePlayerRecord("JANE", 5, "01-01-2026"));
  std::string players = dir_.File("PLAYERS.DAT");
  ASSERT_EQ(chmod(dir_.File("ANSIINFO.DAT").c_str(), 0444), 0);
  ASSERT_EQ(chmod(players.c_str(), 0444), 0);
  // Lets other users enter the directory but not create files in it, so the reads must work
  // without making anything there.
  ASSERT_EQ(chmod(dir_.Path().c_str(), 0755), 0);
  const int status = test::RunAsNobody([&] {
    LoadGallery();
    return Gallery().GalleryCount == 1 && LookUpPlayer(players, "jane").RecNo == 1 ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
}

TEST_F(GalleryFilesTest, AMissingDataDirectoryIsPathNotFound) {
  try {
    LookUpPlayer("nosuchdir/PLAYERS.DAT", "Anyone");
    FAIL() << "no error for a missing directory";
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.Number(), 76);
  }
}

// Many nodes leave the viewer at the same moment: each child process plays
// one caller through FindCaller (at start-up) and SaveBookmark (on Q).
TEST_F(GalleryFilesTest, ManyNodesSavingAtOnceLoseNoRecord) {
  // "Caller 5" is also among the 24 names below, so one of the nodes has an existing record to
  // rewrite while the others append.
  std::string existing = MakePlayerRecord("OLD CALLER ONE", 3, "01-01-2026") +
                         MakePlayerRecord("OLD CALLER TWO", 8, "01-01-2026") +
                         MakePlayerRecord("Caller 5", 1, "01-01-2026");
  dir_.Write("PLAYERS.DAT", existing);

  std::vector<std::string> callers;
  for (int i = 0; i < 24; ++i) callers.push_back("Caller " + std::to_string(i));
  callers.push_back("Twice New");  // two nodes, one new caller
  callers.push_back("twice new");

  // The pipe serves as a starting gate. Nothing is ever written to it: read returns 0 only once
  // every copy of the write end is closed, so each child closes its own copy and the parent closes
  // the last one after all the forks.
  int barrier[2];
  ASSERT_EQ(pipe(barrier), 0);
  std::vector<pid_t> children;
  for (size_t i = 0; i < callers.size(); ++i) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(barrier[1]);
      int code = 0;
      try {
        // After the fork each child has its own copy of Runtime(), Gallery() and Session(), so the
        // children share nothing but the files, like separate nodes. The fixed clock makes the
        // saved date predictable.
        Runtime().TheClock = std::make_unique<SimulatedClock>(DateTime{2026, 12, 23, 10, 0, 0});
        Gallery().PlayersPath = "PLAYERS.DAT";
        Session().UserName = callers[i];
        // Looking up before the wait lets the result go out of date before the save. The parent
        // does not wait for the look-ups, so a slow child may already see records of others; the
        // checks below hold either way.
        FindCaller();
        char go;
        if (read(barrier[0], &go, 1) != 0) code = 3;  // released when the pipe closes
        // The bookmarks run from 11 to 15, so a caller's record must end with 15. Saving five
        // times also tests that a new caller's later saves find the record made by the first.
        for (int pass = 1; pass <= 5; ++pass) {
          Gallery().View.Bookmark = 10 + pass;
          SaveBookmark();
        }
      } catch (...) {
        code = 2;
      }
      // Leaves without running destructors or the rest of the test program; a child that returned
      // normally would carry on as a second copy of the test and clean up the directory the others
      // are using.
      _exit(code);
    }
    children.push_back(pid);
  }
  close(barrier[0]);
  close(barrier[1]);  // every child starts saving now
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  std::string file = dir_.Read("PLAYERS.DAT");
  ASSERT_EQ(file.size() % 43, 0u);
  EXPECT_EQ(file.substr(0, 86), existing.substr(0, 86)) << "other callers' records untouched";
  std::map<std::string, int> seen;
  for (size_t at = 0; at < file.size(); at += 43) {
    std::string record = file.substr(at, 43);
    std::string name = UpperAscii(TrimBlanks(record.substr(0, 30)));
    ++seen[name];
    if (name.rfind("OLD CALLER", 0) != 0) {
      EXPECT_EQ(record.substr(30), "15 12-23-2026") << name;
    }
  }
  // Two old callers, the 24 numbered ones, and one record for both spellings of "Twice New" make
  // 27 records, or 1161 bytes. "Caller 5" adds none, as it is already one of the 24.
  EXPECT_EQ(file.size(), (2 + 24 + 1) * 43u);
  for (const auto& [name, count] : seen) EXPECT_EQ(count, 1) << name;
  for (const std::string& caller : callers) EXPECT_EQ(seen.count(UpperAscii(caller)), 1u) << caller;
  EXPECT_EQ(file.substr(86, 43), MakePlayerRecord("Caller 5", 15, "12-23-2026"))
      << "an existing caller keeps its record number";
  // The first save made PLAYERS.IDX, every later one kept it up to date.
  const PlayerIndexInfo index = InspectPlayerIndex("PLAYERS.DAT");
  EXPECT_TRUE(index.Current);
  EXPECT_EQ(index.Entries, file.size() / 43);
  for (const std::string& caller : callers) {
    const PlayerLookup found = LookUpPlayer("PLAYERS.DAT", caller);
    EXPECT_TRUE(found.ByIndex) << caller;
    EXPECT_EQ(found.Record.substr(30), "15 12-23-2026") << caller;
  }
}

}  // namespace
}  // namespace glintra
