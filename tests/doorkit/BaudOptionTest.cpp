// --baud: a speed from 300 to 115200 bits a second, as a whole number;
// anything else is a bad command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DoorOptions.h"

namespace glintra {
namespace {

// Feeds command lines to ParseDoorOptions as main would receive them and checks the outcome, the
// speed and the error text. Parse puts the program name first and a null pointer last, which the
// count leaves out. The last test reads the help text instead, for the width of the option's
// entry.
ParsedOptions Parse(std::vector<std::string> words) {
  words.insert(words.begin(), "glintdoor");
  // The pointers are taken only after the insert above, which can move the strings and leave
  // earlier pointers dangling.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return ParseDoorOptions(static_cast<int>(words.size()), argv.data());
}

TEST(BaudOptionTest, ASpeedFrom300To115200) {
  const struct {
    const char* value;
    int baud;
  } good[] = {{"300", 300}, {"2400", 2400}, {"14400", 14400}, {"115200", 115200}};
  for (const auto& c : good) {
    SCOPED_TRACE(c.value);
    const ParsedOptions parsed = Parse({"--baud", c.value, "GLINTRA.CFG", "/FD"});
    ASSERT_EQ(parsed.Outcome, OptionsOutcome::Run) << parsed.Error;
    EXPECT_EQ(parsed.Options.Baud, c.baud);
    // The option and its value are gone from Words; the other arguments remain, joined by one
    // space.
    EXPECT_EQ(parsed.Words, "GLINTRA.CFG /FD");
  }
  EXPECT_EQ(Parse({"GLINTRA.CFG", "/FD"}).Options.Baud, 0);  // full speed
}

TEST(BaudOptionTest, AnythingElseIsABadCommandLine) {
  // 299 and 115201 lie just outside the range. 1e4 and 0x960 (2400 in hexadecimal) would be in
  // range if those notations were accepted, and the twenty nines do not fit in 64 bits. An empty
  // value still counts as given, so it gets the range message, not the one for a missing argument.
  const char* const bad[] = {"299", "115201", "0",   "-2400", "2400bps",
                             "",    "24.5",   "1e4", "0x960", "99999999999999999999"};
  for (const char* value : bad) {
    SCOPED_TRACE(std::string("[") + value + "]");
    const ParsedOptions parsed = Parse({"--baud", value, "GLINTRA.CFG"});
    EXPECT_EQ(parsed.Outcome, OptionsOutcome::Usage);
    EXPECT_EQ(parsed.Error, "--baud needs a speed from 300 to 115200 bits a second");
  }
  const ParsedOptions missing = Parse({"--baud"});
  EXPECT_EQ(missing.Outcome, OptionsOutcome::Usage);
  EXPECT_EQ(missing.Error, "option '--baud' needs an argument");
}

TEST(BaudOptionTest, HelpListsItWithinTheColumns) {
  const std::string help = DoorHelpText();
  const size_t entry = help.find("      --baud BPS");
  ASSERT_NE(entry, std::string::npos);
  // Its lines: the option's own and those that carry on its text.
  size_t start = entry;
  for (int line = 0; line < 3; ++line) {
    const size_t end = help.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    const std::string text = help.substr(start, end - start);
    // A line without the deep indent belongs to the next entry, so the width check stops there.
    if (line > 0 && text.rfind("                       ", 0) != 0) break;
    EXPECT_LE(text.size(), 79u) << text;
    start = end + 1;
  }
}

}  // namespace
}  // namespace glintra
