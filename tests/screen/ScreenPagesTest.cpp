// The file display's lines and pages, which the door shows by and the list
// maker's check reports by.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "ScreenPages.h"

namespace glintra {
namespace {

std::string Repeat(int n, const std::string& line) {
  std::string out;
  for (int i = 0; i < n; ++i) out += line;
  return out;
}

std::string SauceRecord() {
  std::string record = "SAUCE00Title";
  record.resize(128, ' ');
  return record;
}

TEST(ScreenPages, LinesAndPagesAsTheDisplaySendsThem) {
  struct Row {
    const char* Name;
    std::string Content;
    size_t Lines;
    int Pages;
    bool Animation;
  };
  const Row rows[] = {
      {"empty", "", 0, 1, false},
      {"one line without an end", "abc", 1, 1, false},
      {"CR LF ends add no empty last line", "a\r\nb\r\n", 2, 1, false},
      {"LF ends", "a\nb\nc", 3, 1, false},
      {"an empty line in the middle counts", "a\r\n\r\nb\r\n", 3, 1, false},
      {"20 lines", Repeat(20, "x\r\n"), 20, 1, false},
      {"21 lines: a prompt, then an empty page", Repeat(21, "x\r\n"), 21, 2, false},
      {"22 lines", Repeat(22, "x\r\n"), 22, 2, false},
      {"50 lines: 21, 21 and 8", Repeat(50, "x\r\n"), 50, 3, false},
      {"a Ctrl-Z ends the art", Repeat(5, "x\r\n") + "\x1a" + Repeat(30, "y\r\n"), 5, 1, false},
      {"a SAUCE record is no line", Repeat(30, "x\r\n") + "\x1a" + SauceRecord(), 30, 2, false},
      {"ESC[A makes an animation", Repeat(30, "x\r\n") + "\x1b[A", 31, 1, true},
      {"in any letter case", Repeat(30, "x\r\n") + "\x1b[s", 31, 1, true},
      {"a move with a count is not one", Repeat(30, "x\r\n") + "\x1b[2A", 31, 2, false},
      {"ESC[K is not one", Repeat(30, "x\r\n") + "\x1b[K", 31, 2, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    const std::vector<std::string> lines = ScreenFileLines(row.Content);
    EXPECT_EQ(lines.size(), row.Lines);
    EXPECT_EQ(IsAnimation(lines), row.Animation);
    EXPECT_EQ(ScreenPageCount(lines), row.Pages);
  }
}

TEST(ScreenPages, LinesLoseTheirEndsOnly) {
  EXPECT_EQ(ScreenFileLines("a\rb\r\n c \n\r\n"), (std::vector<std::string>{"a\rb", " c ", ""}));
}

// A cursor move found wherever it sits in a long line (the line is looked
// at sixteen bytes at a time, with the last few on their own), and nothing
// taken for one that is not.
TEST(ScreenPages, AMoveIsFoundAnywhereInALongLine) {
  const std::string colours = Repeat(8, "\x1b[1;37m\xdb");
  for (size_t at = 0; at + 3 <= 48; ++at) {
    SCOPED_TRACE(at);
    for (const char* move : {"\x1b[A", "\x1b[d", "\x1b[S"}) {
      std::string line = colours.substr(0, 48);
      line.replace(at, 3, move);
      EXPECT_TRUE(IsAnimation(std::vector<std::string>{line})) << move;
    }
    for (const char* other : {"\x1b[E", "\x1b[2", "\x1b" "AA", "x[A"}) {
      std::string line = colours.substr(0, 48);
      line.replace(at, 3, other);
      EXPECT_FALSE(IsAnimation(std::vector<std::string>{line})) << other;
    }
  }
}

// The display sends the lines out of the file's own text: the views are the
// same lines, each inside that text, and page and animation alike.
TEST(ScreenPages, ViewsAreTheLinesInTheFilesText) {
  const std::string rows[] = {
      "", "abc", "a\rb\r\n c \n\r\n", Repeat(22, "x\r\n") + "\x1a" + SauceRecord(),
      Repeat(3, "x\r\n") + "\x1b[b",
  };
  for (const std::string& content : rows) {
    SCOPED_TRACE(content);
    const std::vector<std::string> lines = ScreenFileLines(content);
    const std::vector<std::string_view> views = ScreenFileLineViews(content);
    ASSERT_EQ(views.size(), lines.size());
    for (size_t i = 0; i < views.size(); ++i) {
      EXPECT_EQ(views[i], lines[i]);
      EXPECT_TRUE(views[i].data() >= content.data() &&
                  views[i].data() + views[i].size() <= content.data() + content.size());
    }
    EXPECT_EQ(IsAnimation(views), IsAnimation(lines));
    EXPECT_EQ(ScreenPageCount(views), ScreenPageCount(lines));
  }
}

}  // namespace
}  // namespace glintra
