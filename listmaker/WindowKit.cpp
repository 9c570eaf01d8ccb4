/*
 * Keeps the screen as a grid of cells in a single Kit object and draws windows and one input form
 * into it. Drawing changes just the grid; Flush hands it to the terminal, and it runs before each
 * wait for input and during the opening effect. Input passes through NextEvent, which the form and
 * the key waits share and which throws KitHangUp when the line is gone. KitStart has to come
 * first, because the input calls use the terminal without testing for it. A window saves the cells
 * it covers and puts them back on closing, so overlapping windows should be closed in reverse
 * order.
 */
#include "WindowKit.h"

#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "FieldEditor.h"

namespace glintra {
namespace {

constexpr uint8_t kShadowAttr = 0x08;
constexpr int kExpandSteps = 6;
constexpr int kExpandStepMs = 8;
constexpr int kFormWaitMs = 1000;

struct FrameGlyphs {
  uint8_t TopLeft, TopRight, BottomLeft, BottomRight, Horizontal, Vertical;
};
constexpr FrameGlyphs kSingleFrame = {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
constexpr FrameGlyphs kDoubleFrame = {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};
constexpr uint8_t kTitleLeft = 0xB4;   // ┤
constexpr uint8_t kTitleRight = 0xC3;  // ├

struct Rect {
  int Left, Top, Right, Bottom;  // 1-based, inclusive
};

struct Window {
  Rect Outer;
  int Style = 0;
  uint8_t FrameColor = 0, Color = 0;
  std::string Title;
  Rect Saved;  // window and shadow, cut to the screen
  // Row by row from the top left of Saved; WinClose reads it back in the order WinOpen filled it.
  std::vector<KitCell> Under;
  Rect Interior() const {
    // The low four bits of Style choose the frame. Without one the interior is the whole window.
    int f = (Style & 0x0F) ? 1 : 0;
    return {Outer.Left + f, Outer.Top + f, Outer.Right - f, Outer.Bottom - f};
  }
};

struct FormFieldDef {
  // Counted from 0 inside the window's interior.
  int Column = 0, Row = 0;
  std::string Template;
  // Belongs to the caller and is edited in place, so it has to outlive the form.
  std::string* Text = nullptr;
  uint8_t InputColor = 0, LiteralColor = 0, MarkColor = 0;
  char Blank = ' ';
};

struct Form {
  int Window = 0;
  std::vector<FormFieldDef> Fields;
  int Current = 1;
  int EditorFor = 0;  // the field the editor is set up for (0: none yet)
  FieldEditor Editor;
};

struct Kit {
  std::unique_ptr<KitTerminal> Terminal;
  KitGrid Cells{};
  KitCursor Cursor;
  std::map<int, Window> Windows;
  std::deque<KitEvent> PutBack;
  // Entry 0 is unused; entries 1 and 3 go to the next field, 2 and 4 to the one before. A 0 means
  // no key is set.
  std::array<int, 5> NavKeys{0, dos_key::kTab, dos_key::kShiftTab, 0, 0};
  int HeldButtons = 0;
  int MouseX = 0, MouseY = 0;
  // The latest press the form saw, held until WinMouse asks, so a click already released by then
  // is not lost.
  std::optional<MouseState> FreshPress;
  bool Insert = false;
  Form TheForm;
};

Kit& K() {
  static Kit kit;
  return kit;
}

// Rows and columns count from 1 and are not checked here; Put is the form that ignores cells off
// the screen.
KitCell& CellAt(int row, int col) { return K().Cells[row - 1][col - 1]; }
bool OnScreen(int row, int col) {
  return row >= 1 && row <= kKitRows && col >= 1 && col <= kKitCols;
}
void Put(int row, int col, uint8_t ch, uint8_t attr) {
  if (OnScreen(row, col)) CellAt(row, col) = {ch, attr};
}

void Flush() {
  // Without a terminal nothing is sent, so the grid can be drawn into before KitStart or after
  // KitEnd.
  if (K().Terminal) K().Terminal->Draw(K().Cells, K().Cursor);
}

// The next event, with the held mouse buttons kept up to date whoever
// takes it.
KitEvent NextEvent(int timeoutMs) {
  Kit& kit = K();
  Flush();
  KitEvent ev;
  // Events put back are served first and without waiting. KitKeyWaiting puts back keys and nothing
  // else, so the button bookkeeping below does not see a mouse report twice.
  if (!kit.PutBack.empty()) {
    ev = kit.PutBack.front();
    kit.PutBack.pop_front();
  } else {
    ev = kit.Terminal->ReadEvent(timeoutMs);
  }
  if (ev.What == KitEvent::Kind::HangUp) throw KitHangUp{};
  if (ev.What == KitEvent::Kind::Mouse) {
    kit.MouseX = ev.Mouse.X;
    kit.MouseY = ev.Mouse.Y;
    // The buttons are bits: left then right pressed gives 1, then 3, and releasing left leaves 2.
    if (ev.Mouse.Action == MouseAction::Press) kit.HeldButtons |= ev.Mouse.Button;
    if (ev.Mouse.Action == MouseAction::Release) kit.HeldButtons &= ~ev.Mouse.Button;
  }
  return ev;
}

void DrawBox(const Rect& r, int style, uint8_t color, std::string_view title) {
  for (int y = r.Top; y <= r.Bottom; ++y) {
    for (int x = r.Left; x <= r.Right; ++x) Put(y, x, ' ', color);
  }
  int frame = style & 0x0F;
  if (frame == 0) return;
  // A frame value other than 2 gets the single line.
  const FrameGlyphs& g = frame == 2 ? kDoubleFrame : kSingleFrame;
  for (int x = r.Left + 1; x < r.Right; ++x) {
    Put(r.Top, x, g.Horizontal, color);
    Put(r.Bottom, x, g.Horizontal, color);
  }
  for (int y = r.Top + 1; y < r.Bottom; ++y) {
    Put(y, r.Left, g.Vertical, color);
    Put(y, r.Right, g.Vertical, color);
  }
  Put(r.Top, r.Left, g.TopLeft, color);
  Put(r.Top, r.Right, g.TopRight, color);
  Put(r.Bottom, r.Left, g.BottomLeft, color);
  Put(r.Bottom, r.Right, g.BottomRight, color);
  if (title.empty()) return;
  // The SAVE box of ListFile.cpp shows the sums: columns 23 to 57 are 35 wide, leaving room for
  // 29. PLEASE WAIT with its ornaments is 15 long and starts at 23 + (35 - 15) / 2 = 33. A longer
  // title is cut to the room.
  int room = r.Right - r.Left + 1 - 2 - 4;  // inside the corners, less "┤ " and " ├"
  if (room <= 0) return;
  std::string block;
  block += static_cast<char>(kTitleLeft);
  block += ' ';
  block += title.substr(0, static_cast<size_t>(room));
  block += ' ';
  block += static_cast<char>(kTitleRight);
  int width = r.Right - r.Left + 1;
  int start = r.Left + (width - static_cast<int>(block.size())) / 2;
  for (size_t i = 0; i < block.size(); ++i) {
    Put(r.Top, start + static_cast<int>(i), static_cast<uint8_t>(block[i]), color);
  }
}

// Shades one column to the right and one row below, each starting one cell in, so the window seems
// to float. With kWinShadowKeep the characters beneath stay readable and just their colour
// changes. Cells off the screen are passed over.
void DrawShadow(const Window& w) {
  bool keep = w.Style & kWinShadowKeep;
  auto shade = [keep](int row, int col) {
    if (!OnScreen(row, col)) return;
    KitCell& cell = CellAt(row, col);
    cell = {keep ? cell.Ch : static_cast<uint8_t>(' '), kShadowAttr};
  };
  const Rect& o = w.Outer;
  for (int y = o.Top + 1; y <= o.Bottom + 1; ++y) shade(y, o.Right + 1);
  for (int x = o.Left + 1; x <= o.Right; ++x) shade(o.Bottom + 1, x);
}

// Draws five growing boxes about the window's centre; WinOpen then draws the sixth at full size. A
// window of 35 by 5 begins at 5 by 2, since 5 / 6 is 0 and the minimum is 2. No box needs erasing,
// because the next one covers it.
void Expand(const Window& w) {
  const Rect& o = w.Outer;
  int width = o.Right - o.Left + 1, height = o.Bottom - o.Top + 1;
  for (int step = 1; step < kExpandSteps; ++step) {
    int wd = std::max(2, width * step / kExpandSteps);
    int ht = std::max(2, height * step / kExpandSteps);
    int left = o.Left + (width - wd) / 2, top = o.Top + (height - ht) / 2;
    DrawBox({left, top, left + wd - 1, top + ht - 1}, w.Style, w.FrameColor, {});
    Flush();
    K().Terminal->Pause(kExpandStepMs);
  }
}

Window* Find(int number) {
  auto it = K().Windows.find(number);
  return it == K().Windows.end() ? nullptr : &it->second;
}

// ---- the form ----

FormFieldDef* FieldOf(int n) {
  Form& f = K().TheForm;
  if (n < 1 || n > static_cast<int>(f.Fields.size()) || !f.Fields[n - 1].Text) return nullptr;
  return &f.Fields[n - 1];
}

// Screen row and column (1-based) of a field's first template column.
bool FieldOrigin(const FormFieldDef& field, int& row, int& col) {
  Window* w = Find(K().TheForm.Window);
  if (!w) return false;
  Rect in = w->Interior();
  row = in.Top + field.Row;
  col = in.Left + field.Column;
  return true;
}

void DrawField(int n) {
  Form& form = K().TheForm;
  FormFieldDef* field = FieldOf(n);
  int row, col;
  if (!field || !FieldOrigin(*field, row, col)) return;
  // The editor's marks belong to the field it is set up for, so they are not drawn on any other.
  bool current = n == form.Current && form.EditorFor == n;
  for (size_t i = 0; i < field->Template.size(); ++i) {
    int c = static_cast<int>(i);
    if (field->Template[i] != '}') {
      Put(row, col + c, static_cast<uint8_t>(field->Template[i]), field->LiteralColor);
      continue;
    }
    // Text and template share one index. FormField gives them equal lengths, and the string must
    // not be shortened while the form is in use.
    uint8_t ch = static_cast<uint8_t>((*field->Text)[i]);
    // A space is shown as the blank character but stays a space in the text.
    if (ch == ' ') ch = static_cast<uint8_t>(field->Blank);
    bool marked = current && form.Editor.Marked(c);
    Put(row, col + c, ch, marked ? field->MarkColor : field->InputColor);
  }
}

// Sets the editor up for the current field when it became current.
FormFieldDef* EnterCurrent() {
  Form& form = K().TheForm;
  FormFieldDef* field = FieldOf(form.Current);
  if (!field) return nullptr;
  // Rebuilt only on a change of field, so cursor and marks last from one FormEdit call to the
  // next.
  if (form.EditorFor != form.Current) {
    form.Editor = FieldEditor(field->Text, field->Template);
    form.Editor.Enter();
    form.EditorFor = form.Current;
  }
  return field;
}

void ShowFormCursor(const FormFieldDef& field) {
  int row, col;
  if (!FieldOrigin(field, row, col)) return;
  K().Cursor = {row - 1, col - 1 + K().TheForm.Editor.CursorColumn(),
                K().Insert ? CursorShape::Underline : CursorShape::Block};
}

void MoveTo(int n) {
  Form& form = K().TheForm;
  int old = form.Current;
  int count = static_cast<int>(form.Fields.size());
  if (count == 0) return;
  // Running off either end wraps: with 100 fields, 101 becomes 1 and 0 becomes 100.
  if (n > count || n < 1) n = n < 1 ? count : 1;
  form.Current = n;
  // Cleared before the old field is redrawn, so that it loses its marks. The next EnterCurrent
  // then sets up an editor for the new field.
  form.EditorFor = 0;
  DrawField(old);
}

// The editor's column for a screen cell: the field's own columns, clamped
// at its ends (for a drag that runs past them).
int FieldColumn(const FormFieldDef& field, int x) {
  int row, col;
  FieldOrigin(field, row, col);
  // Mouse cells count from 0 and col from 1. A field starting at screen column 9 with the mouse at
  // 10 gives 10 + 1 - 9 = 2; on an eight-wide field, positions beyond the ends give 0 or 7.
  return std::clamp(x + 1 - col, 0, static_cast<int>(field.Template.size()) - 1);
}

bool OnField(const FormFieldDef& field, int x, int y) {
  int row, col;
  if (!FieldOrigin(field, row, col)) return false;
  int c = x + 1 - col;
  return y + 1 == row && c >= 0 && c < static_cast<int>(field.Template.size());
}

void FormMouse(const MouseReport& m, const FormFieldDef& field) {
  Kit& kit = K();
  FieldEditor& editor = kit.TheForm.Editor;
  switch (m.Action) {
    case MouseAction::Press:
      // Noted wherever the press falls, since the caller may have uses for it outside the fields,
      // such as a key bar.
      kit.FreshPress = MouseState{kit.HeldButtons, m.X, m.Y};
      if (kit.HeldButtons == 1 && OnField(field, m.X, m.Y)) {
        editor.Press(FieldColumn(field, m.X));
      }
      break;
    case MouseAction::Move:
      // Once begun, a drag goes on when the pointer leaves the field; FieldColumn holds it at the
      // nearest end.
      if (editor.Dragging() && kit.HeldButtons == 1) editor.Drag(FieldColumn(field, m.X));
      break;
    case MouseAction::Release:
      if (editor.Dragging()) editor.Release(FieldColumn(field, m.X));
      break;
  }
}

// Returns the key for the caller when the form does not handle it.
int FormKey(int key) {
  Kit& kit = K();
  FieldEditor& editor = kit.TheForm.Editor;
  switch (key) {
    case dos_key::kIns:
      kit.Insert = !kit.Insert;
      return 0;
    case dos_key::kLeft:
      editor.Left();
      return 0;
    case dos_key::kRight:
      editor.Right();
      return 0;
    case dos_key::kHome:
      editor.Home();
      return 0;
    case dos_key::kEnd:
      editor.End();
      return 0;
    case dos_key::kBackspace:
      editor.Backspace();
      return 0;
    case dos_key::kDel:
      editor.Delete();
      return 0;
    default:
      break;
  }
  // Tried after the editing keys above, so a navigation key set to one of those would have no
  // effect.
  for (int entry = 1; entry <= 4; ++entry) {
    if (kit.NavKeys[entry] != 0 && kit.NavKeys[entry] == key) {
      MoveTo(kit.TheForm.Current + (entry % 2 == 1 ? 1 : -1));
      return 0;
    }
  }
  // Characters go to the editor, which beeps when it refuses one. Control codes and extended keys
  // not handled so far go back to the caller.
  if (key >= 0x20 && key <= 0xFF) {
    if (!editor.Type(static_cast<uint8_t>(key), kit.Insert)) kit.Terminal->Beep();
    return 0;
  }
  return key;
}

}  // namespace

void KitStart(std::unique_ptr<KitTerminal> terminal) {
  Kit& kit = K();
  // A fresh Kit drops windows, form, insert mode and held buttons left from an earlier run.
  kit = Kit{};
  kit.Terminal = std::move(terminal);
}

void KitEnd(const std::string& closingLine) {
  Kit& kit = K();
  if (!kit.Terminal) return;
  kit.Terminal->Finish(closingLine);
  // With the terminal gone a second KitEnd does nothing.
  kit.Terminal.reset();
}

void KitClearScreen(uint8_t attr) {
  for (auto& row : K().Cells) row.fill({' ', attr});
}

void KitWriteAt(int row, int col, std::string_view cp437, uint8_t attr) {
  for (size_t i = 0; i < cp437.size(); ++i) {
    Put(row, col + static_cast<int>(i), static_cast<uint8_t>(cp437[i]), attr);
  }
}

void KitHideCursor() { K().Cursor.Shape = CursorShape::Hidden; }

void KitBeep() { K().Terminal->Beep(); }

int KitWaitKey() {
  for (;;) {
    KitEvent ev = NextEvent(-1);
    if (ev.What == KitEvent::Kind::Key) return ev.Key;
  }
}

// Waits for a key without using it up. Mouse reports arriving meanwhile update the held buttons
// and are then dropped.
bool KitKeyWaiting(int ms) {
  KitTerminal& t = *K().Terminal;
  int64_t deadline = t.Millis() + ms;
  for (;;) {
    int64_t left = deadline - t.Millis();
    // A key already put back counts even when the time is up.
    if (left <= 0 && K().PutBack.empty()) return false;
    // Held at 0 or more, because -1 would ask the terminal to wait without limit.
    KitEvent ev = NextEvent(static_cast<int>(std::max<int64_t>(left, 0)));
    if (ev.What == KitEvent::Kind::Key) {
      // Goes to the front, so keys keep the order in which they were typed.
      K().PutBack.push_front(ev);
      return true;
    }
  }
}

const KitGrid& KitScreen() { return K().Cells; }
KitCursor KitCursorNow() { return K().Cursor; }

int WinInit(int /*mode*/) {
  Kit& kit = K();
  // Forgets the windows without restoring what they covered, so the cells stay as drawn.
  kit.Windows.clear();
  kit.TheForm = Form{};
  kit.NavKeys = {0, dos_key::kTab, dos_key::kShiftTab, 0, 0};
  return 0;
}

// Returns -1 and draws nothing when the number is in use, the window leaves the screen or it is
// smaller than 2 by 2. The shadow is not part of that test; it may run off the edge, and Saved is
// cut to fit.
int WinOpen(int left, int top, int right, int bottom, int style, int frameColor,
            std::string_view title, int number) {
  if (Find(number) || left < 1 || top < 1 || right > kKitCols || bottom > kKitRows ||
      right - left < 1 || bottom - top < 1) {
    return -1;
  }
  Window w;
  w.Outer = {left, top, right, bottom};
  w.Style = style;
  w.FrameColor = w.Color = static_cast<uint8_t>(frameColor);
  w.Title = std::string(title);
  int extra = (style & kWinShadow) ? 1 : 0;
  w.Saved = {left, top, std::min(right + extra, kKitCols), std::min(bottom + extra, kKitRows)};
  // Has to happen before the opening effect, which already draws over these cells.
  for (int y = w.Saved.Top; y <= w.Saved.Bottom; ++y) {
    for (int x = w.Saved.Left; x <= w.Saved.Right; ++x) w.Under.push_back(CellAt(y, x));
  }
  KitHideCursor();
  if (style & kWinExpand) Expand(w);
  DrawBox(w.Outer, style, w.FrameColor, w.Title);
  if (style & kWinShadow) DrawShadow(w);
  K().Windows[number] = std::move(w);
  return 0;
}

bool WinIsOpen(int number) { return Find(number) != nullptr; }

void WinSetColor(int number, int color) {
  // Changes no cell by itself; later WinClear calls use it, and so do WinPrint calls with colour
  // 0.
  if (Window* w = Find(number)) w->Color = static_cast<uint8_t>(color);
}

void WinClear(int number) {
  Window* w = Find(number);
  if (!w) return;
  Rect in = w->Interior();
  for (int y = in.Top; y <= in.Bottom; ++y) {
    for (int x = in.Left; x <= in.Right; ++x) Put(y, x, ' ', w->Color);
  }
}

// Column and row count from 0 in the interior, and text is clipped at both sides. Colour 0 stands
// for the window's own colour.
void WinPrint(int number, int column, int row, int color, std::string_view text) {
  Window* w = Find(number);
  if (!w) return;
  Rect in = w->Interior();
  int y = in.Top + row;
  if (row < 0 || y > in.Bottom) return;
  uint8_t attr = static_cast<uint8_t>(color == 0 ? w->Color : color);
  for (size_t i = 0; i < text.size(); ++i) {
    int x = in.Left + column + static_cast<int>(i);
    if (x < in.Left) continue;
    if (x > in.Right) break;
    Put(y, x, static_cast<uint8_t>(text[i]), attr);
  }
}

void WinClose(int number) {
  Kit& kit = K();
  Window* w = Find(number);
  if (!w) return;
  size_t i = 0;
  for (int y = w->Saved.Top; y <= w->Saved.Bottom; ++y) {
    // Puts back the cells as they were at opening, so anything drawn under the window since then
    // is lost.
    for (int x = w->Saved.Left; x <= w->Saved.Right; ++x) CellAt(y, x) = w->Under[i++];
  }
  if (kit.TheForm.Window == number) {
    // The form goes with its window, and its pointers to the caller's strings go too.
    kit.TheForm = Form{};
    KitHideCursor();
  }
  kit.Windows.erase(number);
}

MouseState WinMouse(int number) {
  Kit& kit = K();
  // Without a fresh press the buttons read 0, even while one is held down, so holding a button
  // does not repeat an action.
  MouseState s = kit.FreshPress.value_or(MouseState{0, kit.MouseX, kit.MouseY});
  kit.FreshPress.reset();
  if (Window* w = Find(number)) {
    Rect in = w->Interior();
    int row = s.Y + 1, col = s.X + 1;
    // A position inside the interior is changed to window coordinates; outside it the 0-based
    // screen cell stays as it is.
    if (row >= in.Top && row <= in.Bottom && col >= in.Left && col <= in.Right) {
      s.X = col - in.Left;
      s.Y = row - in.Top;
    }
  }
  return s;
}

void WinSetNavKey(int entry, int key) {
  if (entry >= 1 && entry <= 4) K().NavKeys[entry] = key;
}

void FormDefine(int number, int count, int current) {
  Form& form = K().TheForm;
  form = Form{};
  form.Window = number;
  // Makes empty places, at most 100; each stays out of use until FormField gives it a text.
  form.Fields.resize(static_cast<size_t>(std::clamp(count, 0, 100)));
  form.Current = current;
}

void FormField(int n, int column, int row, int options, std::string_view tmpl, std::string* text,
               int inputColor, int literalColor, int markColor, char blank) {
  Form& form = K().TheForm;
  if (n < 1 || n > static_cast<int>(form.Fields.size()) || !text) return;
  text->resize(tmpl.size(), ' ');
  // Without option 1 the editable columns, marked by a closing brace in the template, start out
  // blank; with it the caller's text is kept.
  if (!(options & 1)) {
    for (size_t i = 0; i < tmpl.size(); ++i) {
      if (tmpl[i] == '}') (*text)[i] = ' ';
    }
  }
  form.Fields[n - 1] = {column,
                        row,
                        std::string(tmpl),
                        text,
                        static_cast<uint8_t>(inputColor),
                        static_cast<uint8_t>(literalColor),
                        static_cast<uint8_t>(markColor),
                        blank};
  DrawField(n);
}

// Handles at most one event, waiting up to a second, so the caller has to loop. Key is 0 when the
// time ran out or the form dealt with the event itself. Enter is not acted on here; LeaveKind 1
// leaves the move to the caller.
FormResult FormEdit() {
  Kit& kit = K();
  FormResult result{kit.TheForm.Current, 0, 0};
  FormFieldDef* field = EnterCurrent();
  if (!field) return result;
  DrawField(kit.TheForm.Current);
  ShowFormCursor(*field);
  KitEvent ev = NextEvent(kFormWaitMs);
  if (ev.What == KitEvent::Kind::Mouse) {
    FormMouse(ev.Mouse, *field);
  } else if (ev.What == KitEvent::Kind::Key) {
    if (ev.Key == dos_key::kEnter) {
      result.LeaveKind = 1;
      result.Key = dos_key::kEnter;
    } else {
      result.Key = FormKey(ev.Key);
    }
  }
  // The event may have moved to another field, so the current one is looked up again before the
  // cursor is placed.
  if (FormFieldDef* now = EnterCurrent()) {
    DrawField(kit.TheForm.Current);
    ShowFormCursor(*now);
  }
  result.Current = kit.TheForm.Current;
  return result;
}

void FormGoto(int n) { MoveTo(n); }

}  // namespace glintra
