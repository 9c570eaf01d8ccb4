// The gallery door: start-up checks, main menu, the gallery's data files,
// the viewer and the fixed information screens, on top of the door
// framework (Door.h). Like the framework it keeps one set of module-level
// state for the run, reached through Gallery().
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "AsciiText.h"
#include "DosFile.h"
#include "Viewer.h"

namespace glintra {

inline constexpr int kGallerySlots = 100;
inline constexpr size_t kGalleryRecordLength = 800;  // ANSIINFO.DAT: 100 names of 8
inline constexpr size_t kGalleryNameLength = 8;
inline constexpr size_t kPlayerRecordLength = 43;  // PLAYERS.DAT
inline constexpr size_t kPlayerNameLength = 30;
inline constexpr size_t kPlayerBookmarkOffset = 30;
inline constexpr size_t kPlayerBookmarkLength = 3;
inline constexpr size_t kPlayerDateOffset = 33;
inline constexpr size_t kPlayerDateLength = 10;

// What a look-up in PLAYERS.DAT found, and in which file.
struct PlayerLookup {
  int64_t RecNo = 0;          // 0: not found
  int64_t Count = 0;          // whole records in the file
  std::string Record;         // the record found
  RecordFile::Identity File;  // the file looked in
  bool ByIndex = false;       // found (or not) through PLAYERS.IDX
};

struct GalleryState {
  std::string DataDir;      // first line of SETUP.DAT, trimmed
  std::string PlayersPath;  // DataDir + "PLAYERS.DAT"
  // Slots 1..100 (slot 0 unused): screen file names with ".ANS".
  std::array<std::string, kGallerySlots + 1> GalleryList;
  int GalleryCount = 0;

  // The caller's record as FindCaller found it. SaveBookmark looks again
  // under its lock, but only at what changed since PlayersSeen.
  bool PlayerFound = false;
  std::string PlayerName;
  int64_t PlayerRecNo = 0;
  PlayerLookup PlayersSeen;

  // The viewer: position, bookmark and flags.
  ViewerState View;
};

GalleryState& Gallery();

// The door program's main program (the app RunDoor runs).
void GalleryMain();

// Line codes the gallery's error trap reports, one per step of the program
// (the framework keeps 10..70 for its own start-up lines).
enum GalleryLine : int {
  kLineTerminal = 80,
  kLineSetup = 100,
  kLineTitle = 110,
  kLineFindCaller = 125,  // not 120, which a missing SFDOORS.DAT logs
  kLineLoadGallery = 130,
  kLineMainMenu = 140,
  kLineViewer = 150,
  kLineSaveBookmark = 160,
  kLineSysopMessage = 170,
  kLineInstructions = 180,
  kLineCompanyInfo = 190,
  kLineQuit = 200,
};

// Data files.
void ReadSetup();
void LoadGallery();
void FindCaller();
void SaveBookmark();

// The file work under FindCaller and SaveBookmark, free of the session so
// that it can be driven on its own.
std::string MakePlayerRecord(std::string_view name, int bookmark, std::string_view date);
// The first record whose name is userName (both trimmed, letter case
// ignored), looked up under a shared lock.
PlayerLookup LookUpPlayer(std::string_view playersPath, std::string_view userName);
// Writes the caller's bookmark under an exclusive lock: at the caller's own
// record when there is one by then, else after the last whole record.
// Returns the record number written. Given what an earlier look-up in the
// same file saw (seen), only the records that can have changed since are
// looked at again; without it, the whole file.
int64_t StorePlayerBookmark(std::string_view playersPath, std::string_view userName,
                            std::string_view playerName, int bookmark, std::string_view date);
int64_t StorePlayerBookmark(std::string_view playersPath, std::string_view userName,
                            std::string_view playerName, int bookmark, std::string_view date,
                            const PlayerLookup& seen);
// The names of one 800-byte list record, empty slots dropped, in order.
int DecodeGalleryRecord(std::string_view record, std::array<std::string, kGallerySlots + 1>& list);
// Whether a GalleryList entry may be opened: its name (before the ".ANS")
// is a DOS base name, holding no '/', '\\', ':' or "..", so it names a file
// of the gallery's own directory and never a path. Any other entry is shown
// as a missing screen.
bool IsScreenFileName(std::string_view entry);

// The viewer.
void DrawViewMenu();
void EraseViewMenu();
void ShowScreen();
void ViewCommand();
// Main-menu V with a non-empty gallery: the pop-up box and a viewing pass.
// Returns true when a pass ran (its bookmark is to be saved and the menu
// redrawn), false after Q in the box.
bool RunViewer();

// Information screens.
void DrawMainMenu();
void TitleScreen();
void DrawTitleArt();
void Instructions();
void CompanyInfo();
void GoodbyeScreen();
[[noreturn]] void QuitDoor();

// Text helpers the gallery modules share.
// BASIC's VAL: the leading number of text (blanks ignored), 0 when none.
double BasicVal(std::string_view text);
// A DoorPrint with the arguments the gallery leaves at 0.
void Print(const std::string& text, int fg, int bg, int row, int col, int newLine);
// Reads one key at (row, col) until it is one of keys (upper case); with
// autoEnter 0 the caller types the letter and Enter. Returns it upper-cased.
char AskKey(std::string_view keys, int echoFg, int echoBg, int autoEnter, int promptFg, int row,
            int col);

}  // namespace glintra
