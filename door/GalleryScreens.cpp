// The door's drawn screens: the main menu, the viewer's pop-up box, the
// title logo, the maker screen and the goodbye box. Each line is one
// DoorPrint whose text moves the cursor right and carries its own colours.
#include <vector>

#include "Art.h"
#include "Door.h"
#include "Gallery.h"

namespace glintra {

namespace {

constexpr int kFrameColor = 9;  // bright blue, the menu frame

// Row only, with column 0: the line's own move to the right places it, so a row builder must start
// its ArtLine with the count of columns to skip. The 4 on 7 passed here is only the starting
// colour, which the builders replace.
void PrintArt(int row, const ArtLine& line) { Print(line.Str(), 4, 7, row, 0, 1); }

// ---- Main menu: frame at columns 14-66, raised panel at 22-58 ----

// One row of the panel's inside (columns 24-55), from its items.
struct PanelRow {
  // Screen row, not an offset in the panel; PanelInside looks it up by value, so the table needs
  // no order and may leave rows out.
  int row;
  // The entries are lambdas without captures, which convert to plain function pointers. Each must
  // add exactly 32 columns, or the panel's right edge shifts on that row.
  void (*draw)(ArtLine&);
};

void MenuItem(ArtLine& line, char key, std::string_view rest) {
  line.Color(7, 7).Blanks(5);  // columns 24-28
  line.Color(4, 7).Text("[").Color(11, 7).Put(static_cast<unsigned char>(key));
  line.Color(4, 7).Text("]").Color(14, 7).Text(rest);
  // Pads to 32 columns: 5 blanks, 3 for the key in brackets, then 24 shared by the text and its
  // padding. "essage from the sysop" has 21 characters, so 3 blanks follow. A rest longer than 24
  // would make the count negative.
  line.Color(7, 7).Blanks(24 - static_cast<int>(rest.size()));  // up to column 55
}

const PanelRow kPanelRows[] = {
    {8,
     [](ArtLine& l) {
       l.Color(7, 7).Blanks(9).Color(9, 7).Text("M a i n  M e n u").Color(7, 7).Blanks(7);
     }},
    {10, [](ArtLine& l) { MenuItem(l, 'V', "iew Glintra"); }},
    {11, [](ArtLine& l) { MenuItem(l, 'M', "essage from the sysop"); }},
    {12, [](ArtLine& l) { MenuItem(l, 'I', "nstructions"); }},
    {13, [](ArtLine& l) { MenuItem(l, 'C', "ompany information"); }},
    {14, [](ArtLine& l) { MenuItem(l, 'Q', "uit back to the BBS"); }},
    {16,
     [](ArtLine& l) {
       // 5 + 21 + 6 columns make the 32, which puts the blank between the brackets at column 51.
       l.Color(7, 7).Blanks(5).Color(0, 7).Text("Make your selection: ");
       l.Color(4, 7).Text("[ ]   ");
     }},
};

void PanelInside(ArtLine& line, int row) {
  for (const PanelRow& item : kPanelRows) {
    if (item.row == row) {
      item.draw(line);
      return;
    }
  }
  // Rows with no entry (7, 9, 15 and 17) still have to be painted at full width to keep the panel
  // solid.
  line.Color(7, 7).Blanks(32);
}

// Columns 22-58 of a panel row.
void Panel(ArtLine& line, int row) {
  // Every branch below adds 36 columns to this one, giving the panel's 37. The frame line that
  // follows on the same row relies on that total.
  line.Color(0, 7).Put(cp::kFullBlock);  // the shadow at its left
  if (row == 6) {
    // The half blocks give the panel a top edge half a row high: 34 columns for the two white
    // sides and the 32 between them, then 2 for the grey side.
    line.Color(15, 7).Put(cp::kLowerHalf, 34).Color(8, 7).Put(cp::kLowerHalf, 2);
  } else if (row == 18) {
    line.Color(8, 7).Put(cp::kUpperHalf, 36);
  } else {
    line.Color(15, 7).Put(cp::kFullBlock);
    PanelInside(line, row);
    line.Color(15, 7).Put(cp::kFullBlock).Color(8, 7).Put(cp::kFullBlock, 2);
  }
}

// Every row comes to 53 columns. On a panel row that is 1 + 7 for the frame, 37 for the panel and
// 7 + 1 for the frame again.
ArtLine MainMenuRow(int row) {
  ArtLine line(13);
  line.Color(kFrameColor, 0);
  if (row == 4) {
    line.Put(cp::kTopLeft).Put(cp::kHorizontal, 51).Put(cp::kTopRight);
  } else if (row == 20) {
    line.Put(cp::kBottomLeft).Put(cp::kHorizontal, 51).Put(cp::kBottomRight);
  } else if (row == 5 || row == 19) {
    line.Put(cp::kTeeRight).Put(cp::kHorizontal, 51).Put(cp::kTeeLeft);
  } else {
    line.Put(cp::kTeeRight).Put(cp::kHorizontal, 7);
    Panel(line, row);
    // Panel leaves its own colours set, so the frame colour has to be chosen again here.
    line.Color(kFrameColor, 0).Put(cp::kHorizontal, 7).Put(cp::kTeeLeft);
  }
  return line;
}

// ---- The viewer's pop-up box, columns 1-20 of rows 8-15 ----

// The box's white right edge (white sets it bright) and the blue shadow
// beside it.
std::string RightEdge(ArtLine& line, std::string_view white) {
  // Adds 3 columns, 18 to 20. The 0 in the escape drops both the bold and the grey background, so
  // the shadow is dark blue on black. Its two glyphs are the ones the main menu's frame has in
  // those columns, so the frame seems to run on in shade.
  return line.Raw(white).Put(cp::kVertical).Raw("\x1b[0;34m").Put(cp::kHorizontal, 2).Str();
}

// Unlike MenuItem this does not pad: rest must come as exactly 12 characters, so that the left
// edge, blank, bracketed key and text fill columns 1 to 17.
std::string BoxOption(char key, std::string_view rest) {
  ArtLine line;
  line.Raw("\x1b[0;30;47m").Put(cp::kVertical).Text(" ");
  line.Raw("\x1b[31m[").Raw("\x1b[1;36m").Put(static_cast<unsigned char>(key));
  // The bold set for the key can only be dropped here by a full reset, so red and the grey
  // background are given again with it.
  line.Raw("\x1b[0;31;47m]").Raw("\x1b[1;33m").Text(rest);
  // Bold is still on from the yellow text, so 37 alone gives bright white. The blank and selection
  // rows have no bold set and must pass 1;37.
  return RightEdge(line, "\x1b[37m");
}

std::vector<std::string> ViewMenuLines() {
  std::vector<std::string> lines;
  // Only 18 columns: the top row has no shadow, which begins one row lower.
  lines.push_back(ArtLine()
                      .Raw("\x1b[0;1;30;47m")
                      .Put(cp::kTopLeft)
                      .Put(cp::kHorizontal, 16)
                      .Raw("\x1b[37m")
                      .Put(cp::kTopRight)
                      .Str());
  lines.push_back(BoxOption('B', "eginning    "));
  lines.push_back(BoxOption('S', "ince        "));
  lines.push_back(BoxOption('Q', "uit to MM   "));
  ArtLine blank;
  blank.Raw("\x1b[0;30;47m").Put(cp::kVertical).Blanks(16);
  lines.push_back(RightEdge(blank, "\x1b[1;37m"));
  ArtLine selection;
  // 12 characters of text, 3 for the brackets and 1 blank fill the 16 inner columns; the answer's
  // blank is at column 15 of row 13.
  selection.Raw("\x1b[0;30;47m").Put(cp::kVertical).Text(" Selection: ");
  selection.Raw("\x1b[31m[ ]").Raw("\x1b[30m ");
  lines.push_back(RightEdge(selection, "\x1b[1;37m"));
  lines.push_back(ArtLine()
                      .Raw("\x1b[0;30;47m")
                      .Put(cp::kBottomLeft)
                      .Raw("\x1b[1;37m")
                      .Put(cp::kHorizontal, 16)
                      .Put(cp::kBottomRight)
                      .Raw("\x1b[0;34m")
                      .Put(cp::kHorizontal, 2)
                      .Str());
  // The shadow under the box, columns 14 to 20. It starts at the main menu's frame and repeats
  // that frame's glyphs in dark blue; columns 1 to 13 are skipped, not painted.
  lines.push_back(ArtLine(13).Raw("\x1b[0;34m").Put(cp::kTeeRight).Put(cp::kHorizontal, 6).Str());
  return lines;
}

// ---- Title logo: the name in box-drawing letters, rows 4-11, cols 24-56 ----

// Letter shapes, five rows each, in stand-in characters for the double
// lines: F╔ 7╗ L╚ J╝ -═ |║ +╠ #╣ T╦ i╥ u╨; a blank is the white fill.
struct Letter {
  int col;       // first column on the screen
  int firstRow;  // top row on the screen (the letters are staggered)
  const char* shape[5];
};

// The letters' column ranges do not overlap, so at most one letter covers a cell and the table's
// order does not matter. Together they reach from row 4 to row 11.
const Letter kLogo[] = {
    {26, 4, {"F--7", "|  u", "| -7", "|  |", "L--J"}},  // G
    {31, 5, {"i   ", "|   ", "|   ", "|   ", "L---"}},  // L
    {36, 6, {"i", "|", "|", "|", "u"}},                 // I
    {38, 7, {"F--7", "|  |", "|  |", "|  |", "u  u"}},  // N
    {43, 6, {"-T-", " | ", " | ", " | ", " u "}},       // T
    {47, 5, {"F--7", "|  |", "+-TJ", "| L7", "u  u"}},  // R
    {52, 4, {"F--7", "|  |", "+--#", "|  |", "u  u"}},  // A
};

struct StandIn {
  char ch;
  unsigned char glyph;
};

constexpr StandIn kStandIns[] = {
    {'F', cp::kDblTopLeft},     {'7', cp::kDblTopRight},   {'L', cp::kDblBottomLeft},
    {'J', cp::kDblBottomRight}, {'-', cp::kDblHorizontal}, {'|', cp::kDblVertical},
    {'+', cp::kDblTeeRight},    {'#', cp::kDblTeeLeft},    {'T', cp::kDblTeeDown},
    {'i', cp::kDblDownSingle},  {'u', cp::kDblUpSingle},
};

unsigned char LogoGlyph(char standIn) {
  for (const StandIn& s : kStandIns) {
    if (s.ch == standIn) return s.glyph;
  }
  // A blank in a shape ends up here, as does any character without an entry, and so becomes fill.
  return 0;
}

// The logo's glyph at a screen cell, 0 for fill.
unsigned char LogoCell(int row, int col) {
  for (const Letter& letter : kLogo) {
    int r = row - letter.firstRow;
    int c = col - letter.col;
    if (r < 0 || r >= 5 || c < 0) continue;
    std::string_view shape = letter.shape[r];
    // Past this letter's width the search goes on to the next one. Row 5, column 29 is row 1,
    // column 3 of the G, "|  u", and gives the glyph for u; column 30 is past it and in no other
    // letter, so it is fill.
    if (c < static_cast<int>(shape.size())) return LogoGlyph(shape[static_cast<size_t>(c)]);
  }
  return 0;
}

// Columns 18-63 inside the logo box.
void LogoInside(ArtLine& line, int row) {
  if (row == 13) {
    // 17 + 11 + 18 columns make the 46 of the inside; a version text of another length needs the
    // fill counts changed with it.
    line.Color(7, 7).Put(cp::kFullBlock, 17).Color(14, 7).Text("Version 2.1");
    line.Color(7, 7).Put(cp::kFullBlock, 18);
    return;
  }
  for (int col = 18; col <= 63; ++col) {
    unsigned char glyph = row >= 4 && row <= 11 ? LogoCell(row, col) : 0;
    if (glyph != 0) {
      line.Color(4, 7).Put(glyph);
    } else {
      line.Color(7, 7).Put(cp::kFullBlock);
    }
  }
}

ArtLine TitleRow(int row) {
  if (row == 1) {
    ArtLine line(11);
    line.Color(12, 0).Text("Created or found an impressive ANSI?  Show it off with...");
    return line;
  }
  if (row == 2) {
    ArtLine line(14);
    line.Color(8, 0).Put(cp::kLowerHalf, 51);
    return line;
  }
  if (row == 15) {
    ArtLine line(13);
    line.Color(15, 0).Put(cp::kUpperHalf, 53);
    return line;
  }
  // The remaining rows, 3 to 14, are 51 columns wide from column 15: a colon, a block, an edge, 46
  // inside, an edge and a colon.
  ArtLine line(14);
  line.Color(15, 7).Text(":").Color(7, 0).Put(cp::kFullBlock);
  if (row == 3) {
    line.Color(15, 7).Put(cp::kTopLeft).Put(cp::kHorizontal, 46).Color(0, 7).Put(cp::kTopRight);
  } else if (row == 14) {
    line.Color(15, 7).Put(cp::kBottomLeft).Color(0, 7).Put(cp::kHorizontal, 46);
    line.Put(cp::kBottomRight);
  } else {
    line.Color(15, 7).Put(cp::kVertical);
    LogoInside(line, row);
    line.Color(0, 7).Put(cp::kVertical);
  }
  line.Color(15, 7).Text(":");
  return line;
}

// ---- Maker screen: a raised box at columns 24-57, rows 5-17 ----

std::string Centred(std::string_view text, int width) {
  int pad = (width - static_cast<int>(text.size())) / 2;
  // A text wider than the field would give a negative pad, which as a size_t would be huge. With 0
  // it starts at the left and the resize below cuts it to width.
  if (pad < 0) pad = 0;
  std::string out(static_cast<size_t>(pad), ' ');
  out += text;
  // An odd blank goes to the right: "Glintra" in 30 columns gets 11 before it and 12 after.
  out.resize(static_cast<size_t>(width), ' ');
  return out;
}

// The three lines about the maker, rows 13-15 of the box.
struct RowText {
  int row;
  const char* text;
};

constexpr RowText kCompanyLines[] = {
    {13, "Glintra"},
    {14, "An ANSI gallery door"},
    {15, "for BBS systems on Linux"},
};

std::string_view CompanyText(int row) {
  for (const RowText& line : kCompanyLines) {
    if (line.row == row) return line.text;
  }
  // An empty text is no error: Centred turns it into a full row of blanks, which paints the box's
  // other inner rows.
  return {};
}

ArtLine CompanyRow(int row) {
  ArtLine line(23);
  // The half blocks here and at the end put half a column of grey outside each edge. White on the
  // top and left edges and black on the bottom and right make the box look raised.
  line.Color(7, 0).Put(cp::kRightHalf);
  if (row == 5) {
    line.Color(15, 7).Put(cp::kTopLeft).Put(cp::kHorizontal, 30).Color(0, 7).Put(cp::kTopRight);
  } else if (row == 7) {
    line.Color(15, 7).Put(cp::kTeeRight).Color(0, 7).Put(cp::kHorizontal, 30).Put(cp::kTeeLeft);
  } else if (row == 17) {
    line.Color(15, 7).Put(cp::kBottomLeft).Color(0, 7).Put(cp::kHorizontal, 30);
    line.Put(cp::kBottomRight);
  } else {
    line.Color(15, 7).Put(cp::kVertical);
    if (row == 6) {
      line.Color(7, 7).Blanks(6).Color(9, 7).Text("Company Information").Color(7, 7).Blanks(5);
    } else {
      line.Color(4, 7).Text(Centred(CompanyText(row), 30));
    }
    line.Color(0, 7).Put(cp::kVertical);
  }
  line.Color(7, 0).Put(cp::kLeftHalf);
  return line;
}

// ---- Goodbye: an outer box at columns 17-63 with an inner one at 23-57 ----

void InnerBoxRow(ArtLine& line, int row) {
  if (row == 8) {
    line.Color(15, 7).Put(cp::kTopLeft).Put(cp::kHorizontal, 33).Color(0, 7).Put(cp::kTopRight);
    return;
  }
  if (row == 14) {
    line.Color(15, 7).Put(cp::kBottomLeft).Color(0, 7).Put(cp::kHorizontal, 33);
    line.Put(cp::kBottomRight);
    return;
  }
  line.Color(15, 7).Put(cp::kVertical);
  if (row == 9) {
    line.Color(7, 7).Blanks(6).Color(14, 7).Text("Thank you for playing!").Color(7, 7).Blanks(5);
  } else if (row == 11) {
    line.Color(7, 7).Blanks(2).Color(4, 7).Text("Look for other door programs");
    line.Color(7, 7).Blanks(3);
  } else if (row == 12) {
    line.Color(4, 7).Text(Centred("from the Glintra project", 33));
  } else {
    line.Color(7, 7).Blanks(33);
  }
  line.Color(0, 7).Put(cp::kVertical);
}

// The outer box has its colours the other way round, black at the top and left and white at the
// bottom and right, so it looks sunken. Its inside is 45 columns: 5, the inner box's 35, and 5.
ArtLine GoodbyeRow(int row) {
  ArtLine line(16);
  if (row == 7) {
    line.Color(0, 7).Put(cp::kTopLeft).Put(cp::kHorizontal, 45).Color(15, 7).Put(cp::kTopRight);
    // Leaves before the shadow block is added, so the shadow at the right starts on row 8.
    return line;
  }
  if (row == 16) {
    line.Color(0, 7).Put(cp::kBottomLeft).Color(15, 7).Put(cp::kHorizontal, 45);
    line.Put(cp::kBottomRight);
  } else {
    line.Color(0, 7).Put(cp::kVertical);
    if (row == 15) {
      line.Color(7, 7).Blanks(8).Color(11, 7).Text("Program by: ");
      line.Color(4, 7).Text("Glintra contributors").Color(7, 7).Blanks(5);
    } else {
      line.Color(7, 7).Blanks(5);
      InnerBoxRow(line, row);
      line.Color(7, 7).Blanks(5);
    }
    line.Color(15, 7).Put(cp::kVertical);
  }
  line.Color(0, 0).Put(cp::kFullBlock);  // the box's shadow
  return line;
}

}  // namespace

// Paints rows 4 to 20 and clears nothing; what stands outside the frame stays.
void DrawMainMenu() {
  for (int row = 4; row <= 20; ++row) PrintArt(row, MainMenuRow(row));
}

void DrawViewMenu() {
  int row = 8;
  for (const std::string& line : ViewMenuLines()) Print(line, 4, 7, row++, 0, 1);
}

void EraseViewMenu() {
  ArtLine frame;
  // Real blanks, not ArtLine(13): a move to the right would leave the box's first 13 columns on
  // the screen. The tee and 7 lines then restore the menu's columns 14 to 21, which are the same
  // on each of rows 8 to 15.
  frame.Blanks(13).Put(cp::kTeeRight).Put(cp::kHorizontal, 7);
  for (int row = 8; row <= 15; ++row) Print(frame.Str(), kFrameColor, 0, row, 0, 1);
}

void DrawTitleArt() {
  for (int row = 1; row <= 15; ++row) PrintArt(row, TitleRow(row));
}

void CompanyInfo() {
  for (int row = 5; row <= 17; ++row) PrintArt(row, CompanyRow(row));
}

void GoodbyeScreen() {
  // Print passes 0 for the argument after newLine; this call gives 1, so it goes to DoorPrint
  // itself.
  DoorPrint("Glintra: an ANSI gallery door, shipped with its source", 15, 0, 0, 0, 4, 0, 1, 1, 0,
            0);
  for (int row = 7; row <= 16; ++row) PrintArt(row, GoodbyeRow(row));
  ArtLine shadow;
  shadow.Put(cp::kUpperHalf, 46);
  // 46 columns from column 19 end at column 64, under the shadow block that GoodbyeRow adds at the
  // right.
  Print(shadow.Str(), 8, 0, 17, 19, 1);
}

}  // namespace glintra
