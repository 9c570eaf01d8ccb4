// The caller's cursor and function keys at every prompt of the real
// glintdoor: each is one key sequence, which no prompt takes, so none of
// its letters acts (Right, ESC [ C, holds the C of the company screen), and
// the next real key works as ever.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GlintDoorFixture.h"

namespace glintra {
namespace {

struct KeySequence {
  const char* Name;
  std::vector<std::string> Parts;  // sent one after another (a split sequence has two)
};

// Keys as the callers' terminals send them, with letters that mean something
// at one prompt or another (B, C, I, M, N, P, Q, S, Y).
const std::vector<KeySequence>& CallerKeys() {
  static const std::vector<KeySequence> keys = {
      {"Up", {"\x1b[A"}},
      {"Down", {"\x1b[B"}},
      {"Right", {"\x1b[C"}},
      {"Left", {"\x1b[D"}},
      {"Down in application mode", {"\x1bOB"}},
      {"Right in application mode", {"\x1bOC"}},
      {"Home", {"\x1b[H"}},
      {"End", {"\x1b[F"}},
      {"Home, VT220", {"\x1b[1~"}},
      {"Insert", {"\x1b[2~"}},
      {"Delete", {"\x1b[3~"}},
      {"Page Up", {"\x1b[5~"}},
      {"F1", {"\x1bOP"}},
      {"F2", {"\x1bOQ"}},
      {"F4", {"\x1bOS"}},
      {"F5", {"\x1b[15~"}},
      {"Shift-Tab", {"\x1b[Z"}},
      {"Ctrl-Right", {"\x1b[1;5C"}},
      {"Shift-F2", {"\x1bO2Q"}},
      {"Shift-F1", {"\x1b[1;2P"}},
      {"a focus report", {"\x1b[I"}},
      {"a late cursor-position answer", {"\x1b[24;80R"}},
      {"a device-attributes answer", {"\x1b[?1;2c"}},
      {"an unknown sequence", {"\x1b[99;99Y"}},
      {"Right split between two reads", {"\x1b[", "C"}},
      {"Down split after its ESC", {"\x1b", "[B"}},
      {"a lone Escape", {"\x1b"}},
  };
  return keys;
}

// What the caller sees: every cell's text and colours, and the cursor.
std::string Seen(const VtScreen& s) {
  std::string out;
  for (int row = 1; row <= 23; ++row) {
    out += s.Text(row, 1, 80) + "\n";
    for (int col = 1; col <= 80; ++col) {
      out += static_cast<char>('a' + s.Fg(row, col));
      out += static_cast<char>('a' + s.Bg(row, col));
    }
    out += "\n";
  }
  return out + "cursor " + std::to_string(s.CursorRow()) + "," + std::to_string(s.CursorCol());
}

class GlintDoorKeysTest : public GlintDoorTest {
 protected:
  // Sends every key of the table at the prompt now showing; none may change
  // the screen, and the door must stay at the prompt.
  void NothingReacts(const char* prompt) {
    door_->Settle(100);
    const std::string before = Seen(Screen());
    for (const KeySequence& key : CallerKeys()) {
      SCOPED_TRACE(std::string(prompt) + ": " + key.Name);
      for (const std::string& part : key.Parts) door_->Send(part);
      door_->Settle(60);
      EXPECT_EQ(Seen(Screen()), before) << Screen().Dump();
      ASSERT_TRUE(door_->Running());
    }
  }
};

TEST_F(GlintDoorKeysTest, KeySequencesAtTheMenuTheViewerAndThePressEnterPrompt) {
  Gallery({"ONE", "TWO", "THREE"});
  Start();
  ASSERT_TRUE(door_->WaitForText("Press (ENTER) to Continue")) << Screen().Dump();
  NothingReacts("the title's press-enter prompt");
  door_->Send("\r");
  ASSERT_TRUE(AtMenu()) << Screen().Dump();

  NothingReacts("main menu");
  door_->Send("V");
  ASSERT_TRUE(AtBox()) << Screen().Dump();

  NothingReacts("viewer box");
  door_->Send("B");
  ASSERT_TRUE(Shows(22, 28, "1 of 3  ")) << Screen().Dump();

  NothingReacts("viewer command");
  Command("N", 2, 3);
  // Half a command, then a sequence: the letter typed stays the answer.
  door_->Send("P");
  door_->Send("\x1b[A");
  Command("", 1, 3);
  QuitViewer();

  door_->Send("C");
  ASSERT_TRUE(door_->WaitForText("Company Information")) << Screen().Dump();
  ASSERT_TRUE(door_->WaitForText("Press (ENTER) to Continue")) << Screen().Dump();
  NothingReacts("press-enter under the company screen");
  door_->Send("\r");
  ASSERT_TRUE(AtMenu()) << Screen().Dump();
  QuitDoor();
}

// A caller's terminal floods the title's press-enter prompt: its 80-key
// field fills, and then every letter is refused with a bell, cursor keys
// among them doing nothing. The caller hears every bell, the screen stays
// as it was, and the Enter after the flood leads to the menu.
TEST_F(GlintDoorKeysTest, AFloodAtThePressEnterPromptRingsForEveryRefusedLetter) {
  Gallery({"ONE"});
  Start();
  ASSERT_TRUE(door_->WaitForText("Press (ENTER) to Continue")) << Screen().Dump();
  door_->Settle(100);
  const std::string before = Seen(Screen());
  door_->ClearRaw();
  std::string flood(80, 'x');
  for (int i = 0; i < 2000; ++i) flood += "xy\x1b[A";
  door_->Send(flood);
  ASSERT_TRUE(door_->WaitFor([&](const VtScreen&) {
    return std::count(door_->Raw().begin(), door_->Raw().end(), '\a') == 4000;
  })) << std::count(door_->Raw().begin(), door_->Raw().end(), '\a') << " bells";
  door_->Settle(100);
  EXPECT_EQ(Seen(Screen()), before) << Screen().Dump();
  door_->Send("\r");
  ASSERT_TRUE(AtMenu()) << Screen().Dump();
  EXPECT_EQ(std::count(door_->Raw().begin(), door_->Raw().end(), '\a'), 4000);
  QuitDoor();
}

TEST_F(GlintDoorKeysTest, KeySequencesAtTheColourQuestion) {
  Gallery({"ONE"});
  Start("Jane Caller", "NG");
  ASSERT_TRUE(Shows(9, 1, "Make your selection:  [ ]")) << Screen().Dump();
  NothingReacts("colour question");
  EXPECT_EQ(Screen().Text(9, 24, 1), " ") << "nothing echoed in the selection cell";
  door_->Send("y");
  ASSERT_TRUE(Shows(1, 12, "Created or found")) << Screen().Dump();
  PassTitle();
  QuitDoor();
}

}  // namespace
}  // namespace glintra
