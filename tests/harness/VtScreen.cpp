#include "VtScreen.h"

#include <vterm.h>

#include <array>
#include <climits>

#include "Cp437.h"

namespace glintra::test {
namespace {

// The PC colour number of each ANSI colour index 0-7 (black red green
// yellow blue magenta cyan white -> black blue green cyan red magenta
// brown white).
constexpr std::array<int, 8> kAnsiToPc = {0, 4, 2, 6, 1, 5, 3, 7};

// The 16 PC text colours as RGB, for colours given by RGB or from the
// upper part of a 256-colour palette.
constexpr std::array<std::array<int, 3>, 16> kPcRgb = {{
    {0, 0, 0},
    {0, 0, 170},
    {0, 170, 0},
    {0, 170, 170},
    {170, 0, 0},
    {170, 0, 170},
    {170, 85, 0},
    {170, 170, 170},
    {85, 85, 85},
    {85, 85, 255},
    {85, 255, 85},
    {85, 255, 255},
    {255, 85, 85},
    {255, 85, 255},
    {255, 255, 85},
    {255, 255, 255},
}};

int NearestPc(const VTermColor& rgb) {
  int best = 0, bestDist = INT_MAX;
  for (int i = 0; i < 16; ++i) {
    int dr = rgb.rgb.red - kPcRgb[i][0];
    int dg = rgb.rgb.green - kPcRgb[i][1];
    int db = rgb.rgb.blue - kPcRgb[i][2];
    int dist = dr * dr + dg * dg + db * db;
    if (dist < bestDist) best = i, bestDist = dist;
  }
  return best;
}

// A PC colour number 0-15 for a cell colour; defaultPc for the default.
int PcColour(const VTermScreen* screen, VTermColor col, bool isDefault, int defaultPc) {
  if (isDefault) return defaultPc;
  if (VTERM_COLOR_IS_INDEXED(&col) && col.indexed.idx < 16)
    return kAnsiToPc[col.indexed.idx & 7] | (col.indexed.idx & 8);
  vterm_screen_convert_color_to_rgb(screen, &col);
  return NearestPc(col);
}

// What each byte becomes on the way into the emulator in Cp437 mode. The
// controls a BBS terminal acts on go through as controls (FF clears the
// screen, as it does on those terminals); every other byte is its glyph.
const std::array<std::string, 256>& Cp437Table() {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> t;
    for (int b = 0; b < 256; ++b) {
      switch (b) {
        case 0x00:
        case 0x07:
        case 0x08:
        case 0x09:
        case 0x0A:
        case 0x0D:
        case 0x1B:
          t[b] = std::string(1, static_cast<char>(b));
          break;
        case 0x0C:
          t[b] = "\x1b[H\x1b[2J";
          break;
        default:
          t[b] = Cp437ToUtf8(std::string(1, static_cast<char>(b)));
      }
    }
    return t;
  }();
  return table;
}

void CollectOutput(const char* s, size_t len, void* user) {
  static_cast<std::string*>(user)->append(s, len);
}

}  // namespace

VtScreen::VtScreen(int rows, int cols, Input input) : rows_(rows), cols_(cols), input_(input) {
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, CollectOutput, &replies_);
  screen_ = vterm_obtain_screen(vt_);
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.settermprop = [](VTermProp prop, VTermValue* val, void* user) {
      return OnTermProp(prop, val, user);
    };
    c.bell = [](void* user) { return OnBell(user); };
    return c;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_reset(screen_, 1);
}

int VtScreen::OnTermProp(int prop, void* value, void* user) {
  if (prop == VTERM_PROP_CURSORVISIBLE)
    static_cast<VtScreen*>(user)->cursorVisible_ = static_cast<VTermValue*>(value)->boolean != 0;
  return 1;
}

int VtScreen::OnBell(void* user) {
  ++static_cast<VtScreen*>(user)->bells_;
  return 1;
}

VtScreen::~VtScreen() { vterm_free(vt_); }

// Escape sequences pass through untouched (they are ASCII anyway); the
// state survives between feeds so that a split sequence is still whole.
void VtScreen::Feed(std::string_view bytes) {
  if (input_ == Input::Utf8) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
    return;
  }
  std::string out;
  out.reserve(bytes.size() * 2);
  const auto& table = Cp437Table();
  for (unsigned char b : bytes) {
    switch (escState_) {
      case Esc::None:
        if (b == 0x1B) escState_ = Esc::Start;
        out += table[b];
        continue;
      case Esc::Start:
        if (b == '[') {
          escState_ = Esc::Csi;
        } else if (b == ']') {
          escState_ = Esc::Osc;
        } else if (b >= 0x20 && b <= 0x2F) {
          escState_ = Esc::Intermediate;
        } else if (b >= 0x30 && b <= 0x7E) {
          escState_ = Esc::None;
        } else {
          escState_ = Esc::None;
          out += table[b];
          continue;
        }
        out += static_cast<char>(b);
        continue;
      case Esc::Intermediate:
        if (b < 0x20 || b > 0x2F) escState_ = Esc::None;
        if (b >= 0x80) {
          out += table[b];
          continue;
        }
        out += static_cast<char>(b);
        continue;
      case Esc::Csi:
        if (b >= 0x40 && b <= 0x7E) escState_ = Esc::None;
        if (b >= 0x80) {
          escState_ = Esc::None;
          out += table[b];
          continue;
        }
        out += static_cast<char>(b);
        continue;
      case Esc::Osc:
        if (b == 0x07) escState_ = Esc::None;
        if (b == 0x1B) escState_ = Esc::Start;
        out += static_cast<char>(b);
        continue;
    }
  }
  vterm_input_write(vt_, out.data(), out.size());
}

void VtScreen::Resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vt_, rows, cols);
}

std::string VtScreen::TakeReplies() {
  std::string r;
  r.swap(replies_);
  return r;
}

// Reads the cell at a 1-based position; false when it is off the screen.
bool VtScreen::GetCell(int row, int col, void* cell) const {
  if (row < 1 || row > rows_ || col < 1 || col > cols_) return false;
  VTermPos pos{row - 1, col - 1};
  return vterm_screen_get_cell(screen_, pos, static_cast<VTermScreenCell*>(cell)) != 0;
}

char32_t VtScreen::CharAt(int row, int col) const {
  VTermScreenCell cell{};
  if (!GetCell(row, col, &cell)) return U' ';
  if (cell.chars[0] == 0 || cell.chars[0] == static_cast<uint32_t>(-1)) return U' ';
  return cell.chars[0];
}

std::string VtScreen::Text(int row, int col, int length) const {
  std::string out;
  for (int c = col; c < col + length; ++c) {
    VTermScreenCell cell{};
    if (!GetCell(row, c, &cell)) {
      out += ' ';
      continue;
    }
    if (cell.chars[0] == static_cast<uint32_t>(-1)) continue;  // right half of a wide glyph
    if (cell.chars[0] == 0) {
      out += ' ';
      continue;
    }
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
      AppendUtf8(out, cell.chars[i]);
  }
  return out;
}

std::string VtScreen::RowText(int row) const {
  std::string text = Text(row, 1, cols_);
  size_t end = text.find_last_not_of(' ');
  text.resize(end == std::string::npos ? 0 : end + 1);
  return text;
}

int VtScreen::Fg(int row, int col) const {
  VTermScreenCell cell{};
  if (!GetCell(row, col, &cell)) return 7;
  int fg = PcColour(screen_, cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg), 7);
  return cell.attrs.bold ? (fg | 8) : fg;
}

int VtScreen::Bg(int row, int col) const {
  VTermScreenCell cell{};
  if (!GetCell(row, col, &cell)) return 0;
  return PcColour(screen_, cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg), 0);
}

bool VtScreen::Blink(int row, int col) const {
  VTermScreenCell cell{};
  return GetCell(row, col, &cell) && cell.attrs.blink;
}

bool VtScreen::Bold(int row, int col) const {
  VTermScreenCell cell{};
  return GetCell(row, col, &cell) && cell.attrs.bold;
}

bool VtScreen::Reverse(int row, int col) const {
  VTermScreenCell cell{};
  return GetCell(row, col, &cell) && cell.attrs.reverse;
}

int VtScreen::CursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int VtScreen::CursorCol() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

std::string VtScreen::Dump() const {
  std::string out;
  for (int r = 1; r <= rows_; ++r) {
    out += RowText(r);
    out += '\n';
  }
  return out;
}

}  // namespace glintra::test
