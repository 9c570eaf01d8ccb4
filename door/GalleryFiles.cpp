// The gallery's own files: SETUP.DAT (where PLAYERS.DAT lives), the list
// ANSIINFO.DAT and the callers' bookmarks in PLAYERS.DAT.
//
// Several nodes may run the door on one PLAYERS.DAT. Reading takes a shared
// lock; saving takes an exclusive one and looks the caller up again under
// it, so a record number is fixed only at the moment of the write and two
// nodes never write over each other's callers.
#include <algorithm>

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

// PLAYERS.DAT is read in blocks of whole records, about 64 KiB each, so a
// look-up costs one read per block rather than one per caller.
constexpr size_t kPlayerBlockRecords = 65536 / kPlayerRecordLength;  // 1,524

std::string_view TrimmedView(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// The form a name is compared in: blanks around it dropped, upper case. The
// record holds the first 30 characters of the name, so a longer name is
// matched by those: otherwise each save would add the caller once more.
std::string CallerKey(std::string_view userName) {
  return UpperAscii(TrimmedView(userName.substr(0, kPlayerNameLength)));
}

// Whether a record's name field is the caller of key (a CallerKey).
bool SameCaller(std::string_view nameField, std::string_view key) {
  std::string_view name = TrimmedView(nameField);
  if (name.size() != key.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != key[i]) return false;
  }
  return true;
}

// The door only reads what is there: read-only access when the file exists
// (the sysop may own it), created when it does not.
RecordFile::Access ReadAccess(std::string_view path) {
  return DosFileExists(path) ? RecordFile::Access::ReadOnly : RecordFile::Access::Update;
}

// The first record of the caller among the whole records the file holds
// now, read block by block.
PlayerLookup LookUpIn(RecordFile& file, std::string_view userName) {
  PlayerLookup found;
  found.Count = file.RecordCount();
  const std::string key = CallerKey(userName);
  std::string block;
  for (int64_t first = 1; first <= found.Count;) {
    const size_t want =
        static_cast<size_t>(std::min<int64_t>(kPlayerBlockRecords, found.Count - first + 1));
    file.ReadRecords(first, want, block);
    const size_t whole = block.size() / kPlayerRecordLength;
    for (size_t i = 0; i < whole; ++i) {
      std::string_view record(block.data() + i * kPlayerRecordLength, kPlayerRecordLength);
      if (SameCaller(record.substr(0, kPlayerNameLength), key)) {
        found.RecNo = first + static_cast<int64_t>(i);
        found.Record = std::string(record);
        return found;
      }
    }
    if (whole < want) break;  // the file is shorter than it was a moment ago
    first += static_cast<int64_t>(want);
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

bool IsScreenFileName(std::string_view entry) {
  std::string_view name = entry;
  if (name.ends_with(".ANS")) name.remove_suffix(4);
  return name.find_first_of("/\\:") == std::string_view::npos &&
         name.find("..") == std::string_view::npos;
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
