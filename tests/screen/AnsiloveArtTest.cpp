// Real ANSI art (the examples shipped with ansilove) through the local
// screen: it never fails, arrives the same in pieces, and where the PC and
// xterm conventions agree it looks as libvterm shows it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AnsiloveExamples.h"
#include "Cp437.h"
#include "ScreenModel.h"
#include "VtScreen.h"

namespace glintra {
namespace {

namespace fs = std::filesystem;

TEST(AnsiloveArt, EveryExampleRendersTheSameWholeOrInPieces) {
  const auto files = AnsiloveExampleFiles();
  ASSERT_FALSE(files.empty()) << "no .ans files under " << ANSILOVE_EXAMPLES
                              << " (the ansilove package installs them)";
  for (const auto& path : files) {
    SCOPED_TRACE(path.string());
    const std::string art = AnsiloveExampleScreen(path);
    ScreenModel whole, stepped;
    whole.SetWindow(1, 23);
    stepped.SetWindow(1, 23);
    whole.Write(art);
    stepped.WriteStepped(art);
    EXPECT_EQ(whole.Save(), stepped.Save());
    EXPECT_EQ(whole.Attr(), stepped.Attr());
    // As from a line: a byte at a time, a few, a buffer's worth, a long run.
    for (const size_t size : {1, 7, 64, 200}) {
      SCOPED_TRACE(testing::Message() << size << " bytes per write");
      ScreenModel pieces;
      pieces.SetWindow(1, 23);
      for (size_t at = 0; at < art.size(); at += size) {
        pieces.Write(std::string_view(art).substr(at, size));
      }
      EXPECT_EQ(whole.Save(), pieces.Save());
      EXPECT_EQ(whole.CursorRow(), pieces.CursorRow());
      EXPECT_EQ(whole.CursorCol(), pieces.CursorCol());
      EXPECT_EQ(whole.Attr(), pieces.Attr());
    }
    int drawn = 0;
    for (int r = 1; r <= 23; ++r) {
      for (int c = 1; c <= 80; ++c) drawn += whole.At(r, c).Ch != ' ';
    }
    EXPECT_GT(drawn, 200);  // the art is on the screen, not swallowed
  }
}

// n-silove.ans keeps to what both conventions draw alike: no line that
// ends exactly in column 80, no control glyphs, one screen tall.
TEST(AnsiloveArt, AgreesWithLibvtermWhereTheConventionsAgree) {
  const fs::path path = fs::path(ANSILOVE_EXAMPLES) / "nail" / "n-silove.ans";
  ASSERT_TRUE(fs::exists(path)) << path;
  const std::string art = AnsiloveExampleScreen(path);
  ScreenModel model;
  model.Write(art);
  test::VtScreen vt(25, 80);
  vt.Feed(art);
  for (int r = 1; r <= 25; ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    std::string text;
    for (int c = 1; c <= 80; ++c) AppendUtf8(text, Cp437ToUnicode(model.At(r, c).Ch));
    EXPECT_EQ(text, vt.Text(r, 1, 80));
    for (int c = 1; c <= 80; ++c) {
      const Cell cell = model.At(r, c);
      if (cell.Ch == ' ') continue;  // erased cells take colours by different rules
      EXPECT_EQ(cell.Attr & 0x0F, vt.Fg(r, c)) << "column " << c;
      EXPECT_EQ((cell.Attr >> 4) & 0x07, vt.Bg(r, c)) << "column " << c;
      EXPECT_EQ((cell.Attr & 0x80) != 0, vt.Blink(r, c)) << "column " << c;
    }
  }
  EXPECT_EQ(model.CursorRow(), vt.CursorRow());
  EXPECT_EQ(model.CursorCol(), vt.CursorCol());
}

}  // namespace
}  // namespace glintra
