// The list maker: the sysop's form for ANSIINFO.DAT, the gallery list the
// door reads. One screen of 100 eight-character fields, F1 help, F3 save,
// F10 leave.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "KitTerminal.h"

namespace glintra {

inline constexpr int kNameCount = 100;
inline constexpr int kNameLength = 8;
inline constexpr const char* kListFileName = "ANSIINFO.DAT";
inline constexpr const char* kClosingLine = "Glintra V2.0 - ANSI Screen Data File Maker.";

// The entries the form edits, 1 to 100 at indexes 0 to 99, each exactly 8
// code page 437 characters; blank = 8 spaces.
using NameList = std::array<std::string, kNameCount>;
extern NameList ScreenNames;

// The program on the controlling terminal; returns the exit code.
int ListMakerMain();
// The program on a given terminal (the tests' fake one as well).
int RunListMaker(std::unique_ptr<KitTerminal> terminal);

void BuildScreen();
void DrawKeyBar();
// Label line r (1 to 20) as written into the list window, and its column offset.
std::string LabelLine(int r);
int LabelOffset(int r);

// Help page and list file.
void ShowHelp();
void LoadNames();
void CompactNames();
void SaveNames();

}  // namespace glintra
