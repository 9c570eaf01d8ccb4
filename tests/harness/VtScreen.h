// A real terminal emulator (libvterm) that the tests read screens through.
// Fed the bytes a program sent; in Cp437 mode each byte is first turned
// into the UTF-8 of its code page 437 glyph (for the caller's side), in
// Utf8 mode bytes go in as they are (for the sysop's console, which the
// renderer draws in UTF-8). Replies the terminal makes (the answer to a
// cursor-position query) are collected for the test to send back.
#pragma once

#include <memory>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace glintra::test {

class VtScreen {
 public:
  enum class Input { Cp437, Utf8 };
  VtScreen(int rows = 25, int cols = 80, Input input = Input::Cp437);
  ~VtScreen();
  VtScreen(const VtScreen&) = delete;
  VtScreen& operator=(const VtScreen&) = delete;

  void Feed(std::string_view bytes);
  // The terminal window changed size (cells kept where they still fit).
  void Resize(int rows, int cols);
  // What the terminal wants to send back (DSR answers), taken once.
  std::string TakeReplies();

  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  // Rows and columns are 1-based. Text is UTF-8; a row's text has its
  // trailing blanks removed.
  std::string RowText(int row) const;
  std::string Text(int row, int col, int length) const;  // exactly length cells
  char32_t CharAt(int row, int col) const;
  // Colours as PC colour numbers 0-15 (bold folded into bright foreground),
  // background 0-7; the default colours count as 7 on 0.
  int Fg(int row, int col) const;
  int Bg(int row, int col) const;
  bool Blink(int row, int col) const;
  bool Bold(int row, int col) const;
  bool Reverse(int row, int col) const;
  int CursorRow() const;
  int CursorCol() const;
  bool CursorVisible() const { return cursorVisible_; }
  // How many bells (BEL) the terminal has rung.
  int Bells() const { return bells_; }
  // All rows joined with newlines (for failure messages).
  std::string Dump() const;

 private:
  int rows_, cols_;
  Input input_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::string replies_;
  bool cursorVisible_ = true;
  int bells_ = 0;
  static int OnTermProp(int prop, void* value, void* user);
  static int OnBell(void* user);
  // Where Cp437 input stands inside an escape sequence.
  enum class Esc { None, Start, Intermediate, Csi, Osc };
  Esc escState_ = Esc::None;
  bool GetCell(int row, int col, void* cell) const;  // cell: a VTermScreenCell
};

}  // namespace glintra::test
