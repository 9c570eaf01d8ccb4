// Files as DOS programs saw them, on POSIX: '\' or '/' separators, names
// found case-blind, text read with CR LF or LF line ends up to a Ctrl-Z,
// fixed-length record files, whole-file replacement, append-only logs.
// Every failure is a RunTimeError with its DOS-style number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glintra {

// The path to open for a DOS-style name: separators turned to '/', and each
// component that does not exist as written replaced by the entry of its
// directory whose name matches it in any letter case. Returns the path as
// written (separators turned) when nothing matches.
std::string ResolveDosPath(std::string_view path);

// A directory search: true when a regular file matches the name.
bool DosFileExists(std::string_view path);

// What DosFileExists finds: the name to open the file by, and its length
// when it was looked at.
struct FoundFile {
  std::string Path;
  size_t Length = 0;
};
// DosFileExists with what it found, so that the file is read without its
// name being looked up again; nothing when no regular file matches.
std::optional<FoundFile> FindDosFile(std::string_view path);

// The whole file; RunTimeError when it cannot be read.
std::string ReadWholeFile(std::string_view path);
// ReadWholeFile of a file FindDosFile found.
std::string ReadFoundFile(const FoundFile& file);

// The whole of a regular file, read to the length it has when opened. What
// the path names is looked at before anything is read and again on the open
// descriptor, which is opened without blocking, so a FIFO or a device in its
// place never holds the program up nor feeds it without end: a directory is
// refused with error 75, anything else that is not a regular file with 57.
std::string ReadRegularFile(std::string_view path);

// What path names when it is there but is not a regular file, for messages:
// "a directory", "a FIFO", "a character device", "a block device",
// "a socket"; "" for a regular file or nothing. Symbolic links are followed.
std::string SpecialFileKind(std::string_view path);

// True when the directory holds an entry of this name in any letter case,
// of any kind (a dangling symbolic link too).
bool DosEntryExists(std::string_view path);

// True when both paths name one file (the same device and inode).
bool SameFile(std::string_view a, std::string_view b);

// Whether the program, as the user it runs as, may write path: a file to
// write in, or a directory to make files in.
bool MayWrite(std::string_view path);

// The name of the user the program runs as (the number when it has none),
// for messages about who may write where.
std::string EffectiveUserName();

// Makes the file path, which must not be there yet in any form (error 58
// otherwise, and nothing is touched), with content. A write that fails part
// way removes the file again.
void WriteNewFile(std::string_view path, std::string_view content);

// Removes the file; nothing when it is not there.
void RemoveFile(std::string_view path);

// Text lines of a DOS text file: CR LF or LF ends, a trailing CR dropped,
// a Ctrl-Z ends the text. At most maxLines (0 = all).
std::vector<std::string> ReadTextLines(std::string_view path, size_t maxLines = 0);
std::vector<std::string> SplitTextLines(std::string_view text, size_t maxLines = 0);

// Line-by-line reader for files read without an end-of-file test: reading
// past the end raises error 62.
class TextReader {
 public:
  explicit TextReader(std::string_view path);
  bool AtEnd() const { return next_ >= lines_.size(); }
  std::string ReadLine();  // RunTimeError 62 past the end
 private:
  std::vector<std::string> lines_;
  size_t next_ = 0;
};

// Replaces the file whole: written to a temporary file in the same
// directory, synced, renamed over the old one, keeping its permissions.
// In a directory the program may not write, a file it may write is
// rewritten in place instead, and is afterwards either the old text or the
// new one, byte for byte. A path that names a device or a FIFO (a symbolic
// link to /dev/null, say) is written where it is and never replaced.
void ReplaceFile(std::string_view path, std::string_view content);

// Appends content (creating the file). A write that fails part way is
// taken back, so the file never ends in half a line.
void AppendToFile(std::string_view path, std::string_view content);

// Lets a file-size limit (RLIMIT_FSIZE) fail the write with EFBIG, which
// reads as disk full (61), instead of killing the program with SIGXFSZ.
void IgnoreFileSizeSignal();

// A file of fixed-length records, opened read-write and created empty when
// missing, read and written as whole records with pread/pwrite.
class RecordFile {
 public:
  enum class Lock { None, Shared, Exclusive };
  // Update opens for reading and writing, creating the file when missing;
  // ReadOnly needs the file to be there and only to be readable.
  enum class Access { Update, ReadOnly };
  RecordFile(std::string_view path, size_t recordLength, Lock lock = Lock::None,
             Access access = Access::Update);
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  int64_t Length() const;       // bytes
  int64_t RecordCount() const;  // whole records
  // Record recordNo (1-based, else error 63). Past the end, or the part of a
  // short last record that is missing, reads as zeros, as DOS gave.
  std::string Read(int64_t recordNo);
  // Up to count records from recordNo on, read in one go into out: the
  // bytes the file holds there, at most count x recordLength, so fewer near
  // the end (a short last record comes back short, nothing past the end).
  void ReadRecords(int64_t recordNo, size_t count, std::string& out);
  // Writes exactly recordLength bytes: a shorter record is padded with
  // zeros, a longer one is error 59 (bad record length). A write that fails
  // part way past the old end (a full disk, a size limit) cuts the file
  // back to its old length, so no torn record is left at the end.
  void Write(int64_t recordNo, std::string_view record);
  size_t RecordLength() const { return recordLength_; }

  // Where the open file lives: a file put in place of it under the same
  // name (a copy, a restored backup) has another device or inode.
  struct Identity {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    bool operator==(const Identity&) const = default;
  };
  Identity FileIdentity() const;

  // The number of the first record among the count records from recordNo on
  // (as many whole records as the file holds) for which match finds one, 0
  // when none. The records are read in blocks of about 128 KiB; match
  // (records, n) is given each block's n whole records end to end and
  // returns the index of the first it accepts, or n.
  template <typename Match>
  int64_t FindRecord(int64_t recordNo, int64_t count, const Match& match) {
    return FindRecordWith(
        recordNo, count,
        [](const char* records, size_t n, const void* m) {
          return (*static_cast<const Match*>(m))(records, n);
        },
        &match);
  }

 private:
  using MatchFunction = size_t (*)(const char* records, size_t n, const void* context);
  int64_t FindRecordWith(int64_t recordNo, int64_t count, MatchFunction match, const void* context);

  int fd_ = -1;
  size_t recordLength_;
  std::string path_;
};

}  // namespace glintra
