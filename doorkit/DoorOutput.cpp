// Everything the door shows goes out here, twice: as ANSI text to the caller
// and through the local screen's interpreter to the sysop. The framework
// positions every piece of text itself (CurRow, CurCol), so both screens
// stay alike.
#include <algorithm>
#include <cctype>

#include "Door.h"
#include "DoorOutputInternal.h"

namespace glintra {

namespace {

constexpr const char* kForeground[16] = {
    "[0;30;", "[0;34;", "[0;32;", "[0;36;", "[0;31;", "[0;35;", "[0;33;", "[0;37;",
    "[1;30;", "[1;34;", "[1;32;", "[1;36;", "[1;31;", "[1;35;", "[1;33;", "[1;37;"};
constexpr const char* kBackground[8] = {"40m", "44m", "42m", "46m", "41m", "45m", "43m", "47m"};

const std::string kReset = "\x1b[0m";

std::string Sequence(int fg, int bg) {
  std::string f, b;
  ColorCodes(fg, bg, f, b);
  return f + b;
}

// The blink rule of the colour sequences: a bright colour is sent twice,
// the second time with 5 in place of 1; a normal colour gets 5 in place of
// its 0.
void MakeBlinking(std::string& t, int fg, const std::string& seq) {
  if (fg > 7) {
    t = seq + t;
    t[12] = '5';
  } else {
    t[2] = '5';
  }
}

int MarkerColour(char c) {
  switch (c) {
    case '@': return 11;
    case '^': return 12;
    case '|': return 13;
    case '{': return 14;
    case '}': return 15;
    case '~': return 9;
    case '`': return 10;
    default: return -1;
  }
}

void EraseFirst(std::string& text, char c) {
  const size_t at = text.find(c);
  if (at != std::string::npos) text.erase(at, 1);
}

// The coloured-span rewriting of T (and the marker removal it implies for
// P), one span at a time from left to right.
void RewriteSpans(std::string& t, std::string& p, int fg, int bg, int blink) {
  size_t scanFrom = 0;
  for (;;) {
    size_t i = scanFrom, end = std::string::npos;
    for (; i < t.size(); ++i) {
      if (MarkerColour(t[i]) < 0) continue;
      end = t.find(t[i], i + 1);
      if (end != std::string::npos) break;
    }
    if (end == std::string::npos) return;
    const char marker = t[i];
    EraseFirst(p, marker);
    EraseFirst(p, marker);

    int colour = MarkerColour(marker);
    bool spanBlinks = false;
    std::string head;
    if (i >= 2 && (t.compare(i - 2, 2, "%*") == 0 || t.compare(i - 2, 2, "*%") == 0)) {
      head = t.substr(0, i - 2);
      spanBlinks = true;
      colour -= 8;
    } else if (i >= 1 && t[i - 1] == '*') {
      head = t.substr(0, i - 1);
      colour -= 8;
    } else if (i >= 1 && t[i - 1] == '%') {
      head = t.substr(0, i - 1);
      spanBlinks = true;
    } else {
      head = t.substr(0, i);
    }
    const std::string spanSeq = Sequence(colour, bg);
    std::string span = spanSeq + t.substr(i + 1, end - i - 1);
    const std::string tailSeq = Sequence(fg, bg);
    std::string tail = tailSeq + t.substr(end + 1);
    if (blink != 0) MakeBlinking(tail, fg, tailSeq);
    if (spanBlinks) MakeBlinking(span, colour, spanSeq);
    t = head + kReset + span + kReset + tail;
    scanFrom = i + 1;
  }
}

void ApplyCase(std::string& text, int caseMode) {
  if (caseMode == 1) {
    for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  } else if (caseMode == -1) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
}

}  // namespace

void SendToCaller(std::string_view bytes) {
  auto& rt = Runtime();
  if (!rt.TheLine || rt.CarrierGone || bytes.empty()) return;
  rt.TheLine->SendString(bytes);
  rt.TheLine->DeliverCarrier();
}

void LocalWrite(std::string_view bytes) {
  auto& rt = Runtime();
  if (rt.FeedLocalScreen) rt.Local.Write(bytes);
}

bool LocalTextShown() { return Session().LocalScreen == -1 && Runtime().FeedLocalScreen; }

void ColorCodes(int fg, int bg, std::string& fgSeq, std::string& bgSeq) {
  if (Session().ColorMode == 0) {
    fgSeq = "\x1b[1;37;";
    bgSeq = "40m";
    return;
  }
  fgSeq = std::string("\x1b") + (fg >= 0 && fg < 16 ? kForeground[fg] : kForeground[15]);
  bgSeq = bg >= 0 && bg < 8 ? kBackground[bg] : kBackground[0];
}

void StripColorCodes(std::string& text, size_t start) {
  static constexpr const char* kTriples[] = {"%*@", "%*^", "%*|", "%*~", "%*{", "%*}", "%*`",
                                             "*%@", "*%^", "*%|", "*%~", "*%{", "*%}", "*%`"};
  static constexpr const char* kPairs[] = {"*@", "*^", "*|", "*~", "*{", "*}", "*`",
                                           "%@", "%^", "%|", "%~", "%{", "%}", "%`"};
  if (start < 1) start = 1;
  const size_t length = text.size();
  for (size_t i = start - 1; i < length; ++i) {
    if (i >= text.size()) break;
    for (const char* triple : kTriples) {
      if (text.compare(i, 3, triple) == 0) {
        text.erase(i, 3);
        break;
      }
    }
    for (const char* pair : kPairs) {
      if (text.compare(i, 2, pair) == 0) {
        text.erase(i, 2);
        break;
      }
    }
  }
}

namespace {

// DoorPrint once the letter case is applied. The caller's text goes out of
// one piece of room (T, the text with its colours, or P, the text alone),
// made once with what it needs.
void PrintCased(const std::string& text, int fg, int bg, int blink, int beep, int row, int col,
                int newLine, int center, int codes) {
  auto& s = Session();
  auto& rt = Runtime();
  if (row != 0) s.CurRow = row;
  if (col != 0) s.CurCol = col;

  const std::string seq = Sequence(fg, bg);
  // T, the text with its colours, is the sequence and the text as they are
  // unless it blinks or its colour codes are read: then it is made here.
  const bool plainT = blink == 0 && codes == 0;
  std::string t;
  if (!plainT) {
    t.reserve(seq.size() + text.size());
    t.append(seq).append(text);
  }
  if (blink != 0) MakeBlinking(t, fg, seq);

  // P is the text itself unless its colour codes come out.
  std::string stripped;
  const std::string* p = &text;
  if (codes != 0) {
    stripped = text;
    p = &stripped;
    const size_t x = stripped.find('*'), y = stripped.find('%');
    if (x != std::string::npos || y != std::string::npos) {
      const size_t start =
          (x == std::string::npos || y == std::string::npos) ? 1 : std::min(x, y) + 1;
      StripColorCodes(stripped, start);
    }
    if (s.NoCodesOnce == 0) RewriteSpans(t, stripped, fg, bg, blink);
  }

  s.CurRow = std::clamp(s.CurRow, 1, 23);
  s.CurCol = std::clamp(s.CurCol, 1, 80);
  if (center == 1 && p->size() < 81) {
    const int pad = 80 - static_cast<int>(p->size());
    s.CurCol = pad < 2 ? 1 : pad / 2;
  }

  const size_t shown = p->size();  // now: the text may be the session's, which a send can change
  std::string out;
  if (s.AnsiMode == -1) {
    const bool colours = s.ColorMode == -1;
    const size_t body = !colours ? p->size() : plainT ? seq.size() + text.size() : t.size();
    const std::string rowText = std::to_string(s.CurRow), colText = std::to_string(s.CurCol);
    out.reserve(2 + rowText.size() + 1 + colText.size() + 1 + body + kReset.size() + 1);
    out.append("\x1b[").append(rowText).append(";").append(colText).append("f");
    if (!colours) {
      out.append(*p);
    } else if (plainT) {
      out.append(seq).append(text);
    } else {
      out.append(t);
    }
    out.append(kReset);
  } else {
    out.reserve(p->size() + 1);
    out = *p;
  }
  if (s.LocalScreen == -1) rt.Local.SetCursor(s.CurRow, s.CurCol);
  if (LocalTextShown()) {
    // The caller's terminal starts from the reset that ended the last
    // print, so the local screen does too. On row 23, the bottom of the
    // local printing window, text reaching column 80 must not scroll the
    // sysop's screen: the caller's terminal has rows below it.
    std::string local = s.AnsiMode == -1 ? kReset + out : out;
    if (s.CurRow == 23) local = "\x1b[?7l" + local + "\x1b[?7h";
    LocalWrite(local);
  }
  if (s.LocalOnly == 0) {
    if (beep != 0) out += '\a';
    SendToCaller(out);
  }
  s.CurCol = std::min(80, s.CurCol + static_cast<int>(shown));
  if (newLine != 0) DoorNewLine(1);
  rt.Local.SetAttr(0x0F);
  s.NoCodesOnce = 0;
}

}  // namespace

void DoorPrint(std::string& text, int fg, int bg, int blink, int beep, int row, int col,
               int newLine, int center, int caseMode, int codes) {
  ApplyCase(text, caseMode);
  PrintCased(text, fg, bg, blink, beep, row, col, newLine, center, codes);
}

void DoorPrint(const std::string& text, int fg, int bg, int blink, int beep, int row, int col,
               int newLine, int center, int caseMode, int codes) {
  if (caseMode == 0) {
    PrintCased(text, fg, bg, blink, beep, row, col, newLine, center, codes);
    return;
  }
  std::string copy = text;
  DoorPrint(copy, fg, bg, blink, beep, row, col, newLine, center, caseMode, codes);
}

void DoorCls(int& bg) {
  auto& s = Session();
  auto& rt = Runtime();
  s.CurRow = 1;
  s.CurCol = 1;
  if (bg >= 8 && bg <= 15) bg -= 8;
  else if (bg >= 16 && bg <= 23) bg -= 16;
  else if (bg >= 24 && bg <= 31) bg -= 24;
  else if (bg >= 32) bg = 0;
  // ESC[2J homes the cursor on ANSI.SYS-style terminals only; ESC[H makes
  // today's VT-style terminals agree with the row and column kept here.
  const std::string clear = Sequence(15, bg) + "\x1b[2J\x1b[H";
  if (s.LocalOnly == 0) SendToCaller(s.AnsiMode == -1 ? clear : std::string("\f"));
  if (s.LocalScreen == -1) {
    rt.Local.SetCursor(1, 1);
    if (s.AnsiMode == -1) {
      LocalWrite(clear + "\r\n");
    } else {
      rt.Local.ClearWindow(0x07);
    }
    StatusLine();
  }
}

void DoorCls(int&& bg) { DoorCls(bg); }

void DoorNewLine(int count) {
  auto& s = Session();
  if (count < 1) return;
  for (int i = 0; i < count; ++i) {
    if (s.LocalOnly == 0) SendToCaller(s.CrLf);
    if (LocalTextShown()) LocalWrite("\r\n");
    if (++s.CurRow > 23) {
      s.CurRow = 23;
      if (s.Answer != "\r" && s.LocalOnly == 0) SendToCaller(s.CrLf);
    }
  }
  s.CurCol = 1;
}

void ClrEol(int row, int col, int bg) {
  auto& s = Session();
  auto& rt = Runtime();
  if (row < 1 || row > 23 || col < 1 || col > 80) return;
  const std::string erase = Sequence(15, bg) + "\x1b[0K";
  if (s.LocalScreen == -1) {
    // The erase is written without a line end: on row 23 one would scroll
    // the sysop's screen away from what the caller sees.
    rt.Local.SetCursor(row, col);
    LocalWrite(erase);
  }
  if (s.LocalOnly == 0) {
    const int keepLocal = s.LocalScreen;
    s.LocalScreen = 0;
    DoorPrint(std::string(), 0, 0, 0, 0, row, col, 0, 0, 0, 0);
    s.LocalScreen = keepLocal;
    SendToCaller(erase);
  }
  DoorPrint(std::string(), 0, 0, 0, 0, s.CurRow, s.CurCol, 0, 0, 0, 0);
  rt.Local.SetCursor(s.CurRow, s.CurCol);
}

std::array<uint16_t, 2000> ScrSave() { return Runtime().Local.Save(); }

}  // namespace glintra
