// Ready-made interactions between screens: the press-enter prompts, the
// display of a text or ANSI file in pages of 21 lines, and the question to
// the caller's terminal whether it speaks ANSI.
#include <algorithm>
#include <cctype>

#include "Door.h"
#include "DoorOutputInternal.h"
#include "DosFile.h"
#include "DropFileRules.h"
#include "ScreenFile.h"
#include "ScreenPages.h"

namespace glintra {

namespace {

using dropfiles::TrimSpaces;
using dropfiles::UpperCase;

// Keeps CurRow and CurCol over a prompt on row 23 of an ANSI caller.
struct PromptRow {
  int Row, Col;
  PromptRow() : Row(Session().CurRow), Col(Session().CurCol) {}
  void Restore() const {
    ClrEol(23, 1, 0);
    Session().CurRow = Row;
    Session().CurCol = Col;
  }
};

}  // namespace

void PressEnter() {
  auto& s = Session();
  if (s.CurRow == 23) DoorNewLine(1);
  PromptRow kept;
  if (s.AnsiMode == -1) {
    ClrEol(23, 1, 0);
    DoorPrint(" Press (%}ENTER}) to Continue ", 12, 0, 0, 0, 23, 1, 0, 1, 0, 1);
  } else {
    if (s.CurRow < 23) DoorNewLine(1);
    DoorPrint(std::string(27, ' ') + " Press (ENTER) to Continue ", 15, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  }
  s.NoNewLineOnce = 1;
  DoorInput(80, 0, 0, 0, 0, "", 11, 0, 0, 0, 0);
  if (s.AnsiMode == -1) kept.Restore();
}

void PressEnterOrExit() {
  auto& s = Session();
  if (s.CurRow == 23) {
    DoorNewLine(1);
  } else {
    ClrEol(23, 1, 0);
  }
  PromptRow kept;
  if (s.AnsiMode == -1) {
    DoorPrint(" Press (%}ENTER}) to Continue or (%}E}) to Exit ", 12, 0, 0, 0, 23, 1, 0, 1, 0, 1);
  } else {
    if (s.CurRow < 23) DoorNewLine(1);
    DoorPrint(std::string(20, ' ') + "Press (ENTER) to Continue or (E) to Exit", 15, 0, 0, 0, 0, 0,
              1, 0, 0, 0);
  }
  s.NoNewLineOnce = 1;
  DoorInput(1, 0, 10, 0, 1, "", 11, 0, 0, 0, 0);
  if (s.AnsiMode == -1) kept.Restore();
}

void ShowTextFile(std::string& file) {
  auto& s = Session();
  auto& rt = Runtime();
  file = TrimSpaces(file);
  const std::optional<FoundFile> found = FindDosFile(file);
  if (!found) {
    DoorNewLine(1);
    DoorPrint("File not found!", 12, 0, 0, 1, 0, 0, 1, 1, 0, 0);
    WaitSeconds(2);
    return;
  }
  DoorPrint(std::string(), 15, 0, 0, 0, 1, 1, 0, 0, 0, 0);
  const std::string content = ReadFoundFile(*found);
  const std::vector<std::string_view> lines = ScreenFileLineViews(content);

  if (IsAnimation(lines)) {
    // A screen that moves the cursor goes out as the file's own bytes, line
    // ends included: its frames are drawn relative to where each line ended.
    const std::string_view art(content.data(), ScreenFileLength(content));
    if (LocalTextShown()) LocalWrite(art);
    if (s.LocalOnly == 0) SendToCaller(std::string(art) + std::string(1, '\0'));
    // The row is the line count even past 23: the prompt that follows then
    // takes row 23 instead of scrolling the animation's last frame away.
    s.CurRow = static_cast<int>(std::min<size_t>(lines.size(), 10000));
    return;
  }

  int page = 1;
  // Each line with its ends goes out of one piece of room, made once.
  size_t longest = 0;
  for (const auto& line : lines) longest = std::max(longest, line.size());
  std::string piece;
  piece.reserve(longest + 1 + std::max<size_t>(s.CrLf.size(), 2));
  for (const auto& line : lines) {
    if (s.LocalScreen == -1) rt.Local.SetAttr(0x0F);
    if (LocalTextShown()) {
      piece.assign(line).append("\r\n");
      LocalWrite(piece);
    }
    if (s.LocalOnly == 0) {
      piece.assign(line).append(1, '\0').append(s.CrLf);
      SendToCaller(piece);
    }
    s.CurRow = std::min(s.CurRow + 1, 23);
    s.CurCol = 1;
    if (++page == kScreenPageLines + 1) {
      PressEnterOrExit();
      if (UpperCase(s.Answer) == "E") return;
      page = 1;
      DoorCls(0);
    }
  }
}

void ShowTextFile(const std::string& file) {
  std::string copy = file;
  ShowTextFile(copy);
}

void DetectTerminal() {
  auto& s = Session();
  auto& rt = Runtime();
  if (s.LocalOnly == 1 || !rt.TheLine) {
    if (s.LocalOnly == 1) s.AnsiMode = -1;
    return;
  }
  Line& line = *rt.TheLine;
  Clock& clock = DoorClock();
  // WaitSeconds(2) is 36 ticks of the 18.2 Hz timer.
  constexpr int kAnswerWindowMs = 36 * 10000 / 182;
  constexpr int kAnswerTailMs = 500;
  for (int attempt = 0; attempt < 2; ++attempt) {
    line.Flush();
    line.DeliverCarrier();
    SendToCaller(s.Esc + "[6n");
    const int64_t deadline = clock.Millis() + kAnswerWindowMs;
    int64_t tailDeadline = 0;
    bool answered = false;
    for (;;) {
      while (line.CharReady()) {
        line.DeliverCarrier();
        const int c = line.ReadChar();
        line.DeliverCarrier();
        if (!answered && c == '[') {
          answered = true;
          tailDeadline = clock.Millis() + kAnswerTailMs;
        } else if (answered && c == 'R') {
          line.Flush();
          s.AnsiMode = -1;
          return;
        }
      }
      line.DeliverCarrier();
      const int64_t until = answered ? tailDeadline : deadline;
      const int64_t now = clock.Millis();
      if (now >= until) break;
      WaitForInput(static_cast<int>(until - now), false);
    }
    if (answered) {
      // The "[" came but the rest of the answer did not: it still counts.
      line.Flush();
      line.DeliverCarrier();
      s.AnsiMode = -1;
      return;
    }
  }
}

}  // namespace glintra
