// glintmak --add, --list and --remove run as a sysop runs them, on small
// galleries, files and art packs made for each case: the lines printed, the
// exit code, and every file of the gallery afterwards, byte for byte.
#include <archive.h>
#include <archive_entry.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "GlintMakCommand.h"
#include "TempDir.h"

namespace glintra::test {
namespace {

using ::testing::HasSubstr;
using Files = std::map<std::string, std::string>;

// An ANSIINFO.DAT record of these names.
std::string List(const std::vector<std::string>& names) {
  // The record is 800 bytes, 100 slots of 8, with no count and no separators, so a slot's place
  // alone says which entry it is.
  std::string record;
  // Eight blanks are added before the cut to eight, so a short name is padded and a longer one
  // loses its end: "AAA" becomes "AAA" and five blanks. An empty name gives eight blanks, which is
  // how the cases make a blank slot in the middle of a list.
  for (const std::string& name : names) record += (name + std::string(8, ' ')).substr(0, 8);
  // Fills the slots not used with blanks. It would also cut a list of more than 100 names without
  // a word, so cases must stay within 100.
  record.resize(800, ' ');
  return record;
}

// Small screens that differ from each other.
std::string Art(int n) {
  // The colour digit repeats every eight numbers, so the number is written in the text too: Art(1)
  // and Art(9) share a colour and still differ in bytes. The cases count on this, since a file
  // equal to one in the gallery is reported as the same instead of being copied under a new name.
  return "\x1b[1;3" + std::to_string(n % 8) + "mart " + std::to_string(n) + "\r\n";
}

// Art packs made here with libarchive's writer.
struct Member {
  // Path goes into the archive just as given, "../" and backslashes included, so a case can build
  // hostile-looking member names.
  std::string Path, Bytes;
  // A regular file unless told otherwise, so most cases need give only a path and bytes. Pack
  // declares a size of 0 for the other types, so they must have no Bytes.
  unsigned Type = AE_IFREG;
  // The target of a symbolic link, used together with AE_IFLNK; empty for other members.
  std::string LinkTo;
};
// StoredZip is a zip without compression: the members' bytes then stand unchanged in the pack,
// where a test can find one and alter it.
enum class Format { Zip, StoredZip, TarGz, SevenZip };

// The write callback for libarchive: out is the std::string that Pack hands over as client data.
// Returning the full size tells libarchive that the whole block was taken; a smaller number would
// make it offer the rest again, and a negative one means failure.
la_ssize_t AppendTo(archive*, void* out, const void* data, size_t size) {
  static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
  return static_cast<la_ssize_t>(size);
}

// Builds the whole pack in memory: format and filter are chosen first, then the output is opened,
// then each member is written as a header followed by its data. The string is complete only after
// the close.
std::string Pack(Format format, const std::vector<Member>& members) {
  std::string out;
  archive* a = archive_write_new();
  switch (format) {
    case Format::Zip:
      archive_write_set_format_zip(a);
      break;
    case Format::StoredZip:
      archive_write_set_format_zip(a);
      archive_write_set_format_option(a, "zip", "compression", "store");
      break;
    case Format::TarGz:
      // This writes plain ustar headers where they are enough and pax extensions only where they
      // are needed. The gzip filter then compresses the finished tar stream.
      archive_write_set_format_pax_restricted(a);
      archive_write_add_filter_gzip(a);
      break;
    case Format::SevenZip:
      archive_write_set_format_7zip(a);
      break;
  }
  // Without this libarchive fills the last block up to its full block size, and a pack would end
  // in padding. The tests that cut packs short need the archive's real end to be the end of the
  // string.
  archive_write_set_bytes_in_last_block(a, 1);
  // The address of out is kept by the archive until it is closed, so out must stay in place until
  // then.
  EXPECT_EQ(archive_write_open(a, &out, nullptr, AppendTo, nullptr), ARCHIVE_OK);
  for (const Member& m : members) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, m.Path.c_str());
    archive_entry_set_filetype(e, m.Type);
    archive_entry_set_perm(e, m.Type == AE_IFDIR ? 0755 : 0644);
    // The size goes into the header before any data is written, so it must be right at this point.
    // Directories and links carry no data and get 0.
    archive_entry_set_size(e, m.Type == AE_IFREG ? static_cast<la_int64_t>(m.Bytes.size()) : 0);
    if (!m.LinkTo.empty()) archive_entry_set_symlink(e, m.LinkTo.c_str());
    EXPECT_EQ(archive_write_header(a, e), ARCHIVE_OK) << archive_error_string(a);
    if (!m.Bytes.empty()) archive_write_data(a, m.Bytes.data(), m.Bytes.size());
    archive_entry_free(e);
  }
  // Closing writes what can only come last, such as a zip's central directory, and flushes it
  // through AppendTo. It must happen before out is returned, or the pack would be cut short.
  EXPECT_EQ(archive_write_close(a), ARCHIVE_OK);
  archive_write_free(a);
  return out;
}

std::string Zip(const std::vector<Member>& members) { return Pack(Format::Zip, members); }

// Every file under dir (directories' files as dir/name), with its bytes; a
// symbolic link as "-> target".
Files FilesIn(const std::string& dir) {
  // Only files and links are recorded, under paths relative to dir, so results from different
  // temporary directories can be compared. An empty directory leaves no trace here.
  Files files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    const std::string name = std::filesystem::relative(e.path(), dir).string();
    // Links are tested first because is_regular_file follows them: a link to a file would be
    // recorded as that file's bytes, and one whose target is missing would drop out of the result.
    if (e.is_symlink()) {
      files[name] = "-> " + std::filesystem::read_symlink(e.path()).string();
    } else if (e.is_regular_file()) {
      files[name] = FileBytes(e.path().string());
    }
  }
  return files;
}

// Compares the names first and then the contents, so a missing file, an extra file and a changed
// file each give a message of their own.
void ExpectSameFiles(const Files& got, const Files& want) {
  std::vector<std::string> gotNames, wantNames;
  for (const auto& [name, bytes] : got) gotNames.push_back(name);
  for (const auto& [name, bytes] : want) wantNames.push_back(name);
  // Both maps are sorted by name, so the two lists agree exactly when the same files are there,
  // and a failure prints the names.
  EXPECT_EQ(gotNames, wantNames);
  for (const auto& [name, bytes] : want) {
    // A wanted file that is absent has already been reported by the comparison of names, so it is
    // passed over here.
    auto it = got.find(name);
    // Compared whole but not printed whole: some are megabytes.
    if (it != got.end()) {
      EXPECT_TRUE(it->second == bytes) << name << " differs";
    }
  }
}

// Writes a file, making the directories on its way.
void Put(const std::string& path, const std::string& bytes) {
  // Needed for names such as "one/My Long Name.ans", whose directory does not exist yet.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  // The stream is a temporary that closes at the end of the statement, so the bytes are in the
  // file before glintmak is run. Binary mode keeps them as given.
  std::ofstream(path, std::ios::binary) << bytes;
}

// "@/" in a text stands for the directory of the files from elsewhere.
std::string Placed(std::string text, const std::string& outside) {
  // Only the "@" is replaced and the slash stays: with outside "/tmp/t/outside", "@/a.ans" becomes
  // "/tmp/t/outside/a.ans". Each search starts again from the front, so outside must not contain
  // "@/" or end in "@", or the loop would never finish.
  for (size_t at; (at = text.find("@/")) != std::string::npos;) text.replace(at, 1, outside);
  return text;
}

// One run of --add: what is on disk before it, the arguments, and what must be printed and stored
// after it. In Out and Err "@/" stands for the outside directory, whose path is known only when
// the test runs.
struct AddCase {
  const char* Name;
  // Bytes that begin with "-> " make a symbolic link to the rest of the text, the same form in
  // which FilesIn reports one.
  Files Gallery;  // before
  Files Outside;  // files from elsewhere, art packs among them
  // A word starting with "@" names a file in Outside and is turned into its full path; other words
  // are passed to glintmak as they are.
  std::vector<std::string> Args;
  int Code;
  std::string Out;  // exactly
  // When this is not empty the run must also end with the line "nothing changed", which the test
  // checks apart from this text.
  std::string Err;  // a part of it; "" for none at all
  // Laid over Gallery to get the files expected afterwards. A case that leaves it empty claims
  // that the gallery is untouched, and that no ANSIINFO.DAT was made if there was none.
  Files Changed;    // files of the gallery that are new or new in content
};

std::vector<AddCase> AddCases() {
  // S1 to S99 fill 99 of the 100 slots, so one more name fits and two do not. The two cases that
  // use it stand on either side of that limit.
  std::vector<std::string> ninetyNine;
  for (int i = 1; i <= 99; ++i) ninetyNine.push_back("S" + std::to_string(i));
  std::string truncated = Zip({{"A.ANS", Art(1)}, {"B.ANS", Art(2)}});
  // Half of the zip still begins like one, but the central directory at its end is gone.
  truncated.resize(truncated.size() / 2);
  // Stored, not compressed, so that the run of 200 letters can be found in the pack. The member's
  // name holds a single "a" before its dot and cannot be mistaken for it.
  std::string badSum = Pack(Format::StoredZip, {{"a.ans", std::string(200, 'a')}});
  // Changes one byte in the middle of the member and leaves all lengths alone, so the zip's
  // structure is still whole and only the checksum disagrees.
  badSum[badSum.find(std::string(200, 'a')) + 100] = 'b';
  Files sunClash{{"SUN.ANS", Art(0)}};
  // Takes SUN.ANS and all nine clash names with ten different screens. The file to add is Art(20),
  // equal to none of them, so it can neither be matched to a file there nor be given a name.
  for (int i = 1; i <= 9; ++i) sunClash["SUN~" + std::to_string(i) + ".ANS"] = Art(i);
  // 16777216 bytes, the largest member accepted. One case adds exactly this much, and another adds
  // one byte more and must be refused, along with the good member before it in the pack.
  const std::string exactlyLimit(16 * 1024 * 1024, 'x');

  return {
      {"a NAME.ANS of the gallery, in any letter case, is listed as it is",
       {{"sunset.ans", Art(1)}, {"Night.ANS", Art(2)}},
       {},
       {"sunset.ans", "Night.ANS"},
       0,
       "sunset.ans: a screen in the gallery, listed as SUNSET\n"
       "Night.ANS: a screen in the gallery, listed as NIGHT\n"
       "2 listed (0 copied), 0 already listed, 0 skipped; the list holds 2 of 100\n",
       "",
       {{"ANSIINFO.DAT", List({"SUNSET", "NIGHT"})}}},
      {"long names and mixed case from elsewhere are copied in under DOS names",
       {},
       {{"My Long Name.ans", Art(1)},
        {"night-sky.ASC", Art(2)},
        {"Ice Cold.Ice", Art(3)},
        {"a.b.c.ans", Art(4)},
        {"sunset.txt", Art(5)}},
       {"@My Long Name.ans", "@night-sky.ASC", "@Ice Cold.Ice", "@a.b.c.ans", "@sunset.txt"},
       0,
       "@/My Long Name.ans: copied to MYLONGNA.ANS, listed as MYLONGNA\n"
       "@/night-sky.ASC: copied to NIGHT-SK.ANS, listed as NIGHT-SK\n"
       "@/Ice Cold.Ice: copied to ICECOLD.ANS, listed as ICECOLD\n"
       "@/a.b.c.ans: copied to ABC.ANS, listed as ABC\n"
       "@/sunset.txt: copied to SUNSET.ANS, listed as SUNSET\n"
       "5 listed (5 copied), 0 already listed, 0 skipped; the list holds 5 of 100\n",
       "",
       {{"ANSIINFO.DAT", List({"MYLONGNA", "NIGHT-SK", "ICECOLD", "ABC", "SUNSET"})},
        {"MYLONGNA.ANS", Art(1)},
        {"NIGHT-SK.ANS", Art(2)},
        {"ICECOLD.ANS", Art(3)},
        {"ABC.ANS", Art(4)},
        {"SUNSET.ANS", Art(5)}}},
      {"a clash with a different file gets ~1 to ~9; the same file is there already",
       {{"ANSIINFO.DAT", List({"MYLONGNA"})}, {"MYLONGNA.ANS", Art(1)}, {"mylong~1.ans", Art(2)}},
       {{"one/My Long Name.ans", Art(3)},
        {"two/My Long Name.ans", Art(1)},
        {"three/my long name.ANS", Art(4)},
        {"four/My Long Name.ans", Art(3)}},
       {"@one/My Long Name.ans", "@two/My Long Name.ans", "@three/my long name.ANS",
        "@four/My Long Name.ans"},
       0,
       "@/one/My Long Name.ans: copied to MYLONG~2.ANS, listed as MYLONG~2\n"
       "@/two/My Long Name.ans: the same as MYLONGNA.ANS in the gallery; MYLONGNA is already "
       "listed\n"
       "@/three/my long name.ANS: copied to MYLONG~3.ANS, listed as MYLONG~3\n"
       "@/four/My Long Name.ans: the same as MYLONG~2.ANS in the gallery; MYLONG~2 is already "
       "listed\n"
       "2 listed (2 copied), 2 already listed, 0 skipped; the list holds 3 of 100\n",
       "",
       {{"ANSIINFO.DAT", List({"MYLONGNA", "MYLONG~2", "MYLONG~3"})},
        {"MYLONG~2.ANS", Art(3)},
        {"MYLONG~3.ANS", Art(4)}}},
      {"a name whose nine clash forms are all taken is a failure",
       sunClash,
       {{"sun.ans", Art(20)}},
       {"@sun.ans"},
       1,
       "",
       "glintmak: @/sun.ans: SUN.ANS and SUN~1.ANS to SUN~9.ANS are all other screens: no name "
       "is left for it\n",
       {}},
      {"a link in the gallery is never written through",
       {{"X.ANS", "-> /nowhere/X.ANS"}},
       {{"x.ans", Art(1)}},
       {"@x.ans"},
       0,
       "@/x.ans: copied to X~1.ANS, listed as X~1\n"
       "1 listed (1 copied), 0 already listed, 0 skipped; the list holds 1 of 100\n",
       "",
       {{"ANSIINFO.DAT", List({"X~1"})}, {"X~1.ANS", Art(1)}}},
      {"a name with nothing a DOS name can hold",
       {{"SCREEN.ANS", Art(1)}},
       {{"\xe6\x97\xa5\xe6\x9c\xac.ans", Art(2)}, {"+++.ans", Art(3)}},
       {"@\xe6\x97\xa5\xe6\x9c\xac.ans", "@+++.ans"},
       0,
       "@/\xe6\x97\xa5\xe6\x9c\xac.ans: copied to SCREEN~1.ANS, listed as SCREEN~1\n"
       "@/+++.ans: copied to SCREEN~2.ANS, listed as SCREEN~2\n"
       "2 listed (2 copied), 0 already listed, 0 skipped; the list holds 2 of 100\n",
       "",
       {{"ANSIINFO.DAT", List({"SCREEN~1", "SCREEN~2"})},
        {"SCREEN~1.ANS", Art(2)},
        {"SCREEN~2.ANS", Art(3)}}},
      {"a pack with a description and a picture: its screens in archive order",
       {},
       {{"pack.zip", Zip({{"FILE_ID.DIZ", "Great art pack\r\n"},
                          {"art/", "", AE_IFDIR},
                          {"art/Night.ans", Art(1)},
                          {"art/cover.png", "\x89PNG\r\n\x1a\n"},
                          {"README.NFO", "read me\r\n"},
                          {"logo.ice", Art(2)},
                          {"intro.xb", "XBIN\x1a"},
                          {"font.bin", "bin"},
                          {"VIEW.EXE", "MZ"},
                          {"Sun Rise.ASC", Art(3)}})}},
       {"@pack.zip"},
       0,
       "@/pack.zip: FILE_ID.DIZ: not a screen, skipped\n"
       "@/pack.zip: art/Night.ans: copied to NIGHT.ANS, listed as NIGHT\n"
       "@/pack.zip: art/cover.png: not a screen, skipped\n"
       "@/pack.zip: README.NFO: not a screen, skipped\n"
       "@/pack.zip: logo.ice: copied to LOGO.ANS, listed as LOGO\n"
       "@/pack.zip: intro.xb: not a screen, skipped\n"
       "@/pack.zip: font.bin: not a screen, skipped\n"
       "@/pack.zip: VIEW.EXE: not a screen, skipped\n"
       "@/pack.zip: Sun Rise.ASC: copied to SUNRISE.ANS, listed as SUNRISE\n"
       "3 listed (3 copied), 0 already listed, 6 skipped; the list holds 3 of 100\n",
       "",
       {{"ANSIINFO.DAT", List({"NIGHT", "LOGO", "SUNRISE"})},
        {"NIGHT.ANS", Art(1)},
        {"LOGO.ANS", Art(2)},
        {"SUNRISE.ANS", Art(3)}}},
      {"a member's path goes nowhere: only its name is used, inside the gallery",
       {},
       {{"evil.zip", Zip({{"../X.ANS", Art(1)},
                          {"/tmp/Y.ans", Art(2)},
                          {"a/../../Z.ANS", Art(3)},
                          {"..\\..\\W.ANS", Art(4)}})}},
       {"@evil.zip"},
       0,
       "@/evil.zip: ../X.ANS: copied to X.ANS, listed as X\n"
       "@/evil.zip: /tmp/Y.ans: copied to Y.ANS, listed as Y\n"
       "@/evil.zip: a/../../Z.ANS: copied to Z.ANS, listed as Z\n"
       // libarchive reads a zip's backslashes as slashes
       "@/evil.zip: ../../W.ANS: copied to W.ANS, listed as W\n"
       "4 listed (4 copied), 0 already listed, 0 skipped; the list holds 4 of 100\n",
       "",
       {{"ANSIINFO.DAT", List({"X", "Y", "Z", "W"})},
        {"X.ANS", Art(1)},
        {"Y.ANS", Art(2)},
        {"Z.ANS", Art(3)},
        {"W.ANS", Art(4)}}},
      {"a tar.gz with a directory, a link and a 7z",
       {},
       {{"pack.tar.gz", Pack(Format::TarGz, {{"art", "", AE_IFDIR},
                                             {"art/a.ans", Art(1)},
                                             {"art/link.ans", "", AE_IFLNK, "a.ans"}})},
        {"pack.7z", Pack(Format::SevenZip, {{"b.ANS", Art(2)}})}},
       {"@pack.tar.gz", "@pack.7z"},
       0,
       "@/pack.tar.gz: art/a.ans: copied to A.ANS, listed as A\n"
       "@/pack.tar.gz: art/link.ans: a link, skipped\n"
       "@/pack.7z: b.ANS: copied to B.ANS, listed as B\n"
       "2 listed (2 copied), 0 already listed, 1 skipped; the list holds 2 of 100\n",
       "",
       {{"ANSIINFO.DAT", List({"A", "B"})}, {"A.ANS", Art(1)}, {"B.ANS", Art(2)}}},
      {"an empty archive adds nothing and makes no list",
       {},
       {{"empty.zip", Zip({})}},
       {"@empty.zip"},
       0,
       "@/empty.zip: an empty archive\n"
       "0 listed (0 copied), 0 already listed, 0 skipped; the list holds 0 of 100\n",
       "",
       {}},
      {"a truncated zip is damaged: nothing changed",
       {{"ANSIINFO.DAT", List({"OLD"})}},
       {{"pack.zip", truncated}, {"first.ans", Art(1)}},
       {"@first.ans", "@pack.zip"},
       1,
       "",
       "glintmak: @/pack.zip is damaged: cut short, or not an archive of a kind glintmak reads\n",
       {}},
      {"a bad checksum is damage",
       {},
       {{"pack.zip", badSum}},
       {"@pack.zip"},
       1,
       "",
       "glintmak: @/pack.zip is damaged at a.ans: ZIP bad CRC",
       {}},
      {"a file named as an archive that is none",
       {},
       {{"pack.zip", "just text\r\n"}},
       {"@pack.zip"},
       1,
       "",
       "glintmak: @/pack.zip is not an archive glintmak can read (zip, 7z, rar, lha, tar)\n",
       {}},
      {"a member over 16 MB is refused",
       {},
       {{"pack.zip", Zip({{"ok.ans", Art(1)}, {"big.ans", exactlyLimit + "x"}})}},
       {"@pack.zip"},
       1,
       "",
       "glintmak: @/pack.zip: big.ans is more than 16 MB: refused\n",
       {}},
      {"a member of 16 MB goes in",
       {},
       {{"pack.zip", Zip({{"big.ans", exactlyLimit}})}},
       {"@pack.zip"},
       0,
       "@/pack.zip: big.ans: copied to BIG.ANS, listed as BIG\n"
       "1 listed (1 copied), 0 already listed, 0 skipped; the list holds 1 of 100\n",
       "",
       {{"ANSIINFO.DAT", List({"BIG"})}, {"BIG.ANS", exactlyLimit}}},
      {"a file that cannot be read: nothing changed",
       {},
       {{"a.ans", Art(1)}},
       {"@a.ans", "@missing.ans"},
       1,
       "",
       "glintmak: cannot read @/missing.ans: No such file or directory (error 53)\n",
       {}},
      {"a list of 99 plus two: nothing added, nothing copied",
       {{"ANSIINFO.DAT", List(ninetyNine)}},
       {{"a.ans", Art(1)}, {"b.ans", Art(2)}},
       {"@a.ans", "@b.ans"},
       1,
       "",
       "glintmak: 2 names to add and 1 free place in the list (99 of 100 taken): nothing added\n",
       {}},
      {"a list of 99 plus one is full",
       {{"ANSIINFO.DAT", List(ninetyNine)}},
       {{"a.ans", Art(1)}},
       {"@a.ans"},
       0,
       "@/a.ans: copied to A.ANS, listed as A\n"
       "1 listed (1 copied), 0 already listed, 0 skipped; the list holds 100 of 100\n",
       "",
       {{"ANSIINFO.DAT",
         [&] {
           // The 99 names and then A in the last slot: a new name goes in after those already
           // listed.
           std::vector<std::string> full = ninetyNine;
           full.push_back("A");
           return List(full);
         }()},
        {"A.ANS", Art(1)}}},
      {"a name already listed is not listed twice, and the list is not rewritten",
       {{"ANSIINFO.DAT", List({"SUNSET"}) + "after the list"}, {"SUNSET.ANS", Art(1)}},
       {{"sunset.ans", Art(1)}},
       {"SUNSET.ANS", "@sunset.ans", "sunset.ans"},
       0,
       "SUNSET.ANS: a screen in the gallery; SUNSET is already listed\n"
       "@/sunset.ans: the same as SUNSET.ANS in the gallery; SUNSET is already listed\n"
       "sunset.ans: a screen in the gallery; SUNSET is already listed\n"
       "0 listed (0 copied), 3 already listed, 0 skipped; the list holds 1 of 100\n",
       "",
       {}},
      {"saved as F3 saves: blank slots closed up, the bytes after the list kept",
       {{"ANSIINFO.DAT", List({"AAA", "", "CCC"}) + "after the list"}, {"new.ans", Art(1)}},
       {},
       {"new.ans"},
       0,
       "new.ans: a screen in the gallery, listed as NEW\n"
       "1 listed (0 copied), 0 already listed, 0 skipped; the list holds 3 of 100\n",
       "",
       {{"ANSIINFO.DAT", List({"AAA", "CCC", "NEW"}) + "after the list"}}},
  };
}

TEST(GlintMakAdd, FillsTheListFromFilesAndArtPacks) {
  // The vector returned by AddCases lives until the loop ends, so c stays valid throughout. Its
  // members hold packs and screens of up to 16 MB, hence the reference.
  for (const AddCase& c : AddCases()) {
    SCOPED_TRACE(c.Name);
    TempDir root;
    // The two directories lie side by side under a root of the case's own, so that a file written
    // next to either of them shows up in the count of entries at the end.
    const std::string gallery = root / "gallery", outside = root / "outside";
    std::filesystem::create_directories(gallery);
    std::filesystem::create_directories(outside);
    for (const auto& [name, bytes] : c.Gallery) {
      // The link is made without looking at its target, so a case may point it at a path that does
      // not exist, as "-> /nowhere/X.ANS" does.
      if (bytes.starts_with("-> ")) {
        std::filesystem::create_symlink(bytes.substr(3), gallery + "/" + name);
      } else {
        Put(gallery + "/" + name, bytes);
      }
    }
    for (const auto& [name, bytes] : c.Outside) Put(outside + "/" + name, bytes);
    std::vector<std::string> args{"--add"};
    // "@one/x.ans" becomes the outside directory followed by "/one/x.ans". The rest are names
    // relative to the gallery, where glintmak is run.
    for (const std::string& a : c.Args)
      args.push_back(a[0] == '@' ? outside + "/" + a.substr(1) : a);

    RunResult r = RunGlintMak(gallery, args);
    EXPECT_EQ(r.Code, c.Code) << r.Err;
    // Compared whole, so the order of the lines and the totals are checked too. In the failing
    // cases Out is empty: glintmak must not report copies it did not keep.
    EXPECT_EQ(r.Out, Placed(c.Out, outside));
    if (c.Err.empty()) {
      EXPECT_EQ(r.Err, "");
    } else {
      // Only a part is compared, since some messages carry on with text from libarchive, as the
      // one for a bad checksum does.
      EXPECT_THAT(r.Err, HasSubstr(Placed(c.Err, outside)));
      EXPECT_TRUE(r.Err.ends_with("glintmak: nothing changed\n")) << r.Err;
    }
    // Starts from the gallery as it was and replaces or adds only what the case names, so any file
    // that vanished, changed or appeared besides those is a failure.
    Files after = c.Gallery;
    for (const auto& [name, bytes] : c.Changed) after[name] = bytes;
    ExpectSameFiles(FilesIn(gallery), after);
    // Nothing is written anywhere else.
    ExpectSameFiles(FilesIn(outside), c.Outside);
    // Exactly gallery and outside, and nothing beside them, such as a member that followed its
    // "../" out of the gallery.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root.Path()), {}), 2);
  }
}

// The list is saved after the copies: when the save fails, the copies are
// taken back, so the gallery is as it was.
TEST(GlintMakAdd, ASaveThatFailsTakesTheCopiesBack) {
  TempDir gallery, outside;
  // 800 bytes of list and 500 after it make 1300, more than the 1000 that the run below may write
  // to one file. The new screen is only a few bytes long, so its copy succeeds and the save of the
  // list is what fails.
  const std::string list = List({"OLD"}) + std::string(500, 't');
  gallery.Write("ANSIINFO.DAT", list);
  outside.Write("new.ans", Art(1));
  // prlimit starts glintmak with the limit on file size, so it holds for that run only and not for
  // the files this test writes itself.
  RunResult r = RunGlintMak(gallery.Path(), {"--add", outside / "new.ans"},
                            {.Prefix = {"prlimit", "--fsize=1000"}});
  EXPECT_EQ(r.Code, 1);
  // The copy was made before the save failed, and still no line may say so.
  EXPECT_EQ(r.Out, "");
  EXPECT_THAT(r.Err, HasSubstr("glintmak: cannot save "));
  EXPECT_THAT(r.Err,
              HasSubstr("ANSIINFO.DAT: File too large (error 61)\nglintmak: nothing changed\n"));
  // NEW.ANS must be gone again, and the list must have all its 1300 bytes: a save cut off at the
  // limit may not leave a shortened list behind.
  ExpectSameFiles(FilesIn(gallery.Path()), {{"ANSIINFO.DAT", list}});
}

// A zip cut at any length is refused: read whole or not at all.
TEST(GlintMakAdd, AZipCutAnywhereIsRefused) {
  TempDir gallery, outside;
  const std::string zip = Zip({{"FILE_ID.DIZ", "about\r\n"}, {"a.ans", Art(1)}, {"b.ans", Art(2)}});
  gallery.Write("ANSIINFO.DAT", List({"OLD"}));
  // Every length would be slow as whole runs; every seventh and the last few
  // bytes, where the zip's directory ends, are enough.
  for (size_t length = 0; length < zip.size(); ++length) {
    // For a zip of 300 bytes this runs lengths 0, 7, 14 and so on, and then each one from 270 to
    // 299. A zip's end record takes 22 bytes, so every cut inside it is covered. Adding 30 to the
    // length, not taking it from the size, avoids wrapping below zero.
    if (length % 7 != 0 && length + 30 < zip.size()) continue;
    SCOPED_TRACE(length);
    outside.Write("pack.zip", zip.substr(0, length));
    RunResult r = RunGlintMak(gallery.Path(), {"--add", outside / "pack.zip"});
    EXPECT_EQ(r.Code, 1);
    // Stops after "is" because the message depends on the cut: the file may be called damaged or
    // not an archive at all. Either is a refusal.
    EXPECT_THAT(r.Err, HasSubstr("pack.zip is "));
    // The same gallery serves every length, so this also makes sure that the next round starts
    // from the same state.
    ExpectSameFiles(FilesIn(gallery.Path()), {{"ANSIINFO.DAT", List({"OLD"})}});
  }
}

// After an --add the check finds the gallery sound: every name a DOS base
// name, listed once, its screen there.
TEST(GlintMakAdd, TheCheckIsCleanAfterAnAdd) {
  TempDir gallery, outside;
  gallery.Write("SETUP.DAT", "\r\n");
  gallery.Write("SYSOPMES.DOC", "Send me art!\r\n");
  gallery.Write("welcome.ans", Art(0));
  // This name and the next both shorten to VERYLONG, and their bytes differ, so the second has to
  // take the clash form VERYLO~1. The check then has a "~" name to judge as well.
  outside.Write("Very Long Name Indeed.ans", Art(1));
  outside.Write("very long name indeed.asc", Art(2));
  outside.Write("pack.zip",
                Zip({{"FILE_ID.DIZ", "d"}, {"../odd name!.ANS", Art(3)}, {"x.ice", Art(4)}}));
  RunResult r =
      RunGlintMak(gallery.Path(), {"--add", "welcome.ans", outside / "Very Long Name Indeed.ans",
                                   outside / "very long name indeed.asc", outside / "pack.zip"});
  // Stops the test here on failure, since a check of a gallery that was never filled would say
  // nothing.
  ASSERT_EQ(r.Code, 0) << r.Err;
  r = RunGlintMak(gallery.Path(), {"--check"});
  EXPECT_EQ(r.Code, 0) << r.Out;
  // The five are WELCOME, VERYLONG, VERYLO~1, ODDNAME! and X. FILE_ID.DIZ in the pack is no screen
  // and is not counted.
  EXPECT_THAT(r.Out, HasSubstr("5 screens, 0 missing, 0 warnings\n"));
  // Fourth because names are listed in the order of the arguments, with a pack's members at the
  // pack's place. "../odd name!.ANS" has lost its path and its blank, while "!" is kept.
  EXPECT_THAT(r.Out, HasSubstr("   4  ODDNAME!  ODDNAME!.ANS"));
}

// One run of --list or --remove over a given list file. Unlike in AddCase, both Out and Err are
// compared whole.
struct ListCase {
  const char* Name;
  std::string ListFile;  // "" for none
  std::vector<std::string> Args;
  int Code;
  std::string Out, Err;
  // A list that loses its last name is not an empty file but 800 blanks, so such a case gives
  // List({}) here and does not clash with the meaning of "".
  std::string After;  // the list file afterwards ("" when as before)
};

// Names match in any letter case and are printed as the list has them. Entry numbers count after
// blank slots are closed up and before anything is removed: with AAA, a blank and CCC, removing
// CCC and then AAA reports entries 2 and 1. Blanks alone are an empty list and exit 0; having no
// file at all is a failure.
const ListCase kListCases[] = {
    {"the list, blank slots closed up, names as typed",
     List({"AAA", "", "ccc", " LEAD"}) + "tail",
     {"--list"},
     0,
     "   1  AAA\n   2  ccc\n   3   LEAD\n",
     "",
     ""},
    {"an empty list", List({}), {"--list"}, 0, "", "", ""},
    {"no list",
     "",
     {"--list"},
     1,
     "",
     "glintmak: there is no ANSIINFO.DAT in this directory\n",
     ""},
    {"a name listed twice goes whole",
     List({"AAA", "BBB", "CCC", "bbb"}) + "tail",
     {"--remove", "Bbb"},
     0,
     "BBB: taken out of the list (entries 2 and 4)\n"
     "2 taken out, the screen files stay; the list holds 2 of 100\n",
     "",
     List({"AAA", "CCC"}) + "tail"},
    {"names given with .ANS, and twice",
     List({"AAA", "", "CCC"}),
     {"--remove", "ccc.ans", "aaa", "AAA", "ccc"},
     0,
     "CCC: taken out of the list (entry 2)\n"
     "AAA: taken out of the list (entry 1)\n"
     "2 taken out, the screen files stay; the list holds 0 of 100\n",
     "",
     List({})},
    {"a name not listed: nothing taken out",
     List({"AAA", "BBB"}),
     {"--remove", "aaa", "nope"},
     1,
     "",
     "glintmak: nope is not in the list\nglintmak: nothing changed\n",
     ""},
    {"no list to take names out of",
     "",
     {"--remove", "aaa"},
     1,
     "",
     "glintmak: there is no ANSIINFO.DAT in this directory\nglintmak: nothing changed\n",
     ""},
};

TEST(GlintMakList, ListsAndTakesNamesOut) {
  for (const ListCase& c : kListCases) {
    SCOPED_TRACE(c.Name);
    TempDir gallery;
    // Two screens that no command here may touch: --remove takes a name out of the list and leaves
    // its file.
    gallery.Write("AAA.ANS", Art(1));
    gallery.Write("BBB.ANS", Art(2));
    // An empty text means that no file is made, which is not the same as a file with nothing in
    // it.
    if (!c.ListFile.empty()) gallery.Write("ANSIINFO.DAT", c.ListFile);
    RunResult r = RunGlintMak(gallery.Path(), c.Args);
    EXPECT_EQ(r.Code, c.Code);
    EXPECT_EQ(r.Out, c.Out);
    EXPECT_EQ(r.Err, c.Err);
    Files want{{"AAA.ANS", Art(1)}, {"BBB.ANS", Art(2)}};
    // Where there was no list before, none is expected afterwards, so neither command may create
    // one.
    if (!c.ListFile.empty()) want["ANSIINFO.DAT"] = c.After.empty() ? c.ListFile : c.After;
    ExpectSameFiles(FilesIn(gallery.Path()), want);
  }
}

TEST(GlintMakOptions, ListCommandUsageErrors) {
  // One empty gallery serves all the rows, which works because each row checks that it is still
  // empty.
  TempDir gallery;
  struct Row {
    std::vector<std::string> Args;
    const char* Err;
  };
  const Row rows[] = {
      {{"--add"}, "--add takes one or more files"},
      {{"--remove"}, "--remove takes one or more names"},
      {{"--list", "x"}, "--list takes no words"},
      {{"--add", "x.ans", "--check"}, "--add, --list, --remove and --check go one at a time"},
      {{"-l", "-r", "x"}, "--add, --list, --remove and --check go one at a time"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Err);
    RunResult r = RunGlintMak(gallery.Path(), row.Args);
    // Wrong usage exits with 2, apart from the 1 of a run that was understood and failed.
    EXPECT_EQ(r.Code, 2);
    EXPECT_EQ(r.Out, "");
    EXPECT_THAT(r.Err, HasSubstr(row.Err));
    EXPECT_THAT(r.Err, HasSubstr("Usage: glintmak"));
    EXPECT_TRUE(gallery.Names().empty());
  }
}

// A sysop's terminal of 80 columns shows every line of the help whole.
TEST(GlintMakOptions, HelpFitsIn79Columns) {
  TempDir dir;
  RunResult r = RunGlintMak(dir.Path(), {"--help"});
  ASSERT_EQ(r.Code, 0);
  // The body sets end before the step reads it, so it needs no first value. The step passes over
  // the newline, and an empty line has length 0.
  for (size_t start = 0, end; start < r.Out.size(); start = end + 1) {
    end = r.Out.find('\n', start);
    // Without this a last line with no newline would have the end npos, and adding 1 would wrap
    // the start round to 0 and loop for ever.
    if (end == std::string::npos) end = r.Out.size();
    // Counts bytes without the newline, which equals columns as long as the help is plain ASCII.
    EXPECT_LE(end - start, 79u) << r.Out.substr(start, end - start);
  }
  // Looks for the options as the help writes them, with their arguments, so a change of wording
  // there has to be made here too.
  for (const char* option : {"--add FILE...", "--list", "--remove NAME...", "--check [DIR]"}) {
    EXPECT_THAT(r.Out, HasSubstr(option));
  }
}

}  // namespace
}  // namespace glintra::test
