/*
 * Edits a caller's text in place, under a template whose '}' columns are the places that take
 * input. Cursor, mark and drag anchor are indexes into inputs_, not columns; the mouse methods
 * convert through InputAt. The text is held by pointer, so it must outlive the editor.
 */
#include "FieldEditor.h"

#include <algorithm>

namespace glintra {

FieldEditor::FieldEditor(std::string* text, std::string_view tmpl) : text_(text), template_(tmpl) {
  text_->resize(template_.size(), ' ');
  for (size_t i = 0; i < template_.size(); ++i) {
    if (template_[i] == '}') inputs_.push_back(static_cast<int>(i));
  }
}

// Marks the whole field, so the first character typed replaces the old content.
void FieldEditor::Enter() {
  cursor_ = 0;
  markFrom_ = 0;
  markTo_ = static_cast<int>(inputs_.size());
  dragging_ = false;
  filledLast_ = false;
}

bool FieldEditor::Type(uint8_t ch, bool insert) {
  if (inputs_.empty() || ch < 0x20) return false;
  if (ch >= 'a' && ch <= 'z') ch = static_cast<uint8_t>(ch - 'a' + 'A');
  if (HasMark()) {
    // The typed character replaces the marked text.
    int from = markFrom_;
    DeleteRange(markFrom_, markTo_);
    cursor_ = from;
    // The deletion has closed the gap, so overwriting would eat the character after the mark: with
    // BC marked in ABCD, typing X gives AXD.
    insert = true;
  } else if (insert && At(Last()) != ' ') {
    return false;  // the field is full: inserting would lose its last character
  }
  if (insert) {
    for (int i = Last(); i > cursor_; --i) Set(i, At(i - 1));
  }
  Set(cursor_, static_cast<char>(ch));
  // The cursor can't go past the last place; the flag tells Backspace that the character just
  // typed is under the cursor, not before it.
  filledLast_ = cursor_ == Last();
  if (cursor_ < Last()) ++cursor_;
  return true;
}

void FieldEditor::Left() {
  Unmark();
  filledLast_ = false;
  if (cursor_ > 0) --cursor_;
}

void FieldEditor::Right() {
  Unmark();
  filledLast_ = false;
  if (cursor_ < Last()) ++cursor_;
}

void FieldEditor::Home() {
  Unmark();
  filledLast_ = false;
  cursor_ = 0;
}

void FieldEditor::End() {
  Unmark();
  filledLast_ = false;
  int after = 0;
  for (int i = 0; i <= Last(); ++i) {
    if (At(i) != ' ') after = i + 1;
  }
  // One place after the last non-blank, but in a full field the last place itself.
  cursor_ = std::min(after, std::max(Last(), 0));
}

// Takes a mark off without deleting its text, and blanks one place without closing the gap, unlike
// Delete.
void FieldEditor::Backspace() {
  Unmark();
  if (inputs_.empty()) return;
  if (filledLast_) {
    filledLast_ = false;
    Set(cursor_, ' ');
    return;
  }
  if (cursor_ == 0) return;
  --cursor_;
  Set(cursor_, ' ');
}

void FieldEditor::Delete() {
  filledLast_ = false;
  if (inputs_.empty()) return;
  if (HasMark()) {
    cursor_ = markFrom_;
    DeleteRange(markFrom_, markTo_);
    return;
  }
  DeleteRange(cursor_, cursor_ + 1);
}

void FieldEditor::DeleteRange(int from, int to) {
  int n = to - from;
  for (int i = from; i <= Last(); ++i) Set(i, i + n <= Last() ? At(i + n) : ' ');
  Unmark();
}

int FieldEditor::InputAt(int column) const {
  for (int i = 0; i <= Last(); ++i) {
    // A column between inputs goes to the next one on the right: in "}}/}}" column 2 gives index
    // 2.
    if (inputs_[i] >= column) return i;
  }
  return std::max(Last(), 0);
}

void FieldEditor::Press(int column) {
  if (inputs_.empty()) return;
  Unmark();
  filledLast_ = false;
  cursor_ = anchor_ = InputAt(column);
  dragging_ = true;
}

void FieldEditor::Drag(int column) {
  if (!dragging_) return;
  cursor_ = InputAt(column);
  markFrom_ = std::min(anchor_, cursor_);
  // markTo_ is exclusive, hence the + 1: anchor 5 and cursor 2 mark 2 up to 6. Back on the anchor
  // the mark is empty, so a plain click marks nothing.
  markTo_ = cursor_ == anchor_ ? markFrom_ : std::max(anchor_, cursor_) + 1;
}

void FieldEditor::Release(int column) {
  Drag(column);
  dragging_ = false;
}

int FieldEditor::CursorColumn() const { return inputs_.empty() ? 0 : inputs_[cursor_]; }

bool FieldEditor::Marked(int column) const {
  for (int i = markFrom_; i < markTo_; ++i) {
    if (inputs_[i] == column) return true;
  }
  return false;
}

bool FieldEditor::IsInput(int column) const {
  return column >= 0 && column < static_cast<int>(template_.size()) && template_[column] == '}';
}

}  // namespace glintra
