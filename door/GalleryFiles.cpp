// The gallery's own files: SETUP.DAT (where PLAYERS.DAT lives), the list
// ANSIINFO.DAT and the callers' bookmarks in PLAYERS.DAT.
//
// Several nodes may run the door on one PLAYERS.DAT. Reading takes a shared
// lock; saving takes an exclusive one and looks again, under it, at what
// another node can have added since the caller was looked up, so a record
// number is fixed only at the moment of the write and two nodes never write
// over each other's callers.
//
// PLAYERS.IDX beside the file (PlayerIndex.h) says where each name's
// records are, so that neither needs to read the whole file; whenever it
// cannot be trusted, the file is read as it always was.
#include <algorithm>

#include "Door.h"
#include "DosFile.h"
#include "Gallery.h"
#include "PlayerIndex.h"

namespace glintra {

namespace {

std::string Fit(std::string_view text, size_t length) {
  std::string out(text.substr(0, length));
  out.resize(length, ' ');
  return out;
}

// Finds the caller of key among records laid end to end: the index of the
// first that is theirs, or n. A name nearly always starts in the field's
// first column, so its first byte rules out almost every other caller.
class CallerMatch {
 public:
  explicit CallerMatch(std::string_view key)
      : key_(key),
        first_(key.empty() ? ' ' : key[0]),
        firstLower_(first_ >= 'A' && first_ <= 'Z' ? static_cast<char>(first_ - 'A' + 'a')
                                                   : first_) {}
  size_t operator()(const char* records, size_t n) const {
    for (size_t i = 0; i < n; ++i) {
      const char* field = records + i * kPlayerRecordLength;
      const char c = field[0];
      if (c != ' ' && c != first_ && c != firstLower_) continue;
      if (NameFieldIs(field, key_)) return i;
    }
    return n;
  }

 private:
  std::string_view key_;
  char first_, firstLower_;
};

// The door only reads what is there: read-only access when the file exists
// (the sysop may own it), created when it does not.
RecordFile::Access ReadAccess(std::string_view path) {
  return DosFileExists(path) ? RecordFile::Access::ReadOnly : RecordFile::Access::Update;
}

// The first record of the caller among the records from `from` on (all
// those the file holds now), 0 when none: from the index when it is
// current, else read from the file.
int64_t FindIn(RecordFile& file, PlayerIndex& index, std::string_view userName, int64_t from = 1) {
  const std::string key = CallerKey(userName);
  if (index.Current()) {
    const int64_t found = index.Find(key, from);
    if (found >= 0) return found;
  }
  return file.FindRecord(from, file.RecordCount(), CallerMatch(key));
}

// Whether record recNo of the file is the caller's.
bool RecordIsCaller(RecordFile& file, int64_t recNo, std::string_view userName) {
  if (recNo < 1 || recNo > file.RecordCount()) return false;
  return NameFieldIs(file.Read(recNo).data(), CallerKey(userName));
}

PlayerLookup LookUpIn(RecordFile& file, std::string_view path, std::string_view userName) {
  PlayerLookup found;
  found.Count = file.RecordCount();
  found.File = file.FileIdentity();
  PlayerIndex index(path, file, PlayerIndex::Use::LookUp);
  found.RecNo = FindIn(file, index, userName);
  found.ByIndex = index.Current();
  if (found.RecNo != 0) found.Record = file.Read(found.RecNo);
  return found;
}

// Where the caller's record goes, under the exclusive lock. Records are
// never removed or moved, and each node writes only its own caller's
// record, so what an earlier look-up of this same file saw still holds:
// the caller's record where it found one, and otherwise at most a record
// some other node added since (the same caller on two nodes at once). Only
// those are looked at again. A file that is not the one looked at before (a
// copy put in its place) or that has fewer records is looked through whole.
int64_t SavedPlace(RecordFile& players, PlayerIndex& index, std::string_view userName,
                   const PlayerLookup& seen) {
  const int64_t count = players.RecordCount();
  const bool sameFile = seen.File != RecordFile::Identity{} &&
                        players.FileIdentity() == seen.File && count >= seen.Count;
  if (sameFile && seen.RecNo != 0 && RecordIsCaller(players, seen.RecNo, userName)) {
    return seen.RecNo;
  }
  const int64_t from = sameFile && seen.RecNo == 0 ? seen.Count + 1 : 1;
  const int64_t found = FindIn(players, index, userName, from);
  return found != 0 ? found : count + 1;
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
  return LookUpIn(players, playersPath, userName);
}

int64_t StorePlayerBookmark(std::string_view playersPath, std::string_view userName,
                            std::string_view playerName, int bookmark, std::string_view date) {
  return StorePlayerBookmark(playersPath, userName, playerName, bookmark, date, PlayerLookup{});
}

int64_t StorePlayerBookmark(std::string_view playersPath, std::string_view userName,
                            std::string_view playerName, int bookmark, std::string_view date,
                            const PlayerLookup& seen) {
  RecordFile players(playersPath, kPlayerRecordLength, RecordFile::Lock::Exclusive);
  PlayerIndex index(playersPath, players, PlayerIndex::Use::Keep);
  const int64_t recNo = SavedPlace(players, index, userName, seen);
  const std::string record = MakePlayerRecord(playerName, bookmark, date);
  players.Write(recNo, record);
  index.Written(recNo, record);
  return recNo;
}

void FindCaller() {
  GalleryState& g = Gallery();
  const std::string& userName = Session().UserName;
  PlayerLookup found = LookUpPlayer(g.PlayersPath, userName);
  g.PlayersSeen = found;
  g.PlayersSeen.Record.clear();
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
                                      g.View.Bookmark, DoorClock().DateText(), g.PlayersSeen);
  g.PlayerFound = true;
  // The next save of this visit finds the record where this one put it.
  g.PlayersSeen.RecNo = g.PlayerRecNo;
  g.PlayersSeen.Count = std::max(g.PlayersSeen.Count, g.PlayerRecNo);
}

}  // namespace glintra
