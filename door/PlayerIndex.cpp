// PLAYERS.IDX: an 80-byte header, then a table of 2^bits slots of 8 bytes
// (little-endian): the record number (0: an empty slot) and the 32-bit
// hash of the record's name as CallerKey forms it. Open addressing with
// linear probing: a name's records lie in the slots from hash & (slots - 1)
// on, before the next empty slot. The table is kept at most half full, so
// a look-up reads one or two slots and the record they name.
//
// Header:
//   0  4  "GPIX"            4  4  version (1)
//   8  4  record length     12 4  bits (slots = 2^bits)
//   16 8  slots in use      24 8  PLAYERS.DAT's device
//   32 8  its inode         40 8  its size
//   48 8  its modification time, seconds   56 4  and nanoseconds
//   60 4  its change time, nanoseconds     64 8  and seconds
//   72 8  FNV-1a of bytes 0 to 71
//
// The state of PLAYERS.DAT in the header is taken after the write it
// follows and before anything of the file is read into the table, so an
// index can be no newer than the file it says it matches. A save writes the
// record, then the slot, then the header; a door stopped in between leaves
// a header that no longer matches, never a wrong table.
//
// What this cannot see: a program that rewrites a record in place without
// the door's lock, within the same tick of the file system's clock as the
// door's last save, leaves size and times as the header has them. A file
// system with times of whole seconds widens that tick. The name written
// then is not in the table: that caller is taken as new and gets a second
// record. Nothing is synced either: after a crash of the machine the table
// may have lost a slot that its header and PLAYERS.DAT kept.
#include "PlayerIndex.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <exception>

#include "AsciiText.h"
#include "FdGuard.h"
#include "Gallery.h"
#include "MappedBuffer.h"

namespace glintra {

namespace {

constexpr char kMagic[4] = {'G', 'P', 'I', 'X'};
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderBytes = 80;
constexpr size_t kSlotBytes = 8;
constexpr uint32_t kMinBits = 10;  // 1,024 slots
constexpr uint32_t kMaxBits = 31;
// The most records an index is made for: half the largest table, less the
// one slot kept free for the next new caller.
constexpr int64_t kMaxRecords = (int64_t{1} << (kMaxBits - 1)) - 1;
// Slots read at a time along a chain (256 bytes): nearly every chain.
constexpr uint32_t kSlotsPerRead = 32;

char UpperOf(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

uint32_t Get32(const char* at) {
  const auto* b = reinterpret_cast<const unsigned char*>(at);
  return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}
uint64_t Get64(const char* at) {
  uint64_t value;
  std::memcpy(&value, at, sizeof value);  // one load, where the bytes are in order
  if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
  return value;
}
void Put32(char* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<char>(value >> (8 * i));
}
void Put64(char* at, uint64_t value) {
  Put32(at, static_cast<uint32_t>(value));
  Put32(at + 4, static_cast<uint32_t>(value >> 32));
}

uint64_t Fnv1a(const char* data, size_t n) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < n; ++i) {
    h ^= static_cast<unsigned char>(data[i]);
    h *= 0x100000001b3ull;
  }
  return h;
}

// a to z of eight bytes made A to Z, every other byte left as it is: a
// byte's low seven bits plus 1Fh reach 80h from 'a' on, plus 05h from past
// 'z' on, with no carry into the next byte.
uint64_t UpperOf8(uint64_t word) {
  constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7full, kHigh = 0x8080808080808080ull;
  const uint64_t low = word & kLow7;
  const uint64_t small = (low + 0x1f1f1f1f1f1f1f1full) & ~(low + 0x0505050505050505ull) & ~word;
  return word ^ ((small & kHigh) >> 2);
}

// The hash of a name of n bytes (at most 30) in a buffer that may be read
// for 8 bytes past it, letter case ignored: eight bytes at a time, then a
// final mix, so that names that differ only in their last digits spread
// over the table.
uint32_t NameHash(const char* name, size_t n) {
  uint64_t h = 0x9e3779b97f4a7c15ull ^ n;
  for (size_t at = 0; at < n; at += 8) {
    uint64_t word = Get64(name + at);
    if (n - at < 8) word &= (uint64_t{1} << (8 * (n - at))) - 1;  // the name's bytes only
    h ^= UpperOf8(word);
    h *= 0xbf58476d1ce4e5b9ull;
    h ^= h >> 31;
  }
  h ^= h >> 30;
  h *= 0xbf58476d1ce4e5b9ull;
  h ^= h >> 27;
  h *= 0x94d049bb133111ebull;
  h ^= h >> 31;
  return static_cast<uint32_t>(h);
}

// The hash of a record's name field: the bytes between its leading and
// trailing blanks. Any field NameFieldIs takes for a key has the key's
// hash, since the key holds no blanks at its ends and no small letters.
uint32_t FieldHash(const char* field) {
  constexpr uint64_t kBlanks = 0x2020202020202020ull;
  char name[kPlayerNameLength + 10];
  std::memcpy(name, field, kPlayerNameLength);
  size_t first = 0, end = kPlayerNameLength;
  while (first < end && name[first] == ' ') ++first;
  while (end >= first + 8 && Get64(name + end - 8) == kBlanks) end -= 8;
  while (end > first && name[end - 1] == ' ') --end;
  return NameHash(name + first, end - first);
}

uint32_t KeyHash(std::string_view key) {
  char name[kPlayerNameLength + 10] = {};
  const size_t n = std::min(key.size(), kPlayerNameLength);
  std::memcpy(name, key.data(), n);
  return NameHash(name, n);
}

// Takes each record's hash and number from blocks of records as
// FindRecord hands them over, in order. FindRecord takes the match as
// const, so the count of records so far is kept outside.
class HashCollector {
 public:
  HashCollector(uint64_t* out, int64_t limit, int64_t& taken)
      : out_(out), limit_(limit), taken_(taken) {}
  size_t operator()(const char* records, size_t n) const {
    int64_t taken = taken_;
    for (size_t i = 0; i < n && taken < limit_; ++i, ++taken) {
      const uint64_t tag = FieldHash(records + i * kPlayerRecordLength);
      out_[taken] = tag << 32 | static_cast<uint64_t>(taken + 1);
    }
    taken_ = taken;
    return n;  // no record stops the scan
  }

 private:
  uint64_t* out_;
  int64_t limit_;
  int64_t& taken_;
};

// Puts the records (hash << 32 | number, in record order) into an empty
// table of 2^bits slots. Put in record order, nearly every one would miss
// the cache and the page tables in a table of millions of slots; so they
// are first spread into 256 runs by the top bits of their first slot (in
// record order within a run), and each run then goes into its own part of
// the table, which stays in the cache while it fills. spread has room for
// count entries.
void FillTable(char* table, uint32_t bits, const uint64_t* records, int64_t count,
               uint64_t* spread) {
  constexpr uint32_t kRunBits = 8;
  const uint32_t mask = (uint32_t{1} << bits) - 1;
  const uint32_t shift = bits - std::min(bits, kRunBits);
  auto runOf = [&](uint64_t entry) { return (static_cast<uint32_t>(entry >> 32) & mask) >> shift; };
  int64_t start[(1u << kRunBits) + 1] = {};
  for (int64_t i = 0; i < count; ++i) ++start[runOf(records[i]) + 1];
  for (uint32_t run = 1; run <= (1u << kRunBits); ++run) start[run] += start[run - 1];
  for (int64_t i = 0; i < count; ++i) spread[start[runOf(records[i])]++] = records[i];
  for (int64_t i = 0; i < count; ++i) {
    const auto tag = static_cast<uint32_t>(spread[i] >> 32);
    uint32_t at = tag & mask;
    while (Get32(table + size_t{at} * kSlotBytes) != 0) at = (at + 1) & mask;
    Put32(table + size_t{at} * kSlotBytes, static_cast<uint32_t>(spread[i]));
    Put32(table + size_t{at} * kSlotBytes + 4, tag);
  }
}

bool ReadAllAt(int fd, char* out, size_t length, off_t offset) {
  size_t got = 0;
  while (got < length) {
    const ssize_t n = pread(fd, out + got, length - got, offset + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

// Whether all of data went out at offset.
bool WrittenAt(int fd, const char* data, size_t length, off_t offset) {
  size_t done = 0;
  return WriteAllAt(fd, offset, std::string_view(data, length), done) == 0;
}

off_t SlotOffset(uint32_t slot) {
  return static_cast<off_t>(kHeaderBytes + size_t{slot} * kSlotBytes);
}

}  // namespace

std::string CallerKey(std::string_view userName) {
  return UpperAscii(TrimBlanks(userName.substr(0, kPlayerNameLength)));
}

bool NameFieldIs(const char* field, std::string_view key) {
  size_t at = 0;
  while (at < kPlayerNameLength && field[at] == ' ') ++at;
  if (kPlayerNameLength - at < key.size()) return false;
  for (char k : key) {
    if (UpperOf(field[at++]) != k) return false;
  }
  for (; at < kPlayerNameLength; ++at) {
    if (field[at] != ' ') return false;
  }
  return true;
}

std::string PlayerIndexPath(std::string_view resolvedPlayersPath) {
  const size_t slash = resolvedPlayersPath.rfind('/');
  const size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  std::string_view name = resolvedPlayersPath.substr(start);
  const size_t dot = name.rfind('.');
  std::string_view stem = name.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  if (name.empty() || UpperAscii(extension) == "IDX") return {};
  // players.dat has players.idx beside it, PLAYERS.DAT PLAYERS.IDX.
  const bool lower =
      !extension.empty() && UpperAscii(extension) != extension &&
      extension.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string_view::npos;
  return std::string(resolvedPlayersPath.substr(0, start)) + std::string(stem) +
         (lower ? ".idx" : ".IDX");
}

PlayerIndex::PlayerIndex(std::string_view playersPath, RecordFile& players, Use use)
    : players_(players), playersPath_(ResolveDosPath(playersPath)) {
  path_ = PlayerIndexPath(playersPath_);
  if (path_.empty() || players_.RecordLength() != kPlayerRecordLength) {
    path_.clear();
    return;
  }
  if (!StatPlayers(seen_)) {
    path_.clear();  // not the file just opened: nothing to say about it
    return;
  }
  Open(use == Use::Keep);
}

PlayerIndex::~PlayerIndex() {
  if (fd_ >= 0) close(fd_);
}

bool PlayerIndex::StatPlayers(FileState& state) const {
  struct stat st;
  if (stat(playersPath_.c_str(), &st) != 0) return false;
  try {
    const RecordFile::Identity open = players_.FileIdentity();
    if (open.Device != static_cast<uint64_t>(st.st_dev) ||
        open.Inode != static_cast<uint64_t>(st.st_ino)) {
      return false;
    }
  } catch (const std::exception&) {
    return false;
  }
  state.Device = static_cast<uint64_t>(st.st_dev);
  state.Inode = static_cast<uint64_t>(st.st_ino);
  state.Size = static_cast<uint64_t>(st.st_size);
  state.ModifiedSeconds = st.st_mtim.tv_sec;
  state.ModifiedNanos = static_cast<uint32_t>(st.st_mtim.tv_nsec);
  state.ChangedSeconds = st.st_ctim.tv_sec;
  state.ChangedNanos = static_cast<uint32_t>(st.st_ctim.tv_nsec);
  return true;
}

void PlayerIndex::Open(bool keep) {
  // Not blocking, not following a link: a FIFO or a link put there is no
  // index and never holds the door up.
  constexpr int kFlags = O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
  fd_ = OpenRetrying(path_.c_str(), (keep ? O_RDWR : O_RDONLY) | kFlags);
  writable_ = keep && fd_ >= 0;
  if (fd_ < 0 && keep && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    fd_ = open(path_.c_str(), O_RDONLY | kFlags);
  }
  if (fd_ < 0) return;
  struct stat st;
  char header[kHeaderBytes];
  if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || !ReadAllAt(fd_, header, sizeof header, 0)) {
    return;
  }
  const uint32_t bits = Get32(header + 12);
  if (std::memcmp(header, kMagic, sizeof kMagic) != 0 || Get32(header + 4) != kVersion ||
      Get32(header + 8) != kPlayerRecordLength || bits < kMinBits || bits > kMaxBits ||
      Get64(header + 72) != Fnv1a(header, 72)) {
    return;
  }
  FileState state;
  state.Device = Get64(header + 24);
  state.Inode = Get64(header + 32);
  state.Size = Get64(header + 40);
  state.ModifiedSeconds = static_cast<int64_t>(Get64(header + 48));
  state.ModifiedNanos = Get32(header + 56);
  state.ChangedNanos = Get32(header + 60);
  state.ChangedSeconds = static_cast<int64_t>(Get64(header + 64));
  bits_ = bits;
  slots_ = uint32_t{1} << bits;
  entries_ = Get64(header + 16);
  current_ = state == seen_ && entries_ * 2 <= slots_ &&
             static_cast<uint64_t>(st.st_size) == kHeaderBytes + uint64_t{slots_} * kSlotBytes;
}

bool PlayerIndex::ReadSlots(uint32_t first, uint32_t count, char* out) {
  return ReadAllAt(fd_, out, size_t{count} * kSlotBytes, SlotOffset(first));
}

// Walks the chain of tag from its first slot to the empty slot that ends
// it. For every slot of this tag whose record is from `from` on: with a key,
// the lowest such record whose name is the key's (read from the file);
// without one (recNo), whether recNo is among them. empty is set to the
// empty slot. -1 when the chain runs on for longer than the table holds
// slots in use: the table is damaged.
int64_t PlayerIndex::Walk(uint32_t tag, std::string_view key, int64_t from, int64_t recNo,
                          uint32_t& empty) {
  const int64_t count = static_cast<int64_t>(seen_.Size / kPlayerRecordLength);
  char block[kSlotsPerRead * kSlotBytes];
  uint32_t at = tag & (slots_ - 1);
  int64_t best = 0;
  for (uint64_t walked = 0; walked <= entries_;) {
    const uint32_t n = std::min(kSlotsPerRead, slots_ - at);
    if (!ReadSlots(at, n, block)) return -1;
    for (uint32_t i = 0; i < n; ++i, ++walked) {
      const int64_t rec = Get32(block + i * kSlotBytes);
      if (rec == 0) {
        empty = at + i;
        return best;
      }
      if (Get32(block + i * kSlotBytes + 4) != tag || rec < from || rec > count) continue;
      if (recNo != 0) {
        if (rec == recNo) best = rec;
      } else if ((best == 0 || rec < best) && NameFieldIs(players_.Read(rec).data(), key)) {
        best = rec;
      }
    }
    at = (at + n) & (slots_ - 1);
  }
  return -1;
}

int64_t PlayerIndex::Find(std::string_view key, int64_t from) {
  if (!current_) return -1;
  uint32_t empty = 0;
  int64_t found = -1;
  try {
    found = Walk(KeyHash(key), key, from, 0, empty);
  } catch (const std::exception&) {
    found = -1;  // the file could not be read: let the scan say so
  }
  if (found < 0) current_ = false;
  return found;
}

void PlayerIndex::EncodeHeader(const FileState& state, char* header) const {
  std::memset(header, 0, kHeaderBytes);
  std::memcpy(header, kMagic, sizeof kMagic);
  Put32(header + 4, kVersion);
  Put32(header + 8, kPlayerRecordLength);
  Put32(header + 12, bits_);
  Put64(header + 16, entries_);
  Put64(header + 24, state.Device);
  Put64(header + 32, state.Inode);
  Put64(header + 40, state.Size);
  Put64(header + 48, static_cast<uint64_t>(state.ModifiedSeconds));
  Put32(header + 56, state.ModifiedNanos);
  Put32(header + 60, state.ChangedNanos);
  Put64(header + 64, static_cast<uint64_t>(state.ChangedSeconds));
  Put64(header + 72, Fnv1a(header, 72));
}

bool PlayerIndex::WriteHeader(const FileState& state) {
  char header[kHeaderBytes];
  EncodeHeader(state, header);
  return WrittenAt(fd_, header, sizeof header, 0);
}

// An index that could not be kept up to date says so in its header, for
// the case that the file's size and times came out as they were.
void PlayerIndex::Invalidate() {
  if (current_ && writable_) {
    const char none[sizeof kMagic] = {};
    (void)WrittenAt(fd_, none, sizeof none, 0);
  }
  current_ = false;
}

void PlayerIndex::Written(int64_t recNo, std::string_view record) {
  if (path_.empty() || record.size() < kPlayerNameLength) return;
  try {
    FileState now;
    if (StatPlayers(now)) {
      if (!current_ || !writable_ || !Insert(recNo, FieldHash(record.data()))) {
        RebuildFor(now);
        return;
      }
      if (WriteHeader(now)) {
        seen_ = now;
        return;
      }
    }
  } catch (const std::exception&) {
    // Only a lack of memory throws here: the record is saved, the index let go.
  }
  Invalidate();
}

// Gives record recNo a slot of tag unless it has one (a caller's record
// written again): false when that takes a new table (this one full or
// damaged) or the slot could not be written.
bool PlayerIndex::Insert(int64_t recNo, uint32_t tag) {
  uint32_t empty = 0;
  const int64_t had = Walk(tag, {}, 1, recNo, empty);
  if (had < 0) return false;
  if (had != 0) return true;
  if ((entries_ + 1) * 2 > slots_ || recNo > kMaxRecords) return false;
  char slot[kSlotBytes];
  Put32(slot, static_cast<uint32_t>(recNo));
  Put32(slot + 4, tag);
  if (!WrittenAt(fd_, slot, sizeof slot, SlotOffset(empty))) return false;
  ++entries_;
  return true;
}

void PlayerIndex::Rebuild() {
  if (path_.empty()) return;
  try {
    FileState now;
    if (StatPlayers(now)) RebuildFor(now);
  } catch (const std::exception&) {
    current_ = false;
  }
}

// The whole table made in memory from one pass over the file, written to a
// file beside the index and renamed over it.
void PlayerIndex::RebuildFor(const FileState& state) {
  Invalidate();
  const int64_t count = static_cast<int64_t>(state.Size / kPlayerRecordLength);
  if (count > kMaxRecords) return;
  uint32_t bits = kMinBits;
  while ((uint64_t{1} << bits) < 2 * static_cast<uint64_t>(count) + 2) ++bits;

  const size_t slash = path_.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const std::string temp = path_.substr(0, start) + "." + path_.substr(start) + ".new";
  // Only a save under the exclusive lock makes this file: one left here is
  // from a door that stopped half way.
  unlink(temp.c_str());
  const int raw =
      OpenRetrying(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (raw < 0) return;  // a directory the door may not write in
  FdGuard out(raw);

  bool made = false;
  try {
    bits_ = bits;
    slots_ = uint32_t{1} << bits;
    entries_ = static_cast<uint64_t>(count);
    const size_t bytes = kHeaderBytes + size_t{slots_} * kSlotBytes;
    MappedBuffer image(bytes, true);
    MappedBuffer hashes(2 * sizeof(uint64_t) * static_cast<size_t>(std::max<int64_t>(count, 1)),
                        true);
    if (image.Data() != nullptr && hashes.Data() != nullptr) {
      auto* records = reinterpret_cast<uint64_t*>(hashes.Data());
      int64_t taken = 0;
      if (count > 0) players_.FindRecord(1, count, HashCollector(records, count, taken));
      if (taken == count) {
        FillTable(image.Data() + kHeaderBytes, bits, records, count, records + count);
        EncodeHeader(state, image.Data());
        made = WrittenAt(raw, image.Data(), bytes, 0);
      }
    }
  } catch (const std::exception&) {
    made = false;
  }
  if (!out.Close()) made = false;
  if (!made || rename(temp.c_str(), path_.c_str()) != 0) unlink(temp.c_str());
}

PlayerIndexInfo InspectPlayerIndex(std::string_view playersPath) {
  PlayerIndexInfo info;
  RecordFile players(playersPath, kPlayerRecordLength, RecordFile::Lock::Shared,
                     RecordFile::Access::ReadOnly);
  struct stat st;
  const std::string path = PlayerIndexPath(ResolveDosPath(playersPath));
  info.Exists = !path.empty() && lstat(path.c_str(), &st) == 0;
  PlayerIndex index(playersPath, players, PlayerIndex::Use::LookUp);
  info.Current = index.Current();
  info.Slots = index.Slots();
  info.Entries = index.Entries();
  return info;
}

void RefreshPlayerIndex(std::string_view playersPath) {
  RecordFile players(playersPath, kPlayerRecordLength, RecordFile::Lock::Exclusive);
  PlayerIndex index(playersPath, players, PlayerIndex::Use::Keep);
  if (!index.Current()) index.Rebuild();
}

}  // namespace glintra
