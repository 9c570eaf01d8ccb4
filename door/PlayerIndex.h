// Which PLAYERS.DAT record is whose: the form names are compared in, and
// PLAYERS.IDX, the table beside PLAYERS.DAT that says where each name's
// records lie, so that looking a caller up reads a few slots and a record
// instead of the whole file.
//
// The index is only ever a cache. Its header holds the state of PLAYERS.DAT
// (device, inode, size, modification and change times) it was last brought
// up to date with, and it is used only while the open PLAYERS.DAT is in
// exactly that state: any write by another program, a copy put in its
// place, a cut, makes it stale, and the door then reads the file as it
// would without an index. Every record it points at is read and its name
// compared before it counts. It is written only under PLAYERS.DAT's
// exclusive lock, and nothing that fails about it is ever reported: the
// door goes on as if it were not there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "DosFile.h"

namespace glintra {

// The form a caller's name is compared in: the first 30 characters (a
// record holds no more), blanks around them dropped, upper case.
std::string CallerKey(std::string_view userName);

// Whether a record's 30-byte name field holds the caller of key (a
// CallerKey): any blanks, the key in any letter case, then only blanks.
bool NameFieldIs(const char* field, std::string_view key);

// The index file of a PLAYERS.DAT path (as ResolveDosPath gives it): the
// same name with the extension IDX, in the same directory. Empty when there
// can be none (a data file whose own extension is IDX).
std::string PlayerIndexPath(std::string_view resolvedPlayersPath);

// PLAYERS.IDX for one open PLAYERS.DAT, held under its lock: opened for
// looking up (shared lock) or for keeping it up to date as well (exclusive
// lock). Nothing in it throws.
class PlayerIndex {
 public:
  enum class Use { LookUp, Keep };
  PlayerIndex(std::string_view playersPath, RecordFile& players, Use use);
  ~PlayerIndex();
  PlayerIndex(const PlayerIndex&) = delete;
  PlayerIndex& operator=(const PlayerIndex&) = delete;

  // Whether the index holds every record of the file as it is now.
  bool Current() const { return current_; }
  // The first record among those from `from` on whose name field is key's
  // (a CallerKey), 0 when there is none, as reading the file would find;
  // -1 when the index turns out not to be fit to say (it is then no longer
  // Current) and the file must be read.
  int64_t Find(std::string_view key, int64_t from = 1);
  // After record recNo was written as record (under the exclusive lock):
  // the index is brought up to date with the file, or made afresh from it
  // when it was missing, stale or too full.
  void Written(int64_t recNo, std::string_view record);
  // The index made afresh from the whole file (under the exclusive lock).
  void Rebuild();

  // What the header says, for tests and checks.
  uint32_t Slots() const { return current_ ? slots_ : 0; }
  uint64_t Entries() const { return current_ ? entries_ : 0; }

 private:
  struct FileState {
    uint64_t Device = 0, Inode = 0, Size = 0;
    int64_t ModifiedSeconds = 0, ChangedSeconds = 0;
    uint32_t ModifiedNanos = 0, ChangedNanos = 0;
    bool operator==(const FileState&) const = default;
  };
  bool StatPlayers(FileState& state) const;
  void Open(bool keep);
  bool ReadSlots(uint32_t first, uint32_t count, char* out);
  int64_t Walk(uint32_t tag, std::string_view key, int64_t from, int64_t recNo, uint32_t& empty);
  void EncodeHeader(const FileState& state, char* header) const;
  bool WriteHeader(const FileState& state);
  bool Insert(int64_t recNo, uint32_t tag);
  void Invalidate();
  void RebuildFor(const FileState& state);

  RecordFile& players_;
  std::string playersPath_;  // resolved
  std::string path_;         // the index; empty when there is none to have
  int fd_ = -1;
  bool writable_ = false;
  bool current_ = false;
  FileState seen_;  // PLAYERS.DAT when the index was opened
  uint32_t bits_ = 0, slots_ = 0;
  uint64_t entries_ = 0;
};

// For tests and checks: whether PLAYERS.IDX is there and current, under
// PLAYERS.DAT's shared lock.
struct PlayerIndexInfo {
  bool Exists = false;
  bool Current = false;
  uint32_t Slots = 0;
  uint64_t Entries = 0;
};
PlayerIndexInfo InspectPlayerIndex(std::string_view playersPath);

// Makes PLAYERS.IDX current under PLAYERS.DAT's exclusive lock, making it
// afresh when it is not.
void RefreshPlayerIndex(std::string_view playersPath);

}  // namespace glintra
