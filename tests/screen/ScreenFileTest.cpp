// Where the art of a screen file ends: at the first Ctrl-Z, or, when the
// file carries a SAUCE record, at the last Ctrl-Z before it.
#include <gtest/gtest.h>

#include <string>

#include "ScreenFile.h"

namespace glintra {
namespace {

// A SAUCE record with comments lines of comment announced in it.
std::string Sauce(int comments) {
  // 7 + 121 bytes make the 128 of a full record, which the sizes expected below rely on. Byte 104
  // holds the number of comment lines; the remaining bytes are blanks.
  std::string r = "SAUCE00" + std::string(121, ' ');
  r[104] = static_cast<char>(comments);
  return r;
}

// A block is 5 bytes plus 64 for each line, so Comments(2) is 133 bytes long.
std::string Comments(int lines) {
  return "COMNT" + std::string(static_cast<size_t>(lines) * 64, 'c');
}

TEST(ScreenFileLength, EndsWhereTheArtEnds) {
  const std::string art = "\x1b[1;31mHello\r\n";
  const std::string withZ = art + "\x1a";
  // want is the number of bytes kept, without the Ctrl-Z that ends them. In the comment case, 30 +
  // 1 + 33 bytes make exactly one line of 64. Sauce(200) announces 12805 bytes of comments in a
  // file of 130, so the record counts alone and the Ctrl-Z at offset 1 ends the art.
  struct {
    const char* name;
    std::string file;
    size_t want;
  } cases[] = {
      {"empty file", "", 0},
      {"no Ctrl-Z: the whole file", art, art.size()},
      {"at the first Ctrl-Z",
       art + "\x1a"
             "junk\x1a"
             "more",
       art.size()},
      {"Ctrl-Z first", "\x1a" + art, 0},
      {"SAUCE after Ctrl-Z", withZ + Sauce(0), art.size()},
      {"SAUCE without Ctrl-Z ends at the record", art + Sauce(0), art.size()},
      {"SAUCE with comments", withZ + Comments(2) + Sauce(2), art.size()},
      {"comments without Ctrl-Z end at the block", art + Comments(1) + Sauce(1), art.size()},
      {"art drawing the 1Ah glyph before SAUCE",
       "A\x1a"
       "B\x1a"
       "C\r\n\x1a" +
           Sauce(0),
       std::string("A\x1a"
                   "B\x1a"
                   "C\r\n")
           .size()},
      {"art drawing 1Ah, comments and SAUCE",
       "A\x1a"
       "B\x1a" +
           Comments(3) + Sauce(3),
       3},
      {"Ctrl-Z inside the comments does not count",
       withZ + "COMNT" + std::string(30, 'c') + "\x1a" + std::string(33, 'c') + Sauce(1),
       art.size()},
      {"a comment count with no COMNT block: the record alone", withZ + Sauce(4), art.size()},
      {"a comment count larger than the file", "A\x1a" + Sauce(200), 1},
      {"SAUCE not at the very end is art", art + Sauce(0) + "x", art.size() + 128 + 1},
      {"a damaged SAUCE id is art: first Ctrl-Z",
       "A\x1a"
       "B\x1a" +
           std::string("SAUCE01") + std::string(121, ' '),
       1},
      {"the record alone", Sauce(0), 0},
      {"shorter than a record", "SAUCE00", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ScreenFileLength(c.file), c.want);
  }
}

TEST(ScreenFileLength, EveryCutOfARealFileIsSafe) {
  const std::string file = "ART\x1a" + Comments(2) + Sauce(2);
  // n runs up to the full 265 bytes, so the cuts pass through the art, the comments and the
  // record.
  for (size_t n = 0; n <= file.size(); ++n) {
    const std::string_view cut(file.data(), n);
    // Only the bound is checked. A caller that resizes its buffer to the result would otherwise
    // make it longer.
    EXPECT_LE(ScreenFileLength(cut), n);
  }
}

}  // namespace
}  // namespace glintra
