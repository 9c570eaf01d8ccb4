// PLAYERS.IDX: callers are found through it only while it matches
// PLAYERS.DAT as the file is now, found as reading the file finds them, and
// PLAYERS.DAT ends exactly as it would without an index, whatever state the
// index is in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "DosFile.h"
#include "Gallery.h"
#include "PlayerIndex.h"
#include "RunInChild.h"
#include "TempDir.h"

namespace glintra {
namespace {

using test::TempDir;

constexpr const char* kToday = "12-23-2026";

std::string Rec(const std::string& name, int bookmark) {
  return MakePlayerRecord(name, bookmark, "01-01-2026");
}

// What reading the file finds: the first record from `from` on.
int64_t Scan(const std::string& file, std::string_view key, int64_t from) {
  for (int64_t n = from; n * 43 <= static_cast<int64_t>(file.size()); ++n) {
    if (NameFieldIs(file.data() + (n - 1) * 43, key)) return n;
  }
  return 0;
}

// Bytes this process has read so far.
int64_t BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string field;
  int64_t value = 0;
  while (io >> field >> value) {
    if (field == "rchar:") return value;
  }
  return 0;
}

class PlayerIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(getcwd(oldCwd_, sizeof oldCwd_), oldCwd_);
    ASSERT_EQ(chdir(dir_.Path().c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(oldCwd_), 0); }

  // Another program's writes: no lock, no index.
  void Append(const std::string& records) {
    std::ofstream out(dir_.File("PLAYERS.DAT"), std::ios::binary | std::ios::app);
    out << records;
  }
  void WriteInPlace(int64_t recNo, const std::string& record) {
    const int fd = open("PLAYERS.DAT", O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, record.data(), record.size(), (recNo - 1) * 43),
              static_cast<ssize_t>(record.size()));
    close(fd);
    // As a program does a moment later: the door's own save may have been
    // in the same tick of the file system's clock (PlayerIndex.cpp).
    struct stat st;
    ASSERT_EQ(stat("PLAYERS.DAT", &st), 0);
    timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_sec += 1;
    ASSERT_EQ(utimensat(AT_FDCWD, "PLAYERS.DAT", times, 0), 0);
  }
  void ReplaceWith(const std::string& content) {
    dir_.Write("PLAYERS.NEW", content);
    ASSERT_EQ(rename("PLAYERS.NEW", "PLAYERS.DAT"), 0);
  }

  TempDir dir_;
  char oldCwd_[4096];
};

// The same questions asked of the index and of the file, for names that
// differ by blanks, case, tabs, NUL bytes and bytes above 127, from several
// starting records.
TEST_F(PlayerIndexTest, TheIndexFindsWhatReadingTheFileFinds) {
  // Each letter in both cases, and the bytes either side of a to z and A
  // to Z, and the same with the top bit set, which are no letters.
  const std::vector<std::string> names = {"Jane Doe",
                                          " jane doe",
                                          "JANE DOE  ",
                                          "jane  doe",
                                          "\tJane Doe",
                                          "Jane Doe\t",
                                          std::string("jane doe\0\0", 10),
                                          "",
                                          "   ",
                                          std::string(30, 'X'),
                                          std::string("\x8e") + "LAND",
                                          "\x84land",
                                          "Caller 7",
                                          "CALLER 7",
                                          "Caller 70",
                                          " Caller 7 ",
                                          "the quick brown fox jumps",
                                          "OVER THE LAZY DOG",
                                          "over the lazy dog",
                                          "`{@[ az AZ",
                                          "@[`{ AZ AZ",
                                          "\xe1\xfa\xc1\xda",
                                          "\xc1\xda\xc1\xda"};
  std::string file;
  for (int round = 0; round < 3; ++round) {
    for (const std::string& name : names) file += Rec(name, round);
  }
  dir_.Write("PLAYERS.DAT", file + "torn");
  RefreshPlayerIndex("PLAYERS.DAT");

  std::vector<std::string> keys;
  for (const std::string& name : names) keys.push_back(CallerKey(name));
  keys.insert(keys.end(),
              {"NOBODY", "JANE", "JANE DOE X", "\x84LAND", CallerKey(std::string(31, 'x'))});
  const int64_t count = static_cast<int64_t>(file.size() / 43);
  RecordFile players("PLAYERS.DAT", 43, RecordFile::Lock::Shared, RecordFile::Access::ReadOnly);
  for (const std::string& key : keys) {
    for (int64_t from : {int64_t{1}, int64_t{2}, int64_t{17}, count, count + 1}) {
      SCOPED_TRACE("key [" + key + "] from " + std::to_string(from));
      PlayerIndex index("PLAYERS.DAT", players, PlayerIndex::Use::LookUp);
      ASSERT_TRUE(index.Current());
      EXPECT_EQ(index.Find(key, from), Scan(file, key, from));
    }
  }
}

// Each state PLAYERS.IDX can be found in when a caller comes: the caller's
// record is found (by the index only when it is current), the save leaves
// PLAYERS.DAT as it would be without an index, and the index is current
// after it.
TEST_F(PlayerIndexTest, EveryStateOfTheIndexGivesTheRightRecord) {
  const std::string base = Rec("OLD ONE", 1) + Rec("Jane Doe", 7) + Rec("OLD TWO", 2);
  auto index = [] { RefreshPlayerIndex("PLAYERS.DAT"); };
  struct Case {
    const char* name;
    std::function<void()> prepare;  // given base and no index
    const char* caller;
    int64_t recNo;         // where the look-up finds the caller
    const char* bookmark;  // as found there
    bool byIndex;
    bool currentAfter = true;
  } cases[] = {
      {"no index", [] {}, "jane doe", 2, "7  ", false},
      {"a current index", index, "jane doe", 2, "7  ", true},
      {"a current index, a new caller", index, "New Caller", 0, "", true},
      {"another program appended a caller",
       [&] {
         index();
         Append(Rec("Late Caller", 5));
       },
       "late caller", 4, "5  ", false},
      {"a name edited in place",
       [&] {
         index();
         WriteInPlace(2, Rec("Jean Doe", 6));
       },
       "JEAN DOE", 2, "6  ", false},
      {"a name edited in place, the old name's caller",
       [&] {
         index();
         WriteInPlace(2, Rec("Jean Doe", 6));
       },
       "jane doe", 0, "", false},
      {"the file replaced by a copy in another order",
       [&] {
         index();
         ReplaceWith(base.substr(0, 43) + base.substr(86) + base.substr(43, 43));
       },
       "jane doe", 3, "7  ", false},
      {"the file replaced by a copy of itself",
       [&] {
         index();
         ReplaceWith(base);
       },
       "jane doe", 2, "7  ", false},
      {"the file cut back, then a caller appended",
       [&] {
         index();
         ASSERT_EQ(truncate("PLAYERS.DAT", 43), 0);
         Append(Rec("Other", 5));
       },
       "other", 2, "5  ", false},
      {"the index of another PLAYERS.DAT",
       [&] {
         dir_.Write("other/PLAYERS.DAT", base);
         RefreshPlayerIndex("other/PLAYERS.DAT");
         ASSERT_EQ(rename("other/PLAYERS.IDX", "PLAYERS.IDX"), 0);
       },
       "jane doe", 2, "7  ", false},
      {"an index cut short in its header",
       [&] {
         index();
         ASSERT_EQ(truncate("PLAYERS.IDX", 40), 0);
       },
       "jane doe", 2, "7  ", false},
      {"an index whose table is cut short",
       [&] {
         index();
         ASSERT_EQ(truncate("PLAYERS.IDX", 80 + 64), 0);
       },
       "jane doe", 2, "7  ", false},
      {"a byte of the header changed",
       [&] {
         index();
         std::string idx = dir_.Read("PLAYERS.IDX");
         idx[13] ^= 1;
         dir_.Write("PLAYERS.IDX", idx);
       },
       "jane doe", 2, "7  ", false},
      {"an empty index", [&] { dir_.Write("PLAYERS.IDX", ""); }, "jane doe", 2, "7  ", false},
      {"an index of garbage", [&] { dir_.Write("PLAYERS.IDX", std::string(80 + 8192, 'Z')); },
       "jane doe", 2, "7  ", false},
      {"a FIFO named PLAYERS.IDX", [] { ASSERT_EQ(mkfifo("PLAYERS.IDX", 0666), 0); }, "jane doe", 2,
       "7  ", false},
      {"a directory named PLAYERS.IDX", [] { ASSERT_EQ(mkdir("PLAYERS.IDX", 0777), 0); },
       "jane doe", 2, "7  ", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir_.File("PLAYERS.IDX"));
    dir_.Write("PLAYERS.DAT", base);
    c.prepare();
    const std::string before = dir_.Read("PLAYERS.DAT");

    const PlayerLookup found = LookUpPlayer("PLAYERS.DAT", c.caller);
    EXPECT_EQ(found.ByIndex, c.byIndex);
    EXPECT_EQ(found.RecNo, c.recNo);
    if (found.RecNo != c.recNo) continue;
    if (c.recNo != 0) {
      EXPECT_EQ(found.Record.substr(30, 3), c.bookmark);
    }

    const std::string name = c.recNo != 0 ? found.Record.substr(0, 30) : c.caller;
    const int64_t at = c.recNo != 0 ? c.recNo : static_cast<int64_t>(before.size() / 43) + 1;
    EXPECT_EQ(StorePlayerBookmark("PLAYERS.DAT", c.caller, name, 12, kToday, found), at);
    const std::string after = dir_.Read("PLAYERS.DAT");
    std::string expected = before;
    expected.resize(static_cast<size_t>(std::max<int64_t>(at * 43, before.size())));
    expected.replace((at - 1) * 43, 43, MakePlayerRecord(name, 12, kToday));
    EXPECT_EQ(after, expected);

    const PlayerIndexInfo info = InspectPlayerIndex("PLAYERS.DAT");
    EXPECT_EQ(info.Current, c.currentAfter);
    if (!c.currentAfter) continue;
    EXPECT_EQ(info.Entries, after.size() / 43);
    const PlayerLookup again = LookUpPlayer("PLAYERS.DAT", c.caller);
    EXPECT_EQ(again.RecNo, at);
    EXPECT_TRUE(again.ByIndex);
  }
}

// The door's user may not write the index (a directory it may not write
// in, an index of another user's): the save is made all the same, the
// index is left stale, and callers are then found by reading the file.
TEST_F(PlayerIndexTest, AnIndexTheDoorMayNotWriteIsLeftAsItIs) {
  const std::string base = Rec("OLD ONE", 1) + Rec("Jane Doe", 7);
  struct Case {
    const char* name;
    bool indexFirst;   // a current index there before the visit
    mode_t indexMode;  // of that index
    mode_t dirMode;    // of the directory
    const char* caller;
    int64_t recNo;  // found at (0: new, saved at 3)
    bool currentAfter;
  } cases[] = {
      {"no index, a directory the door may not write", false, 0, 0555, "New Caller", 0, false},
      {"a current index the door may only read", true, 0444, 0555, "New Caller", 0, false},
      {"the same, a caller found", true, 0444, 0555, "jane doe", 2, false},
      {"an index the door may only read, in a directory it may write", true, 0444, 0777,
       "New Caller", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(chmod(dir_.Path().c_str(), 0755), 0);
    std::remove("PLAYERS.IDX");
    dir_.Write("PLAYERS.DAT", base);
    ASSERT_EQ(chmod("PLAYERS.DAT", 0666), 0);
    if (c.indexFirst) {
      RefreshPlayerIndex("PLAYERS.DAT");
      ASSERT_EQ(chmod("PLAYERS.IDX", c.indexMode), 0);
    }
    ASSERT_EQ(chmod(dir_.Path().c_str(), c.dirMode), 0);
    const int status = test::RunAsNobody([&] {
      const PlayerLookup found = LookUpPlayer("PLAYERS.DAT", c.caller);
      if (found.RecNo != c.recNo) return 1;
      if (found.ByIndex != c.indexFirst) return 2;
      const std::string name = c.recNo != 0 ? found.Record.substr(0, 30) : c.caller;
      return StorePlayerBookmark("PLAYERS.DAT", c.caller, name, 12, kToday, found) ==
                     (c.recNo != 0 ? c.recNo : 3)
                 ? 0
                 : 3;
    });
    ASSERT_EQ(chmod(dir_.Path().c_str(), 0755), 0);
    EXPECT_EQ(status, 0);
    const std::string expected = c.recNo != 0
                                     ? base.substr(0, 43) + MakePlayerRecord("Jane Doe", 12, kToday)
                                     : base + MakePlayerRecord(c.caller, 12, kToday);
    EXPECT_EQ(dir_.Read("PLAYERS.DAT"), expected);
    EXPECT_EQ(InspectPlayerIndex("PLAYERS.DAT").Current, c.currentAfter);
    EXPECT_EQ(dir_.Exists("PLAYERS.IDX"), c.indexFirst || c.currentAfter);
    EXPECT_FALSE(dir_.Exists(".PLAYERS.IDX.new"));
    const PlayerLookup again = LookUpPlayer("PLAYERS.DAT", c.caller);
    EXPECT_EQ(again.RecNo, c.recNo != 0 ? c.recNo : 3);
    EXPECT_EQ(again.ByIndex, c.currentAfter);
  }
}

// The index is made with the mode the door makes PLAYERS.DAT with.
TEST_F(PlayerIndexTest, TheIndexIsMadeLikePlayersDat) {
  const int status = test::RunInChild([] {
    umask(027);
    const PlayerLookup found = LookUpPlayer("PLAYERS.DAT", "First Caller");  // makes the file
    StorePlayerBookmark("PLAYERS.DAT", "First Caller", "First Caller", 3, kToday, found);
    struct stat data, index;
    if (stat("PLAYERS.DAT", &data) != 0 || stat("PLAYERS.IDX", &index) != 0) return 1;
    return (data.st_mode & 0777) == 0640 && (index.st_mode & 0777) == 0640 ? 0 : 2;
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(InspectPlayerIndex("PLAYERS.DAT").Current);
}

// Records of the same name written by old races or other programs: the
// first is the caller's, through the index as by reading, also when the
// save looks only from some record on.
TEST_F(PlayerIndexTest, OfTwoRecordsOfOneNameTheFirstIsTheCallers) {
  std::string file;
  for (int n = 1; n <= 10; ++n) {
    std::string name = "Caller " + std::to_string(n);
    if (n == 3 || n == 6 || n == 9) name = n == 3 ? "TWIN" : n == 6 ? "  twin" : "Twin  ";
    file += Rec(name, n);
  }
  dir_.Write("PLAYERS.DAT", file);
  RefreshPlayerIndex("PLAYERS.DAT");
  const PlayerLookup found = LookUpPlayer("PLAYERS.DAT", "twin");
  EXPECT_EQ(found.RecNo, 3);
  EXPECT_TRUE(found.ByIndex);
  // A look-up that saw four records without the caller: the save looks
  // from record 5 on and takes the first there.
  PlayerLookup seen = found;
  seen.RecNo = 0;
  seen.Count = 4;
  EXPECT_EQ(StorePlayerBookmark("PLAYERS.DAT", "twin", "TWIN", 12, kToday, seen), 6);
  EXPECT_EQ(dir_.Read("PLAYERS.DAT"),
            file.substr(0, 5 * 43) + MakePlayerRecord("TWIN", 12, kToday) + file.substr(6 * 43));
  EXPECT_EQ(LookUpPlayer("PLAYERS.DAT", "TWIN").RecNo, 3);
}

// A table changed behind the door's back under a header that still
// matches: a slot that names another caller's record is not taken for the
// caller, and of two records of one name the first still wins whatever
// order their slots are in.
TEST_F(PlayerIndexTest, SlotsAreCheckedAgainstTheFile) {
  const std::string file =
      Rec("OLD ONE", 1) + Rec("Jane Doe", 7) + Rec("TWIN", 3) + Rec("Someone", 4) + Rec(" twin", 5);
  dir_.Write("PLAYERS.DAT", file);
  RefreshPlayerIndex("PLAYERS.DAT");
  std::string idx = dir_.Read("PLAYERS.IDX");
  auto slotOf = [&](char recNo) {
    for (size_t at = 80; at + 8 <= idx.size(); at += 8) {
      if (idx[at] == recNo && idx.compare(at + 1, 3, std::string(3, '\0')) == 0) return at;
    }
    return std::string::npos;
  };
  const size_t jane = slotOf(2), first = slotOf(3), second = slotOf(5);
  ASSERT_NE(jane, std::string::npos);
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  idx[jane] = 1;  // Jane's slot names OLD ONE's record
  std::swap(idx[first], idx[second]);
  // Written in place, the file's own inode: its header still matches.
  const int fd = open("PLAYERS.IDX", O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, idx.data(), idx.size(), 0), static_cast<ssize_t>(idx.size()));
  close(fd);

  const PlayerLookup jane1 = LookUpPlayer("PLAYERS.DAT", "jane doe");
  EXPECT_TRUE(jane1.ByIndex);
  EXPECT_EQ(jane1.RecNo, 0) << "never another caller's record";
  EXPECT_EQ(LookUpPlayer("PLAYERS.DAT", "old one").RecNo, 1);
  const PlayerLookup twin = LookUpPlayer("PLAYERS.DAT", "twin");
  EXPECT_TRUE(twin.ByIndex);
  EXPECT_EQ(twin.RecNo, 3);
}

// New callers one after another, past half of the table twice: the table
// doubles each time, and every caller is still found through it at the
// first of their records, reading a few slots and records, not the file.
TEST_F(PlayerIndexTest, TheTableGrowsAsCallersComeIn) {
  std::string file;
  for (int n = 1; n <= 500; ++n) {
    file +=
        Rec(n % 100 == 0 ? "Twin " + std::to_string(n / 100) : "Caller " + std::to_string(n), 1);
  }
  for (int n = 1; n <= 5; ++n) file += Rec("TWIN " + std::to_string(n), 2);  // 501 to 505
  dir_.Write("PLAYERS.DAT", file);
  RefreshPlayerIndex("PLAYERS.DAT");
  EXPECT_EQ(InspectPlayerIndex("PLAYERS.DAT").Slots, 1024u);

  std::vector<uint32_t> slots;
  for (int n = 506; n <= 1100; ++n) {
    const std::string name = "New Caller " + std::to_string(n);
    const PlayerLookup seen = LookUpPlayer("PLAYERS.DAT", name);
    ASSERT_TRUE(seen.ByIndex) << n;
    ASSERT_EQ(StorePlayerBookmark("PLAYERS.DAT", name, name, 4, kToday, seen), n);
    const PlayerIndexInfo info = InspectPlayerIndex("PLAYERS.DAT");
    ASSERT_TRUE(info.Current) << n;
    ASSERT_EQ(info.Entries, static_cast<uint64_t>(n));
    if (slots.empty() || slots.back() != info.Slots) slots.push_back(info.Slots);
  }
  EXPECT_EQ(slots, (std::vector<uint32_t>{1024, 2048, 4096}));

  const std::string all = dir_.Read("PLAYERS.DAT");
  for (int n = 1; n <= 1100; n += 7) {
    const std::string name = TrimBlanks(all.substr((n - 1) * 43, 30));
    SCOPED_TRACE(name);
    const PlayerLookup found = LookUpPlayer("PLAYERS.DAT", name);
    EXPECT_TRUE(found.ByIndex);
    EXPECT_EQ(found.RecNo, Scan(all, CallerKey(name), 1));
  }
  for (int n = 1; n <= 5; ++n)
    EXPECT_EQ(LookUpPlayer("PLAYERS.DAT", "twin " + std::to_string(n)).RecNo, n * 100);

  const int64_t before = BytesRead();
  const PlayerLookup missing = LookUpPlayer("PLAYERS.DAT", "Nobody At All");
  const int64_t read = BytesRead() - before;
  EXPECT_EQ(missing.RecNo, 0);
  EXPECT_TRUE(missing.ByIndex);
  EXPECT_LT(read, 4096) << "of a file of " << all.size() << " bytes";
}

}  // namespace
}  // namespace glintra
