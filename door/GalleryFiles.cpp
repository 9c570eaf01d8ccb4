// The gallery's own files: SETUP.DAT (where PLAYERS.DAT lives), the list
// ANSIINFO.DAT and the callers' bookmarks in PLAYERS.DAT.
//
// Several nodes may run the door on one PLAYERS.DAT. Reading takes a shared
// lock; saving takes an exclusive one and looks the caller up again under
// it, so a record number is fixed only at the moment of the write and two
// nodes never write over each other's callers.
#include "Door.h"
#include "DosFile.h"
#include "Gallery.h"

namespace glintra {

namespace {

std::string Fit(std::string_view text, size_t length) {
  std::string out(text.substr(0, length));
  out.resize(length, ' ');
  return out;
}

std::string_view NameField(std::string_view record) { return record.substr(0, kPlayerNameLength); }

// The record holds the first 30 characters of the name, so a longer name is
// matched by those: otherwise each save would add the caller once more.
bool SameCaller(std::string_view nameField, std::string_view userName) {
  return UpperAscii(TrimBlanks(nameField)) ==
         UpperAscii(TrimBlanks(userName.substr(0, kPlayerNameLength)));
}

// The door only reads what is there: read-only access when the file exists
// (the sysop may own it), created when it does not.
RecordFile::Access ReadAccess(std::string_view path) {
  return DosFileExists(path) ? RecordFile::Access::ReadOnly : RecordFile::Access::Update;
}

PlayerLookup LookUpIn(RecordFile& file, std::string_view userName) {
  PlayerLookup found;
  found.Count = file.RecordCount();
  for (int64_t n = 1; n <= found.Count; ++n) {
    std::string record = file.Read(n);
    if (SameCaller(NameField(record), userName)) {
      found.RecNo = n;
      found.Record = std::move(record);
      break;
    }
  }
  return found;
}

}  // namespace

GalleryState& Gallery() {
  static GalleryState state;
  return state;
}

void ReadSetup() {
  GalleryState& g = Gallery();
  TextReader setup("SETUP.DAT");             // 53 when missing
  g.DataDir = TrimBlanks(setup.ReadLine());  // 62 when empty
  g.PlayersPath = g.DataDir + "PLAYERS.DAT";
}

int DecodeGalleryRecord(std::string_view record, std::array<std::string, kGallerySlots + 1>& list) {
  // Names are packed towards slot 1, so a hole left by some other editor
  // never puts an empty name in front of the viewer.
  int count = 0;
  for (int slot = 0; slot < kGallerySlots; ++slot) {
    size_t offset = static_cast<size_t>(slot) * kGalleryNameLength;
    if (offset >= record.size()) break;
    std::string name = TrimBlanks(record.substr(offset, kGalleryNameLength));
    if (name.empty()) continue;
    list[static_cast<size_t>(++count)] = name + ".ANS";
  }
  return count;
}

void LoadGallery() {
  GalleryState& g = Gallery();
  g.GalleryCount = 0;
  RecordFile list("ANSIINFO.DAT", kGalleryRecordLength, RecordFile::Lock::None,
                  ReadAccess("ANSIINFO.DAT"));  // created empty when missing
  // The list maker always saves record 1; anything after it is not the list.
  if (list.RecordCount() >= 1) g.GalleryCount = DecodeGalleryRecord(list.Read(1), g.GalleryList);
}

std::string MakePlayerRecord(std::string_view name, int bookmark, std::string_view date) {
  return Fit(name, kPlayerNameLength) + Fit(std::to_string(bookmark), kPlayerBookmarkLength) +
         Fit(date, kPlayerDateLength);
}

PlayerLookup LookUpPlayer(std::string_view playersPath, std::string_view userName) {
  RecordFile players(playersPath, kPlayerRecordLength, RecordFile::Lock::Shared,
                     ReadAccess(playersPath));
  return LookUpIn(players, userName);
}

int64_t StorePlayerBookmark(std::string_view playersPath, std::string_view userName,
                            std::string_view playerName, int bookmark, std::string_view date) {
  RecordFile players(playersPath, kPlayerRecordLength, RecordFile::Lock::Exclusive);
  PlayerLookup found = LookUpIn(players, userName);
  int64_t recNo = found.RecNo != 0 ? found.RecNo : found.Count + 1;
  players.Write(recNo, MakePlayerRecord(playerName, bookmark, date));
  return recNo;
}

void FindCaller() {
  GalleryState& g = Gallery();
  const std::string& userName = Session().UserName;
  PlayerLookup found = LookUpPlayer(g.PlayersPath, userName);
  g.PlayerFound = found.RecNo != 0;
  if (g.PlayerFound) {
    g.View.BookmarkText = found.Record.substr(kPlayerBookmarkOffset, kPlayerBookmarkLength);
    g.PlayerName = found.Record.substr(0, kPlayerNameLength);
    g.PlayerRecNo = found.RecNo;
  } else {
    g.View.BookmarkText = "0";
    g.PlayerName = userName;
    g.PlayerRecNo = found.Count + 1;
  }
}

void SaveBookmark() {
  GalleryState& g = Gallery();
  g.PlayerRecNo = StorePlayerBookmark(g.PlayersPath, Session().UserName, g.PlayerName,
                                      g.View.Bookmark, DoorClock().DateText());
  g.PlayerFound = true;
}

}  // namespace glintra
