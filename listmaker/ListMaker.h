// The list maker: the sysop's form for ANSIINFO.DAT, the gallery list the
// door reads. One screen of 100 eight-character fields, F1 help, F3 save,
// F10 leave.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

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

// The list file's own steps, which LoadNames and SaveNames run through the
// error trap and the command line runs as they are (RunTimeError on failure).
// ScreenNames from ANSIINFO.DAT, created empty when missing.
void ReadListFile();
// ScreenNames as record 1 of ANSIINFO.DAT, every byte after it kept.
void WriteListFile();
// The names the bytes of a list file give: its last whole record, blank
// entries when it has none.
NameList NamesOfListFile(std::string_view fileBytes);

}  // namespace glintra
