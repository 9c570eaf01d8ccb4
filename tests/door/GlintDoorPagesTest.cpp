// The pages glintmak --check reports for each screen are the pages a caller
// walks through in the real door: the check runs on a gallery, then a caller
// views every screen and counts the page prompts.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

#include "GlintDoorFixture.h"

namespace glintra {
namespace {

constexpr const char* kPagePrompt = "Press (ENTER) to Continue or (E) to Exit";

std::string Lines(int n, const std::string& name) {
  std::string out;
  for (int i = 1; i <= n; ++i) out += name + " line " + std::to_string(i) + "\r\n";
  return out;
}

// NAME -> PAGES from the report's entry lines.
std::map<std::string, std::string> CheckedPages(const std::string& dir) {
  const std::string command = "cd '" + dir + "' && '" GLINTMAK_PATH "' --check";
  std::map<std::string, std::string> pages;
  FILE* report = popen(command.c_str(), "r");
  if (report == nullptr) return pages;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, report) != nullptr) {
    std::istringstream line(buffer);
    std::string number, name, file, bytes, lines, count;
    // Entry lines begin with the number right-aligned in four columns.
    if (buffer[0] == ' ' && line >> number >> name >> file >> bytes >> lines >> count &&
        number.find_first_not_of("0123456789") == std::string::npos) {
      pages[name] = count;
    }
  }
  pclose(report);
  return pages;
}

class GlintDoorPagesTest : public GlintDoorTest {
 protected:
  // The pages the caller walks through on the screen on show, whose lines
  // are "NAME line N": each page must begin at row 1 with its own first line
  // (an empty last page with nothing), and ends in a page prompt or in the
  // viewer's command line.
  std::string PagesShown(const std::string& name, int lines, int screen, int count) {
    const std::string where = std::to_string(screen) + " of " + std::to_string(count) + "  ";
    for (int page = 1;; ++page) {
      const int first = (page - 1) * 21 + 1;
      const std::string top = first <= lines ? name + " line " + std::to_string(first) : "";
      bool prompt = false;
      const bool seen = door_->WaitFor([&](const VtScreen& s) {
        const std::string row1 = s.RowText(1);
        const bool atTop = top.empty() ? row1.find_first_not_of(' ') == std::string::npos
                                       : row1.rfind(top, 0) == 0 && (row1.size() == top.size() ||
                                                                     row1[top.size()] == ' ' ||
                                                                     row1[top.size()] == name[0]);
        prompt = s.RowText(23).find(kPagePrompt) != std::string::npos;
        return atTop && (prompt || s.Text(22, 28, static_cast<int>(where.size())) == where);
      });
      if (!seen) return "page " + std::to_string(page) + " not as shown:\n" + Screen().Dump();
      if (!prompt) return std::to_string(page);
      door_->Send("\r");
    }
  }
};

TEST_F(GlintDoorPagesTest, TheCheckCountsThePagesTheViewerShows) {
  const std::map<std::string, std::string> screens = {
      {"L20", Lines(20, "L20")},
      {"L21", Lines(21, "L21")},
      {"L50", Lines(50, "L50")},
      {"ANIM", Lines(19, "ANIM") + "\x1b[A"},
  };
  const std::map<std::string, int> kLineCounts = {
      {"L20", 20}, {"L21", 21}, {"L50", 50}, {"ANIM", 20}};
  const std::vector<std::string> order = {"L20", "L21", "L50", "ANIM"};
  dir_.Write("ANSIINFO.DAT", ListRecord(order));
  for (const auto& [name, content] : screens) dir_.Write(name + ".ANS", content);

  const std::map<std::string, std::string> checked = CheckedPages(dir_.Path());
  EXPECT_EQ(checked, (std::map<std::string, std::string>{
                         {"L20", "1"}, {"L21", "2"}, {"L50", "3"}, {"ANIM", "1*"}}));

  Start();
  PassTitle();
  door_->Send("V");
  ASSERT_TRUE(AtBox()) << Screen().Dump();
  door_->Send("B");
  const int count = static_cast<int>(order.size());
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(order[static_cast<size_t>(i)]);
    const std::string& name = order[static_cast<size_t>(i)];
    std::string shown = PagesShown(name, kLineCounts.at(name), i + 1, count);
    std::string reported = checked.count(name) ? checked.at(name) : "";
    if (!reported.empty() && reported.back() == '*') reported.pop_back();  // the animation mark
    EXPECT_EQ(shown, reported);
    if (i + 1 < count) door_->Send("N\r");
  }
  QuitViewer();
  QuitDoor();
}

// An animation goes to the caller as the file holds it: its own line ends,
// so that ESC[A moves back into the line above; the Ctrl-Z and what follows
// stay out, and a zero byte ends it.
TEST_F(GlintDoorPagesTest, AnAnimationGoesOutAsTheFileHasIt) {
  const std::string art = "Alpha line\r\nBravo line\r\n\x1b[A*\r\nCharlie line\r\n";
  dir_.Write("ANSIINFO.DAT", ListRecord({"ANIM"}));
  dir_.Write("ANIM.ANS", art + "\x1a" + "SAUCE00" + std::string(121, ' '));
  Start();
  PassTitle();
  door_->Send("V");
  ASSERT_TRUE(AtBox()) << Screen().Dump();
  door_->Send("B");
  ASSERT_TRUE(Shows(3, 1, "Charlie line")) << Screen().Dump();
  EXPECT_EQ(Screen().RowText(1).substr(0, 10), "Alpha line");
  EXPECT_EQ(Screen().RowText(2).substr(0, 10), "*ravo line");
  EXPECT_NE(door_->Raw().find(art + std::string(1, '\0')), std::string::npos);
  EXPECT_EQ(door_->Raw().find("SAUCE00"), std::string::npos);
  QuitViewer();
  QuitDoor();
}

}  // namespace
}  // namespace glintra
