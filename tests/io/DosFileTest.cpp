/*
 * Checks the DOS-style file layer against real files: names matched in any case, text split by DOS
 * rules, whole files read, replaced, created and appended to, and fixed-length records read,
 * written, searched and locked. Failures are expected as run-time error numbers; ErrorOf turns the
 * exception into a plain int, which can also travel out of a forked child as its exit code. A
 * lowered file size limit or user id cannot be undone by the process, so those steps run in such a
 * child and the parent then examines what is on the disk.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "DosFile.h"
#include "IoTestSupport.h"
#include "RunTimeError.h"

namespace glintra {
namespace {

// Runs fn and returns the run-time error number it raised, 0 when none.
template <typename Fn>
int ErrorOf(Fn&& fn) {
  // Other exception types pass through; inside RunInChild they become exit code 99, which matches
  // no error number expected here.
  try {
    fn();
  } catch (const RunTimeError& e) {
    return e.Number();
  }
  return 0;
}

// The names in a directory, for checking that no temporary file stays.
std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator gives entries in no particular order, and the callers compare with fixed
  // lists.
  std::sort(names.begin(), names.end());
  return names;
}

// Keeps files written from now on in this process below limit bytes.
void LimitFileSize(rlim_t limit) {
  // A write past the limit raises SIGXFSZ, which by default kills the process. It has to be
  // ignored for the write to fail with an error that the code can report.
  IgnoreFileSizeSignal();
  // The hard limit goes down with the soft one, so an ordinary user's process cannot raise it
  // again. Call this only in a child, or later tests would inherit the limit.
  rlimit rl{limit, limit};
  setrlimit(RLIMIT_FSIZE, &rl);
}

// Changes the working directory for one scope. The setting belongs to the whole process, so the
// destructor restores it even when a failed ASSERT leaves the test early. Declare it after the
// TempDir: it is then destroyed first, and the process has left the directory before that is
// removed.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::string& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~CurrentDirectory() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

TEST(ResolveDosPath, FindsEachComponentInAnyCase) {
  TempDir tmp;
  tmp.Write("Node1/door.sys", "x");
  tmp.Write("ART/sunset.ans", "x");
  // Two names that differ only in case, which needs a case-sensitive file system. EXACT matches
  // neither as written and gets Exact, because E (0x45) sorts before e (0x65).
  tmp.Write("Both/Exact", "x");
  tmp.Write("Both/exact", "x");
  const std::string t = tmp.Path();
  // Backslashes come back as slashes, while ".." and a trailing separator are kept: the path is
  // respelled, not normalised.
  struct Case {
    std::string written, expected;
  } cases[] = {
      {"", ""},
      {t + "/Node1/door.sys", t + "/Node1/door.sys"},
      {t + "\\NODE1\\DOOR.SYS", t + "/Node1/door.sys"},
      {t + "/node1/Door.Sys", t + "/Node1/door.sys"},
      {t + "/art/SUNSET.ANS", t + "/ART/sunset.ans"},
      {t + "/Node1/../ART/SUNSET.ANS", t + "/Node1/../ART/sunset.ans"},
      {t + "\\NODE1\\", t + "/Node1/"},
      // A name that is nowhere stays as written, and so does all after it.
      {t + "\\NODE1\\MISSING.TXT", t + "/Node1/MISSING.TXT"},
      {t + "/NOPE/DOOR.SYS", t + "/NOPE/DOOR.SYS"},
      // A name that exists as written wins; otherwise the first in byte order.
      {t + "/Both/exact", t + "/Both/exact"},
      {t + "/Both/EXACT", t + "/Both/Exact"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    EXPECT_EQ(ResolveDosPath(c.written), c.expected);
  }
}

// A gallery directory of many screens: the directory is read in several
// blocks, and a name is found in whichever it lies, the first in byte order
// still winning over one read earlier.
TEST(ResolveDosPath, FindsNamesInALargeDirectory) {
  TempDir tmp;
  for (int n = 0; n < 400; ++n)
    tmp.Write("many/screen-with-a-long-name-" + std::to_string(n) + ".ans", "x");
  // L (0x4C) sorts before l (0x6C), so zz-Last.ans must be the answer for ZZ-LAST.ANS whichever of
  // the two the directory lists first.
  tmp.Write("many/zz-Last.ans", "x");
  tmp.Write("many/zz-last.ans", "x");
  const std::string t = tmp.Path();
  EXPECT_EQ(ResolveDosPath(t + "/MANY/SCREEN-WITH-A-LONG-NAME-0.ANS"),
            t + "/many/screen-with-a-long-name-0.ans");
  EXPECT_EQ(ResolveDosPath(t + "/MANY/SCREEN-WITH-A-LONG-NAME-399.ANS"),
            t + "/many/screen-with-a-long-name-399.ans");
  EXPECT_EQ(ResolveDosPath(t + "/MANY/ZZ-LAST.ANS"), t + "/many/zz-Last.ans");
  EXPECT_EQ(ResolveDosPath(t + "/MANY/NOT-THERE.ANS"), t + "/many/NOT-THERE.ANS");
}

TEST(ResolveDosPath, RelativePathsResolveFromTheCurrentDirectory) {
  TempDir tmp;
  tmp.Write("Node1/door.sys", "x");
  CurrentDirectory here(tmp.Path());
  // A relative path stays relative, and a leading "./" is kept; nothing of the current directory
  // is put in front.
  EXPECT_EQ(ResolveDosPath("NODE1\\DOOR.SYS"), "Node1/door.sys");
  EXPECT_EQ(ResolveDosPath(".\\node1\\DOOR.SYS"), "./Node1/door.sys");
  EXPECT_EQ(ResolveDosPath("PLAYERS.DAT"), "PLAYERS.DAT");
  EXPECT_TRUE(DosFileExists("NODE1/DOOR.SYS"));
}

TEST(DosFileExists, OnlyRegularFilesCount) {
  TempDir tmp;
  tmp.Write("dir/file.txt", "x");
  EXPECT_TRUE(DosFileExists(tmp / "DIR\\FILE.TXT"));
  EXPECT_FALSE(DosFileExists(tmp / "dir"));
  EXPECT_FALSE(DosFileExists(tmp / "dir/other.txt"));
  EXPECT_FALSE(DosFileExists(""));
}

TEST(SplitTextLines, DosLineEnds) {
  // A line end closes a line and does not open another, so "\r\n" is one empty line and "" is
  // none. Text in front of a Ctrl-Z on the same line still counts as a line ("tw"), but a Ctrl-Z
  // at the start of a line adds nothing.
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"empty", "", {}},
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"LF", "one\ntwo\n", {"one", "two"}},
      {"mixed", "one\r\ntwo\nthree\r\n", {"one", "two", "three"}},
      {"no final newline", "one\r\ntwo", {"one", "two"}},
      {"blank lines kept", "\r\n\r\nx\r\n", {"", "", "x"}},
      {"Ctrl-Z ends the text",
       "one\r\ntwo\r\n\x1a"
       "three\r\n",
       {"one", "two"}},
      {"Ctrl-Z inside a line", "one\r\ntw\x1ao\r\n", {"one", "tw"}},
      {"only Ctrl-Z", "\x1a", {}},
      {"only the newline", "\r\n", {""}},
      {"CR inside a line stays", "a\rb\r\n", {"a\rb"}},
      {"8-bit bytes kept", "\xb0\xdb\xff\r\n", {"\xb0\xdb\xff"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SplitTextLines(c.text), c.lines);
  }
  // The second argument caps the number of lines returned.
  EXPECT_EQ(SplitTextLines("a\nb\nc\n", 2), (std::vector<std::string>{"a", "b"}));
}

TEST(ReadTextLines, ReadsThroughTheDosName) {
  TempDir tmp;
  tmp.Write("sysopmes.doc", "Hello\r\nWorld\r\n\x1a");
  EXPECT_EQ(ReadTextLines(tmp / "SYSOPMES.DOC"), (std::vector<std::string>{"Hello", "World"}));
  EXPECT_EQ(ReadTextLines(tmp / "SYSOPMES.DOC", 1), (std::vector<std::string>{"Hello"}));
}

TEST(ReadWholeFile, ContentOrTheErrorNumber) {
  TempDir tmp;
  // The length is given because the literal holds a NUL, at which the one-argument constructor
  // would stop. The Ctrl-Z in the middle shows that a whole-file read does not end there, unlike
  // the text functions.
  std::string bytes("a\0b\x1a\xff", 5);
  tmp.Write("data.bin", bytes);
  tmp.Write("sub/x", "");
  EXPECT_EQ(ReadWholeFile(tmp / "DATA.BIN"), bytes);
  EXPECT_EQ(ReadWholeFile(tmp / "sub/x"), "");
  // The number tells which part of the path failed: 53 when only the last name is missing, 76 when
  // a directory on the way is, and 75 when the path names a directory.
  EXPECT_EQ(ErrorOf([&] { ReadWholeFile(tmp / "missing.txt"); }), 53);
  EXPECT_EQ(ErrorOf([&] { ReadWholeFile(tmp / "nodir/missing.txt"); }), 76);
  EXPECT_EQ(ErrorOf([&] { ReadWholeFile(tmp / "sub"); }), 75);
  // A file on the way where a directory was wanted: the path is not found.
  EXPECT_EQ(ErrorOf([&] { ReadWholeFile(tmp / "data.bin/x"); }), 76);
}

// FindDosFile finds what DosFileExists does, and ReadFoundFile reads it by
// the name found: all of it even when it grew since it was looked at, the
// error number when it went.
TEST(FindDosFile, FindsWhatExistsAndReadsItWhole) {
  TempDir tmp;
  tmp.Write("screen.ans", "art");
  tmp.Write("sub/x", "");
  ASSERT_EQ(mkfifo((tmp / "pipe.ans").c_str(), 0600), 0);
  // Links count by what they lead to: one to a regular file is found, one to a directory or to
  // nothing is not. The relative targets resolve from the directory that holds the link.
  ASSERT_EQ(symlink("screen.ans", (tmp / "link.ans").c_str()), 0);
  ASSERT_EQ(symlink("sub", (tmp / "dirlink.ans").c_str()), 0);
  ASSERT_EQ(symlink("gone.ans", (tmp / "dangling.ans").c_str()), 0);
  const struct {
    const char* Name;
    bool Found;
  } cases[] = {{"SCREEN.ANS", true},   {"screen.ans", true},    {"SUB/X", true},
               {"sub", false},         {"pipe.ans", false},     {"none.ans", false},
               {"", false},            {"LINK.ANS", true},      {"link.ans", true},
               {"dirlink.ans", false}, {"dangling.ans", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Joining an empty name would give the directory's own path with a slash, so the empty case is
    // passed as a truly empty string.
    const std::string path = *c.Name ? tmp / c.Name : std::string();
    EXPECT_EQ(FindDosFile(path).has_value(), c.Found);
  }
  const std::optional<FoundFile> found = FindDosFile(tmp / "SCREEN.ANS");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->Path, tmp / "screen.ans");
  EXPECT_EQ(found->Length, 3u);
  EXPECT_EQ(ReadFoundFile(*found), "art");
  // The length is that of the target's content, 3 for "art", not the 10 characters of the link's
  // own text.
  EXPECT_EQ(FindDosFile(tmp / "link.ans")->Length, 3u);
  // found still says 3 bytes from the earlier look, while the file now holds 10000. The read must
  // go on to the real end rather than trust the recorded length.
  const std::string grown(10000, 'x');
  tmp.Write("screen.ans", grown);
  EXPECT_EQ(ReadFoundFile(*found), grown);
  EXPECT_EQ(ReadFoundFile(*FindDosFile(tmp / "sub/x")), "");
  unlink((tmp / "screen.ans").c_str());
  EXPECT_EQ(ErrorOf([&] { ReadFoundFile(*found); }), 53);
}

TEST(TextReader, ReadingPastTheEndIsError62) {
  TempDir tmp;
  tmp.Write("setup.dat", "first\r\nsecond");
  // The second line has no line end and still comes back whole; only the read after it fails. A
  // missing file is reported by the constructor already.
  TextReader reader(tmp / "SETUP.DAT");
  EXPECT_EQ(reader.ReadLine(), "first");
  EXPECT_FALSE(reader.AtEnd());
  EXPECT_EQ(reader.ReadLine(), "second");
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_EQ(ErrorOf([&] { reader.ReadLine(); }), 62);
  EXPECT_EQ(ErrorOf([&] { TextReader missing(tmp / "none.dat"); }), 53);
}

TEST(ReplaceFile, WritesNewContentKeepingPermissions) {
  TempDir tmp;
  std::string path = tmp.Write("door.sys", "old contents\r\n");
  // 0640 differs from the 0644 that a new file gets under the common umask 022, so the check below
  // can tell kept permissions from default ones.
  chmod(path.c_str(), 0640);
  ReplaceFile(tmp / "DOOR.SYS", "new\r\n");
  EXPECT_EQ(FileBytes(path), "new\r\n");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // One name left means both that no temporary file stayed and that DOOR.SYS replaced door.sys
  // instead of making a second file beside it.
  EXPECT_EQ(Names(tmp.Path()), (std::vector<std::string>{"door.sys"}));
}

TEST(ReplaceFile, CreatesAMissingFileAndFollowsLinks) {
  TempDir tmp;
  ReplaceFile(tmp / "new.def", "x\r\n");
  EXPECT_EQ(FileBytes(tmp / "new.def"), "x\r\n");

  std::string real = tmp.Write("real/door.sys", "old");
  std::filesystem::create_symlink(real, tmp / "link.sys");
  ReplaceFile(tmp / "link.sys", "through the link");
  // Renaming a new file over the link's own name would have turned the link into a regular file
  // and left the target with its old text.
  EXPECT_TRUE(std::filesystem::is_symlink(tmp / "link.sys"));
  EXPECT_EQ(FileBytes(real), "through the link");
}

// The BBS's node directory may belong to the BBS while the door may write
// the drop file in it: the file is then rewritten where it is.
TEST(ReplaceFile, AWritableFileInADirectoryThatIsNot) {
  TempDir tmp;
  std::string path = tmp.Write("node/door.sys", "old contents, longer\r\n");
  ASSERT_EQ(chmod(path.c_str(), 0666), 0);
  // mkdtemp makes the directory with mode 0700, which the user nobody could not enter. Then 0555
  // on node forbids creating or renaming anything in it, while the file itself stays writable.
  ASSERT_EQ(chmod(tmp.Path().c_str(), 0755), 0);
  ASSERT_EQ(chmod((tmp / "node").c_str(), 0555), 0);
  EXPECT_EQ(
      RunAsNobody([&] { return ErrorOf([&] { ReplaceFile(tmp / "NODE/DOOR.SYS", "new\r\n"); }); }),
      0);
  // With no file there to rewrite and no right to create one, the result is 70.
  EXPECT_EQ(RunAsNobody([&] { return ErrorOf([&] { ReplaceFile(tmp / "node/other.sys", "x"); }); }),
            70);
  // A longer text that does not fit leaves the old one whole.
  EXPECT_EQ(RunAsNobody([&] {
              // The file holds 5 bytes at this point and the new text 40, so the limit of 30 falls
              // inside the new text. The limit ends with this child, which is why the same length
              // succeeds in a later one.
              LimitFileSize(30);
              return ErrorOf([&] { ReplaceFile(path, std::string(40, 'x')); });
            }),
            61);
  EXPECT_EQ(FileBytes(path), "new\r\n");
  EXPECT_EQ(RunAsNobody([&] { return ErrorOf([&] { ReplaceFile(path, std::string(40, 'y')); }); }),
            0);
  EXPECT_EQ(FileBytes(path), std::string(40, 'y'));
  // Write permission has to come back before the end: unless the tests run as root, TempDir could
  // not delete the file from a read-only directory.
  ASSERT_EQ(chmod((tmp / "node").c_str(), 0755), 0);
  EXPECT_EQ(Names(tmp / "node"), (std::vector<std::string>{"door.sys"}));
}

// Rewritten in place, the file ends as the old text or the new one: a size
// limit stops writes over bytes the file already has as well, so a text
// that does not fit under it is refused before anything is written.
TEST(ReplaceFile, InPlaceTheFileIsTheOldTextOrTheNew) {
  TempDir tmp;
  const std::string old(60, 'o');
  std::string path = tmp.Write("node/ANSIINFO.DAT", old);
  ASSERT_EQ(chmod(path.c_str(), 0666), 0);
  ASSERT_EQ(chmod(tmp.Path().c_str(), 0755), 0);
  ASSERT_EQ(chmod((tmp / "node").c_str(), 0555), 0);
  EXPECT_EQ(RunAsNobody([&] {
              LimitFileSize(30);
              // 60 bytes over 60 would not make the file grow, yet the limit of 30 applies to the
              // position written, so this is refused as well.
              return ErrorOf([&] { ReplaceFile(path, std::string(60, 'n')); });
            }),
            61);
  EXPECT_EQ(FileBytes(path), old);
  EXPECT_EQ(RunAsNobody([&] {
              LimitFileSize(30);
              // One byte over the limit, the smallest text that must be refused.
              return ErrorOf([&] { ReplaceFile(path, std::string(31, 'n')); });
            }),
            61);
  EXPECT_EQ(FileBytes(path), old);
  // A text that fits goes in whole, and the file is cut to it.
  EXPECT_EQ(RunAsNobody([&] {
              LimitFileSize(30);
              // These 13 bytes are fewer than the 60 in the file, so without the cut the rest of
              // the old text would follow the new one.
              return ErrorOf([&] { ReplaceFile(path, "new and short"); });
            }),
            0);
  EXPECT_EQ(FileBytes(path), "new and short");
  ASSERT_EQ(chmod((tmp / "node").c_str(), 0755), 0);
  EXPECT_EQ(Names(tmp / "node"), (std::vector<std::string>{"ANSIINFO.DAT"}));
}

// A device or a FIFO in the file's place (a link to /dev/null, say) is
// written where it is, never renamed over. Run as nobody: a fault here must
// not reach the machine's own devices.
TEST(ReplaceFile, ADeviceOrAFifoIsWrittenWhereItIs) {
  TempDir tmp;
  // Here nobody may create and rename files, so replacing the entries by renaming would be
  // possible. That they survive shows that the kind of file decided, not a lack of rights.
  ASSERT_EQ(chmod(tmp.Path().c_str(), 0777), 0);
  std::filesystem::create_symlink("/dev/null", tmp / "null.dat");
  // Every write to /dev/full fails with ENOSPC, a full disk on demand, expected as 61.
  std::filesystem::create_symlink("/dev/full", tmp / "full.dat");
  ASSERT_EQ(mkfifo((tmp / "fifo.dat").c_str(), 0666), 0);
  // The umask takes bits off the mode given to mkfifo; chmod sets it exactly, so nobody has the
  // right to write to it.
  ASSERT_EQ(chmod((tmp / "fifo.dat").c_str(), 0666), 0);
  EXPECT_EQ(RunAsNobody([&] { return ErrorOf([&] { ReplaceFile(tmp / "null.dat", "list"); }); }),
            0);
  EXPECT_EQ(RunAsNobody([&] { return ErrorOf([&] { ReplaceFile(tmp / "full.dat", "list"); }); }),
            61);
  // Nobody reads the FIFO: an error at once, not a wait for a reader.
  EXPECT_EQ(RunAsNobody([&] { return ErrorOf([&] { ReplaceFile(tmp / "fifo.dat", "list"); }); }),
            57);
  EXPECT_TRUE(std::filesystem::is_symlink(tmp / "null.dat"));
  EXPECT_TRUE(std::filesystem::is_symlink(tmp / "full.dat"));
  EXPECT_TRUE(std::filesystem::is_fifo(tmp / "fifo.dat"));
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
  EXPECT_EQ(Names(tmp.Path()), (std::vector<std::string>{"fifo.dat", "full.dat", "null.dat"}));
}

TEST(ReadRegularFile, ReadsOnlyARegularFileAndNeverWaits) {
  TempDir tmp;
  tmp.Write("players.dat", "records");
  tmp.Write("dir/x", "");
  ASSERT_EQ(mkfifo((tmp / "fifo").c_str(), 0666), 0);
  // /dev/zero never reaches an end, so a reader that did not check the kind of file first would
  // not come back.
  std::filesystem::create_symlink("/dev/zero", tmp / "zero");
  EXPECT_EQ(ReadRegularFile(tmp / "PLAYERS.DAT"), "records");
  EXPECT_EQ(ErrorOf([&] { ReadRegularFile(tmp / "dir"); }), 75);
  EXPECT_EQ(ErrorOf([&] { ReadRegularFile(tmp / "fifo"); }), 57);
  EXPECT_EQ(ErrorOf([&] { ReadRegularFile(tmp / "zero"); }), 57);
  EXPECT_EQ(ErrorOf([&] { ReadRegularFile(tmp / "missing"); }), 53);
  EXPECT_EQ(ErrorOf([&] { ReadRegularFile(tmp / "nodir/missing"); }), 76);
  EXPECT_EQ(SpecialFileKind(tmp / "fifo"), "a FIFO");
  EXPECT_EQ(SpecialFileKind(tmp / "zero"), "a character device");
  EXPECT_EQ(SpecialFileKind(tmp / "dir"), "a directory");
  // The empty string stands both for a regular file and for a path that is missing, so it does not
  // tell that a file exists.
  EXPECT_EQ(SpecialFileKind(tmp / "players.dat"), "");
  EXPECT_EQ(SpecialFileKind(tmp / "missing"), "");
  // That this call throws is already checked above; the block is only for the wording of the
  // message.
  try {
    ReadRegularFile(tmp / "fifo");
  } catch (const RunTimeError& e) {
    EXPECT_EQ(std::string(e.what()), tmp / "fifo" + ": a FIFO, not a regular file");
  }
}

TEST(WriteNewFile, MakesAFileThatIsNotThereInAnyForm) {
  TempDir tmp;
  tmp.Write("taken.ans", "old");
  // The link is an entry although its target does not exist. Creating through it would make the
  // file nowhere, so the name has to count as taken.
  std::filesystem::create_symlink(tmp / "nowhere", tmp / "dangling.ans");
  WriteNewFile(tmp / "NEW.ANS", std::string("art\0\x1a", 5));
  EXPECT_EQ(FileBytes(tmp / "NEW.ANS"), std::string("art\0\x1a", 5));
  EXPECT_EQ(ErrorOf([&] { WriteNewFile(tmp / "taken.ans", "new"); }), 58);
  EXPECT_EQ(FileBytes(tmp / "taken.ans"), "old");
  EXPECT_EQ(ErrorOf([&] { WriteNewFile(tmp / "dangling.ans", "new"); }), 58);
  EXPECT_FALSE(std::filesystem::exists(tmp / "nowhere"));
  // A write that does not fit leaves no file behind.
  EXPECT_EQ(RunInChild([&] {
              // Ten of the twenty bytes lie within the limit, so a file cut short could stay
              // behind; the parent checks that none does.
              LimitFileSize(10);
              return ErrorOf([&] { WriteNewFile(tmp / "BIG.ANS", std::string(20, 'x')); });
            }),
            61);
  EXPECT_FALSE(std::filesystem::exists(tmp / "BIG.ANS"));
  RemoveFile(tmp / "NEW.ANS");
  RemoveFile(tmp / "NEW.ANS");  // not there: nothing
  EXPECT_FALSE(std::filesystem::exists(tmp / "NEW.ANS"));
}

TEST(DosEntryExists, AnyKindOfEntryInAnyCase) {
  TempDir tmp;
  tmp.Write("sunset.ans", "x");
  tmp.Write("dir/x", "");
  std::filesystem::create_symlink(tmp / "nowhere", tmp / "dangling.ans");
  EXPECT_TRUE(DosEntryExists(tmp / "SUNSET.ANS"));
  EXPECT_TRUE(DosEntryExists(tmp / "DIR"));
  // Unlike DosFileExists, this looks at the entry itself, so a link that leads nowhere counts, and
  // so does a directory.
  EXPECT_TRUE(DosEntryExists(tmp / "DANGLING.ANS"));
  EXPECT_FALSE(DosEntryExists(tmp / "OTHER.ANS"));
  // Both spellings resolve to one file on the disk. A path that does not exist is the same as
  // nothing.
  EXPECT_TRUE(SameFile(tmp / "SUNSET.ANS", tmp / "sunset.ans"));
  EXPECT_FALSE(SameFile(tmp / "SUNSET.ANS", tmp / "dir/x"));
  EXPECT_FALSE(SameFile(tmp / "SUNSET.ANS", tmp / "missing"));
}

TEST(MayWrite, FilesAndDirectoriesAsTheProgramsUser) {
  TempDir tmp;
  std::string file = tmp.Write("sub/list.dat", "x");
  ASSERT_EQ(chmod(tmp.Path().c_str(), 0755), 0);
  EXPECT_TRUE(MayWrite(tmp / "sub"));
  EXPECT_TRUE(MayWrite(file));
  ASSERT_EQ(chmod(file.c_str(), 0644), 0);
  ASSERT_EQ(chmod((tmp / "sub").c_str(), 0755), 0);
  // Two answers in one exit code: 1 for the directory, 2 for the file. Under root the child really
  // is nobody, whom 0755 and 0644 give no write access, hence 0. Otherwise it is still the owner,
  // who may write both, hence 1 + 2 = 3.
  const int nobody =
      RunAsNobody([&] { return (MayWrite(tmp / "sub") ? 1 : 0) + (MayWrite(file) ? 2 : 0); });
  EXPECT_EQ(nobody, geteuid() == 0 ? 0 : 3);
  EXPECT_EQ(EffectiveUserName(), getpwuid(geteuid())->pw_name);
  if (geteuid() == 0) {
    EXPECT_EQ(RunAsNobody([] { return EffectiveUserName() == "nobody" ? 0 : 1; }), 0);
  }
}

TEST(ReplaceFile, FailureLeavesTheOldFileIntact) {
  TempDir tmp;
  std::string path = tmp.Write("door.sys", "old contents\r\n");
  // The directory is writable here, unlike in the in-place tests. The list of names afterwards
  // shows that a failed replacement leaves no partly written file beside the old one.
  int code = RunInChild([&] {
    LimitFileSize(100);
    return ErrorOf([&] { ReplaceFile(path, std::string(1000, 'x')); });
  });
  EXPECT_EQ(code, 61);
  EXPECT_EQ(FileBytes(path), "old contents\r\n");
  EXPECT_EQ(Names(tmp.Path()), (std::vector<std::string>{"door.sys"}));
  EXPECT_EQ(ErrorOf([&] { ReplaceFile(tmp / "nodir/door.sys", "x"); }), 76);
}

TEST(AppendToFile, AppendsAndTakesBackAFailedWrite) {
  TempDir tmp;
  AppendToFile(tmp / "portiva.err", "first\r\n");
  AppendToFile(tmp / "PORTIVA.ERR", "second\r\n");
  EXPECT_EQ(FileBytes(tmp / "portiva.err"), "first\r\nsecond\r\n");
  EXPECT_EQ(Names(tmp.Path()), (std::vector<std::string>{"portiva.err"}));

  int code = RunInChild([&] {
    // The file holds 7 + 8 = 15 bytes, so 5 of the 100 new ones lie within the limit. None of them
    // may remain after the failure.
    LimitFileSize(20);
    return ErrorOf([&] { AppendToFile(tmp / "portiva.err", std::string(100, 'x')); });
  });
  EXPECT_EQ(code, 61);
  EXPECT_EQ(FileBytes(tmp / "portiva.err"), "first\r\nsecond\r\n");
}

TEST(RecordFile, ReadsAndWritesWholeRecords) {
  TempDir tmp;
  // Opening creates the file, empty and under the name as given. Records are numbered from 1, and
  // reading one past the end gives zeros instead of an error.
  RecordFile file(tmp / "PLAYERS.DAT", 4);
  EXPECT_TRUE(std::filesystem::exists(tmp / "PLAYERS.DAT"));
  EXPECT_EQ(file.Length(), 0);
  EXPECT_EQ(file.Read(1), std::string(4, '\0'));

  // Record 3 starts at (3 - 1) * 4 = 8, so this write alone makes the file 12 bytes long. Record 2
  // is never written and reads as zeros.
  file.Write(3, "CCCC");
  file.Write(1, "AB");  // padded
  EXPECT_EQ(file.Length(), 12);
  EXPECT_EQ(file.RecordCount(), 3);
  EXPECT_EQ(file.Read(1), std::string("AB\0\0", 4));
  EXPECT_EQ(file.Read(2), std::string(4, '\0'));
  EXPECT_EQ(file.Read(3), "CCCC");
  EXPECT_EQ(FileBytes(tmp / "PLAYERS.DAT"), std::string("AB\0\0\0\0\0\0CCCC", 12));

  // A record number below 1 is error 63, and data longer than the record is 59; shorter data is
  // padded with zeros instead.
  EXPECT_EQ(ErrorOf([&] { file.Read(0); }), 63);
  EXPECT_EQ(ErrorOf([&] { file.Write(-1, "AAAA"); }), 63);
  EXPECT_EQ(ErrorOf([&] { file.Write(1, "AAAAA"); }), 59);
}

TEST(RecordFile, AShortLastRecordReadsWhatIsThereThenZeros) {
  TempDir tmp;
  tmp.Write("users", "ABCDEFGHIJ");
  RecordFile file(tmp / "USERS", 4);
  // 10 / 4 rounds down to 2: the count covers whole records only, although Read(3) still gives the
  // two bytes left over, filled up with zeros.
  EXPECT_EQ(file.RecordCount(), 2);
  EXPECT_EQ(file.Read(2), "EFGH");
  EXPECT_EQ(file.Read(3), std::string("IJ\0\0", 4));
  EXPECT_EQ(file.Read(4), std::string(4, '\0'));
}

TEST(RecordFile, AWriteThatDoesNotFitIsError61) {
  TempDir tmp;
  std::string path = tmp.Write("users", std::string(8, 'a'));
  int code = RunInChild([&] {
    // Record 2 covers bytes 4 to 7 and fits; record 3 would cover 8 to 11, of which the limit of
    // 10 admits two. If the first write failed, the exception would end the child with 99 instead
    // of 61.
    LimitFileSize(10);
    RecordFile file(path, 4);
    file.Write(2, "bbbb");  // inside the limit
    return ErrorOf([&] { file.Write(3, "cccc"); });
  });
  EXPECT_EQ(code, 61);
  EXPECT_EQ(FileBytes(path), "aaaabbbb") << "the two bytes that fitted are taken back";
}

TEST(RecordFile, ReadRecordsGivesWhatTheFileHoldsUpToCount) {
  TempDir tmp;
  tmp.Write("users", "AAAABBBBCCCCDD");
  RecordFile file(tmp / "users", 4);
  struct Case {
    int64_t from;
    size_t count;
    std::string bytes;
  } cases[] = {
      {1, 2, "AAAABBBB"}, {2, 10, "BBBBCCCCDD"}, {4, 1, "DD"}, {5, 3, ""}, {1, 0, ""},
  };
  // The cases share this string, so those that expect "" also show that earlier content is
  // cleared. The short last record comes back as "DD", without the zeros that Read adds.
  std::string out = "stale";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    file.ReadRecords(c.from, c.count, out);
    EXPECT_EQ(out, c.bytes);
  }
  EXPECT_EQ(ErrorOf([&] { file.ReadRecords(0, 1, out); }), 63);
}

// FindRecord hands the records to the match in memory and gives the number
// of the first it takes, within the range asked and the whole records the
// file holds.
TEST(RecordFile, FindRecordGivesTheFirstRecordTheMatchTakes) {
  TempDir tmp;
  tmp.Write("users", "AAAABBBBCCCCBBBBDD");
  RecordFile file(tmp / "users", 4);
  // Builds a match for records starting with a letter. A match gets n records of 4 bytes each and
  // returns the index of the first it takes, or n when it takes none.
  auto first = [](char letter) {
    return [letter](const char* records, size_t n) {
      size_t i = 0;
      while (i < n && records[i * 4] != letter) ++i;
      return i;
    };
  };
  // The result is a record number counted from the start of the file, not from the first record
  // asked for: B from 3 is record 4. 0 means not found, as when a count of 1 ends the search at
  // record 3.
  struct Case {
    char letter;
    int64_t from, count, recNo;
  } cases[] = {
      {'B', 1, 10, 2}, {'B', 3, 10, 4}, {'B', 3, 1, 0},
      {'A', 2, 10, 0}, {'D', 1, 10, 0},  // a short last record is not a record
      {'C', 5, 10, 0}, {'C', 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.letter) + " from " + std::to_string(c.from));
    EXPECT_EQ(file.FindRecord(c.from, c.count, first(c.letter)), c.recNo);
  }
  EXPECT_EQ(ErrorOf([&] { file.FindRecord(0, 1, first('A')); }), 63);
}

// The file is cut short while it is looked through (another program, or a
// node taking back a failed save): the look-up ends with what is left.
TEST(RecordFile, FindRecordEndsWhereAFileCutShortEnds) {
  TempDir tmp;
  const size_t count = 100000;  // 400,000 bytes: several blocks
  std::string bytes(count * 4, 'x');
  // Index 90000 is record 90001, well beyond the cut made below, so a search that kept to the
  // length seen at the start would go on towards it.
  bytes.replace(90000 * 4, 4, "WANT");
  const std::string path = tmp.Write("users", bytes);
  RecordFile file(path, 4);
  size_t seen = 0;
  int calls = 0;
  auto cutThenLook = [&](const char* records, size_t n) {
    // The cut comes when the first block is already in memory. It leaves 50000 whole records and 2
    // stray bytes, which must not be handed over as a record.
    if (calls++ == 0) {
      EXPECT_EQ(truncate(path.c_str(), 50000 * 4 + 2), 0);
    }
    seen += n;
    size_t i = 0;
    while (i < n && std::string_view(records + i * 4, 4) != "WANT") ++i;
    return i;
  };
  EXPECT_EQ(file.FindRecord(1, static_cast<int64_t>(count), cutThenLook), 0);
  EXPECT_EQ(seen, 50000u) << "every whole record left, and nothing past them";
}

TEST(RecordFile, LocksHoldAgainstOtherProcesses) {
  TempDir tmp;
  std::string path = tmp / "players.dat";
  // What another process can take while this one holds the file.
  auto tryLock = [&](int op) {
    return RunInChild([&] {
      // A flock lock belongs to the open file description, so the child has to open the path
      // itself; the descriptor inherited from the parent would share the parent's lock. The result
      // is 0 for taken, 1 for held by another and 2 for any other failure.
      int fd = open(path.c_str(), O_RDWR);
      return flock(fd, op | LOCK_NB) == 0 ? 0 : (errno == EWOULDBLOCK ? 1 : 2);
    });
  };
  {
    RecordFile held(path, 4, RecordFile::Lock::Exclusive);
    EXPECT_EQ(tryLock(LOCK_SH), 1);
  }
  {
    RecordFile held(path, 4, RecordFile::Lock::Shared);
    EXPECT_EQ(tryLock(LOCK_SH), 0);
    EXPECT_EQ(tryLock(LOCK_EX), 1);
  }
  // The lock went with the RecordFile at the end of its scope.
  EXPECT_EQ(tryLock(LOCK_EX), 0);
}

TEST(RecordFile, AnExclusiveLockWaitsForTheHolder) {
  TempDir tmp;
  std::string path = tmp / "players.dat";
  auto held = std::make_unique<RecordFile>(path, 4, RecordFile::Lock::Exclusive);
  pid_t pid = fork();
  if (pid == 0) {
    // After a fork both processes share the open file that carries the lock, and it stays open
    // until the last copy is closed. Keeping its own copy could leave the child waiting for a lock
    // that it holds up itself.
    close_range(3, ~0U, 0);  // drop the inherited descriptor holding the lock
    RecordFile mine(path, 4, RecordFile::Lock::Exclusive);
    // _exit leaves without running destructors or returning into the test framework. Reading AAAA
    // proves the wait: had the child got in before the write, the record would be zeros.
    _exit(mine.Read(1) == "AAAA" ? 0 : 1);
  }
  held->Write(1, "AAAA");
  // The release has to come before waitpid, or parent and child would wait for each other for
  // ever.
  held.reset();
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace glintra
