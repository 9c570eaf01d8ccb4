// The names --add gives screens, the names it prints, and the art-pack
// reader on packs cut at every length.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ArtPack.h"
#include "DosName.h"
#include "ListCommands.h"

namespace glintra {
namespace {

TEST(DosName, FromABaseName) {
  struct Row {
    const char* Path;
    const char* Base;
    const char* Name;
  };
  const Row rows[] = {
      {"sunset.ans", "sunset", "SUNSET"},
      {"art/My Long Name.ans", "My Long Name", "MYLONGNA"},
      {"C:\\ART\\night.asc", "night", "NIGHT"},
      {"a.b.c.ICE", "a.b.c", "ABC"},
      {"README", "README", "README"},
      {".ans", "", ""},
      {"x/", "", ""},
      {"cool-art_2!.ans", "cool-art_2!", "COOL-ART"},
      {"#$%&'()@^`{}~.ans", "#$%&'()@^`{}~", "#$%&'()@"},
      {"a*b?c<d>e|f\"g+h,i;j=k[l]m.ans", "a*b?c<d>e|f\"g+h,i;j=k[l]m", "ABCDEFGH"},
      {"caf\xc3\xa9 noir.ans", "caf\xc3\xa9 noir", "CAFNOIR"},
      {"\xe6\x97\xa5\xe6\x9c\xac.ans", "\xe6\x97\xa5\xe6\x9c\xac", ""},
      {"tab\there.ans", "tab\there", "TABHERE"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Path);
    EXPECT_EQ(BaseNameOf(row.Path), row.Base);
    // This feeds on the real BaseNameOf and not on row.Base, so a wrong base name fails both
    // checks.
    EXPECT_EQ(DosNameOf(BaseNameOf(row.Path)), row.Name);
  }
}

// The tail counts towards the eight characters, so a long name gives up its end: MYLONGNA with 9
// keeps six letters and becomes MYLONG~9, while AB has room and stays whole.
TEST(DosName, ClashFormsAndScreenNames) {
  EXPECT_EQ(ClashName("SUNSET", 1), "SUNSET~1");
  EXPECT_EQ(ClashName("MYLONGNA", 9), "MYLONG~9");
  EXPECT_EQ(ClashName("SUNSETS", 2), "SUNSET~2");
  EXPECT_EQ(ClashName("AB", 3), "AB~3");
  for (const char* name : {"x.ans", "X.ANS", "y.Asc", "z.ICE", "../a/b.ans", "c:\\d.ice"}) {
    EXPECT_TRUE(IsScreenFileName(name)) << name;
  }
  // What counts is the whole last extension after a dot: x.ans.zip is a zip, "ans" has no dot, and
  // .ansi is not .ans.
  for (const char* name : {"FILE_ID.DIZ", "x.nfo", "x.xb", "x.bin", "x.ans.zip", "ans", "x.ansi"}) {
    EXPECT_FALSE(IsScreenFileName(name)) << name;
  }
  for (const char* name : {"pack.zip", "PACK.ZIP", "a.tar.gz", "b.tgz", "c.lzh", "d.arj", "e.7z"}) {
    EXPECT_TRUE(HasArchiveName(name)) << name;
  }
  EXPECT_FALSE(HasArchiveName("zip.ans"));
}

// One question mark stands for each refused byte, not for each character, so the two bytes of a C1
// code in UTF-8 give two. Well-formed printable UTF-8 passes unchanged.
TEST(ShownPath, NoNameCanCommandTheTerminal) {
  struct Row {
    // These are std::string because one name holds a NUL, where a C string would end.
    std::string Name, Shown;
  };
  const Row rows[] = {
      {"plain name.ans", "plain name.ans"},
      {"caf\xc3\xa9.ans", "caf\xc3\xa9.ans"},
      {"\xe6\x97\xa5.ans", "\xe6\x97\xa5.ans"},
      {"\x1b[2J.ans", "?[2J.ans"},
      {"bell\x07", "bell?"},
      {"del\x7f", "del?"},
      {"\xc2\x9b"
       "31m",
       "??31m"},  // C1 CSI as UTF-8
      {"\x9b"
       "31m",
       "?31m"},  // C1 CSI as one byte
      {"cut\xe6\x97", "cut??"},
      {"\xc0\xaf", "??"},  // an overlong slash
      {std::string("nul\0x", 5), "nul?x"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Shown);
    EXPECT_EQ(ShownPath(row.Name), row.Shown);
  }
}

// The write callback of libarchive: out is the pointer given to archive_write_open, and the return
// value must be the number of bytes taken, or the library sees a failed write.
la_ssize_t AppendTo(archive*, void* out, const void* data, size_t size) {
  static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
  return static_cast<la_ssize_t>(size);
}

std::string MakeArchive(int format, int filter) {
  std::string out;
  archive* a = archive_write_new();
  archive_write_set_format(a, format);
  if (filter != ARCHIVE_FILTER_NONE) archive_write_add_filter(a, filter);
  // Without this libarchive pads the last block, and a pack cut within the padding would still
  // read whole.
  archive_write_set_bytes_in_last_block(a, 1);
  archive_write_open(a, &out, nullptr, AppendTo, nullptr);
  for (const char* name : {"FILE_ID.DIZ", "a.ans", "b.ans"}) {
    const std::string bytes = std::string(name) + " holds this text, a little of it\r\n";
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name);
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_entry_set_size(e, static_cast<la_int64_t>(bytes.size()));
    archive_write_header(a, e);
    archive_write_data(a, bytes.data(), bytes.size());
    archive_entry_free(e);
  }
  // Closing writes the pack's tail, such as the zip directory, through AppendTo, so out must still
  // be alive here.
  archive_write_close(a);
  archive_write_free(a);
  return out;
}

// Read whole, or refused: never a pack read only up to where it was cut.
// (A tar cut at a member's end cannot be told from a shorter tar, so tar
// goes only compressed here: the compression knows its own end.)
TEST(ArtPack, APackCutAtAnyLengthIsRefused) {
  struct Row {
    const char* Name;
    int Format, Filter;
  };
  const Row rows[] = {
      {"zip", ARCHIVE_FORMAT_ZIP, ARCHIVE_FILTER_NONE},
      {"7z", ARCHIVE_FORMAT_7ZIP, ARCHIVE_FILTER_NONE},
      {"tar.gz", ARCHIVE_FORMAT_TAR_PAX_RESTRICTED, ARCHIVE_FILTER_GZIP},
      {"tar.xz", ARCHIVE_FORMAT_TAR_PAX_RESTRICTED, ARCHIVE_FILTER_XZ},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    const std::string whole = MakeArchive(row.Format, row.Filter);
    std::vector<PackMember> members;
    // The uncut pack must read first; otherwise the refusals below would prove nothing.
    ASSERT_TRUE(ReadArtPack(whole, IsScreenFileName, members));
    ASSERT_EQ(members.size(), 3u);
    // A member the filter turns down is still listed, but not kept.
    EXPECT_FALSE(members[0].Kept);
    EXPECT_TRUE(members[1].Kept);
    EXPECT_EQ(members[2].Bytes, "b.ans holds this text, a little of it\r\n");
    for (size_t length = 0; length < whole.size(); ++length) {
      // A refusal may be a false return, as for no bytes at all, or a PackError; a throw skips the
      // assignment and leaves this false.
      bool readWhole = false;
      try {
        readWhole =
            ReadArtPack(std::string_view(whole).substr(0, length), IsScreenFileName, members);
      } catch (const PackError& e) {
        EXPECT_EQ(e.Reason, PackError::Why::Damaged);
      }
      EXPECT_FALSE(readWhole) << "cut at " << length << " of " << whole.size();
    }
  }
}

// Bytes that look like no archive give false, while a zip signature with nothing sound behind it
// throws. The 600 blanks are more than one 512-byte tar block.
TEST(ArtPack, TextIsNoArchive) {
  std::vector<PackMember> members;
  EXPECT_FALSE(ReadArtPack("", IsScreenFileName, members));
  EXPECT_FALSE(ReadArtPack("\x1b[1;33mHello\r\n", IsScreenFileName, members));
  EXPECT_FALSE(ReadArtPack(std::string(600, ' '), IsScreenFileName, members));
  EXPECT_THROW(ReadArtPack("PK\x03\x04 and then nothing", IsScreenFileName, members), PackError);
}

}  // namespace
}  // namespace glintra
