// The list maker's own logic on the fake terminal: messages, labels,
// closing up, and the error trap's retries.
#include <gtest/gtest.h>

#include "ErrorTrap.h"
#include "FakeKitTerminal.h"
#include "Kclib31.h"
#include "ListMaker.h"
#include "RunTimeError.h"

namespace glintra::test {
namespace {

// Compares exact strings and the globals the calls change, so ScreenNames and ErrorCount are set
// before the code that reads them. Tests that reach an error box start the fake terminal and queue
// its keys first, since nothing else supplies a key while the call runs. A code without a text of
// its own, such as 53 or 0, gives only the code part.
TEST(ListMaker, ErrorMessages) {
  struct Case {
    int Number;
    const char* Message;
  };
  const Case cases[] = {
      {61, "Disk full.  Code  61"},
      {53, "Code  53"},
      {52, "Bad file name.  Code  52"},
      {64, "Bad file name.  Code  64"},
      {62, "Input past end of file.  Code  62"},
      {70, "Permission denied.  Code  70"},
      {71, "Disk not ready.  Code  71"},
      {75, "Path/File access error.  Code  75"},
      {76, "Path not found.  Code  76"},
      {6, "Overflow.  Code  6"},
      {88, "Database needs repair.  Code  88"},
      {0, "Code  0"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorMessage(c.Number), c.Message);
}

TEST(ListMaker, LabelLines) {
  // One-digit rows start a column further right so the periods line up: offset 2 plus one digit
  // and offset 1 plus two digits both put the period at offset 3.
  EXPECT_EQ(LabelOffset(1), 2);
  EXPECT_EQ(LabelLine(1), "1.            21.            41.            61.            81.");
  EXPECT_EQ(LabelOffset(9), 2);
  EXPECT_EQ(LabelLine(9), "9.            29.            49.            69.            89.");
  EXPECT_EQ(LabelOffset(10), 1);
  EXPECT_EQ(LabelLine(10), "10.            30.            50.            70.            90.");
  // The three digits of 100 take one blank from the gap, 11 instead of 12, which keeps its period
  // in the column's line.
  EXPECT_EQ(LabelLine(20), "20.            40.            60.            80.           100.");
}

TEST(ListMaker, CompactNamesClosesUpOnlyEntriesOfEightSpaces) {
  const std::string blank(8, ' ');
  ScreenNames.fill(blank);
  ScreenNames[0] = "AAA     ";
  ScreenNames[2] = "CCC     ";
  // Leading blanks do not make an entry empty, and it must move without being trimmed.
  ScreenNames[50] = "  LEAD  ";
  ScreenNames[99] = "LAST    ";
  CompactNames();
  EXPECT_EQ(ScreenNames[0], "AAA     ");
  EXPECT_EQ(ScreenNames[1], "CCC     ");
  EXPECT_EQ(ScreenNames[2], "  LEAD  ");
  EXPECT_EQ(ScreenNames[3], "LAST    ");
  for (int i = 4; i < kNameCount; ++i) EXPECT_EQ(ScreenNames[i], blank) << i;

  for (int i = 0; i < kNameCount; ++i) ScreenNames[i] = "N" + std::to_string(1000 + i) + "   ";
  NameList full = ScreenNames;
  CompactNames();
  EXPECT_EQ(ScreenNames, full);
}

TEST(ListMaker, TrapRetriesTheFailingStepAfterEachBox) {
  FakeKitTerminal& fake = StartFakeKit();
  // The count is a global that outlasts a test; the second half below relies on it still being 2.
  ErrorCount = 0;
  int runs = 0;
  fake.Key(dos_key::kEscape);
  fake.Key('x');
  RunTrapped([&] {
    // Runs 1 and 2 throw, and each box uses up one queued key; run 3 returns and ends the retries.
    if (++runs <= 2) throw RunTimeError(71);
  });
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(ErrorCount, 2);
  EXPECT_EQ(fake.Beeps, 2);
  EXPECT_TRUE(fake.Events.empty());  // each box took its key
  EXPECT_FALSE(WinIsOpen(12));
  // Two errors already: the next one ends the program without a box.
  runs = 0;
  EXPECT_THROW(RunTrapped([&] {
                 ++runs;
                 throw RunTimeError(61);
               }),
               MakerEnd);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(fake.Beeps, 2);
}

TEST(ListMaker, ErrorBoxRestoresTheScreenUnderIt) {
  FakeKitTerminal& fake = StartFakeKit();
  KitWriteAt(10, 1, std::string(80, 'z'), 0x1F);
  KitGrid before = KitScreen();
  fake.Key('a');
  ErrorBox(53);
  EXPECT_EQ(KitScreen(), before);
  EXPECT_FALSE(WinIsOpen(12));
}

}  // namespace
}  // namespace glintra::test
