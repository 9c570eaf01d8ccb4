// Editing inside one masked entry field: the text is edited in place and
// never changes length. A template position "}" takes any character from
// space up, storing a to z as A to Z; every other template character is a
// literal the cursor steps over.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace glintra {

class FieldEditor {
 public:
  FieldEditor() = default;
  FieldEditor(std::string* text, std::string_view tmpl);

  // The field becomes current: its whole text is marked, so the first
  // character typed replaces it, and the cursor is on the first position.
  void Enter();
  // Stores ch at the cursor (overtype, or insert). False when refused: a
  // control character, or an insert that would push a character out.
  bool Type(uint8_t ch, bool insert);
  void Left();
  void Right();
  void Home();
  void End();        // after the last non-blank
  void Backspace();  // moves left and blanks that position
  void Delete();     // the marked text, or the character under the cursor; closes up
  // Mouse: a press sets the cursor, dragging marks from there.
  void Press(int column);
  void Drag(int column);
  void Release(int column);
  bool Dragging() const { return dragging_; }

  // Template column of the cursor, and whether a template column is marked.
  int CursorColumn() const;
  bool Marked(int column) const;
  bool IsInput(int column) const;

 private:
  int InputAt(int column) const;  // nearest input position at or after column
  char At(int i) const { return (*text_)[inputs_[i]]; }
  void Set(int i, char c) { (*text_)[inputs_[i]] = c; }
  void Unmark() { markFrom_ = markTo_ = 0; }
  bool HasMark() const { return markTo_ > markFrom_; }
  void DeleteRange(int from, int to);
  int Last() const { return static_cast<int>(inputs_.size()) - 1; }

  std::string* text_ = nullptr;
  std::string template_;
  std::vector<int> inputs_;        // template columns that take input
  int cursor_ = 0;                 // index into inputs_
  int markFrom_ = 0, markTo_ = 0;  // marked inputs, [from, to)
  int anchor_ = 0;
  bool dragging_ = false;
  // A character was just typed into the last position: the cursor stays
  // there, and Backspace blanks that position rather than the one before.
  bool filledLast_ = false;
};

}  // namespace glintra
