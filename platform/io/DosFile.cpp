#include "DosFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "FdGuard.h"
#include "MappedBuffer.h"
#include "RunTimeError.h"

namespace glintra {

int WriteAllAt(int fd, off_t offset, std::string_view data, size_t& done) {
  done = 0;
  while (done < data.size()) {
    ssize_t n =
        pwrite(fd, data.data() + done, data.size() - done, offset + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    done += static_cast<size_t>(n);
  }
  return 0;
}

namespace {

constexpr char kCtrlZ = '\x1a';

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return false;
  }
  return true;
}

// The entry of dir whose name equals name in any letter case; the first in
// byte order when several do, so the choice never depends on the directory
// order. Empty when none does. The entries are read a small block at a time
// into the frame (opendir would take 32 KiB of the heap for each look).
std::string FindIgnoringCase(const std::string& dir, std::string_view name) {
  const int fd = OpenRetrying(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string best;
  alignas(dirent64) char block[2048];
  for (;;) {
    const ssize_t got = getdents64(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(block + at);
      std::string_view candidate = entry->d_name;
      if (SameIgnoringCase(candidate, name) && (best.empty() || candidate < best)) {
        best = candidate;
      }
      at += entry->d_reclen;
    }
  }
  close(fd);
  return best;
}

// Writes all of data; errno of the failure otherwise (a write that makes no
// progress counts as a full disk).
int WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

// Up to length bytes from offset on (fewer at the end of the file).
int ReadAt(int fd, off_t offset, size_t length, std::string& out) {
  out.resize(length);
  size_t got = 0;
  while (got < length) {
    ssize_t n = pread(fd, out.data() + got, length - got, offset + static_cast<off_t>(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      out.resize(got);
      return errno;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  out.resize(got);
  return 0;
}

const char* KindOf(mode_t mode) {
  if (S_ISREG(mode)) return "";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a file";
}

// A directory is 75, as reading one is; any other kind of file is 57.
void RefuseIfNotRegular(const struct stat& st, const std::string& path) {
  if (S_ISREG(st.st_mode)) return;
  if (S_ISDIR(st.st_mode)) ThrowFileError(EISDIR, path);
  throw RunTimeError(57, 0, path + ": " + KindOf(st.st_mode) + ", not a regular file");
}

int OpenResolved(std::string_view path, int flags, std::string& resolved) {
  resolved = ResolveDosPath(path);
  const int fd = OpenRetrying(resolved.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) ThrowFileError(errno, resolved);
  return fd;
}

std::string DirectoryPart(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file a replacement goes to: the target of a symbolic link, so that a
// link the sysop set up keeps pointing at the new contents.
std::string ReplacementTarget(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char buf[PATH_MAX];
    if (realpath(path.c_str(), buf) != nullptr) return buf;
  }
  return path;
}

mode_t CurrentUmask() {
  mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

namespace {

// ResolveDosPath, keeping what lstat said of the whole path when its last
// component was there as written (last stays empty otherwise).
std::string Resolve(std::string_view path, std::optional<struct stat>& last) {
  std::string written(path);
  std::replace(written.begin(), written.end(), '\\', '/');
  std::string result;
  size_t pos = 0;
  bool found = true;  // every component so far exists
  while (pos <= written.size()) {
    size_t slash = written.find('/', pos);
    if (slash == std::string::npos) slash = written.size();
    std::string component = written.substr(pos, slash - pos);
    if (found && !component.empty() && component != "." && component != "..") {
      std::string candidate = result + component;
      struct stat st;
      if (lstat(candidate.c_str(), &st) == 0) {
        if (slash == written.size()) last = st;
      } else {
        std::string match = FindIgnoringCase(result, component);
        if (match.empty()) {
          found = false;
        } else {
          component = match;
        }
      }
    }
    result += component;
    if (slash < written.size()) result += '/';
    pos = slash + 1;
  }
  return result;
}

}  // namespace

std::string ResolveDosPath(std::string_view path) {
  std::optional<struct stat> last;
  return Resolve(path, last);
}

bool DosFileExists(std::string_view path) { return FindDosFile(path).has_value(); }

// What the name resolved to is looked at once more only when the look on
// the way was not at it (a name found in another letter case) or found a
// symbolic link.
std::optional<FoundFile> FindDosFile(std::string_view path) {
  if (path.empty()) return std::nullopt;
  std::optional<struct stat> last;
  FoundFile found{Resolve(path, last), 0};
  struct stat st;
  if (last && !S_ISLNK(last->st_mode)) {
    st = *last;
  } else if (stat(found.Path.c_str(), &st) != 0) {
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  found.Length = static_cast<size_t>(st.st_size);
  return found;
}

namespace {

// Reads fd to its end straight into the text: room for the whole of a
// regular file of that length (and one byte more, to see its end in the
// same go), doubled when it grows.
std::string ReadToEnd(int fd, size_t length, const std::string& resolved) {
  std::string content(length > 0 ? length + 1 : 4096, '\0');
  size_t got = 0;
  for (;;) {
    if (got == content.size()) content.resize(content.size() * 2);
    ssize_t n = read(fd, content.data() + got, content.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowFileError(errno, resolved);
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  content.resize(got);
  return content;
}

}  // namespace

std::string ReadWholeFile(std::string_view path) {
  std::string resolved;
  FdGuard fd(OpenResolved(path, O_RDONLY, resolved));
  struct stat st;
  size_t length = 0;
  if (fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    length = static_cast<size_t>(st.st_size);
  }
  return ReadToEnd(fd.Get(), length, resolved);
}

std::string ReadFoundFile(const FoundFile& file) {
  const int raw = OpenRetrying(file.Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (raw < 0) ThrowFileError(errno, file.Path);
  FdGuard fd(raw);
  return ReadToEnd(fd.Get(), file.Length, file.Path);
}

std::string ReadRegularFile(std::string_view path) {
  const std::string resolved = ResolveDosPath(path);
  struct stat st;
  // Refused before it is opened, so that not even an open reaches a device.
  if (stat(resolved.c_str(), &st) == 0) RefuseIfNotRegular(st, resolved);
  const int raw = OpenRetrying(resolved.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (raw < 0) ThrowFileError(errno, resolved);
  FdGuard fd(raw);
  if (fstat(fd.Get(), &st) != 0) ThrowFileError(errno, resolved);
  RefuseIfNotRegular(st, resolved);
  std::string content;
  if (int err = ReadAt(fd.Get(), 0, static_cast<size_t>(st.st_size), content)) {
    ThrowFileError(err, resolved);
  }
  return content;
}

std::string SpecialFileKind(std::string_view path) {
  struct stat st;
  if (stat(ResolveDosPath(path).c_str(), &st) != 0) return {};
  return KindOf(st.st_mode);
}

bool DosEntryExists(std::string_view path) {
  if (path.empty()) return false;
  return Exists(ResolveDosPath(path));
}

bool SameFile(std::string_view a, std::string_view b) {
  struct stat x, y;
  return stat(ResolveDosPath(a).c_str(), &x) == 0 && stat(ResolveDosPath(b).c_str(), &y) == 0 &&
         x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

bool MayWrite(std::string_view path) {
  const std::string resolved = ResolveDosPath(path);
  struct stat st;
  // Making a file in a directory takes the right to enter it as well.
  const int mode = stat(resolved.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? W_OK | X_OK : W_OK;
  return faccessat(AT_FDCWD, resolved.c_str(), mode, AT_EACCESS) == 0;
}

std::string EffectiveUserName() {
  const uid_t uid = geteuid();
  passwd entry;
  passwd* found = nullptr;
  char buf[4096];
  if (getpwuid_r(uid, &entry, buf, sizeof buf, &found) == 0 && found != nullptr) {
    return found->pw_name;
  }
  return std::to_string(uid);
}

void WriteNewFile(std::string_view path, std::string_view content) {
  const std::string name(path);
  const int raw =
      OpenRetrying(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (raw < 0 && errno == EEXIST) throw RunTimeError(58, 0, name + ": File exists");
  if (raw < 0) ThrowFileError(errno, name);
  int err = WriteAll(raw, content);
  if (err == 0 && fsync(raw) != 0) err = errno;
  if (close(raw) != 0 && err == 0) err = errno;
  if (err != 0) {
    unlink(name.c_str());
    ThrowFileError(err, name);
  }
}

void RemoveFile(std::string_view path) {
  const std::string name(path);
  if (unlink(name.c_str()) != 0 && errno != ENOENT) ThrowFileError(errno, name);
}

std::vector<std::string> SplitTextLines(std::string_view text, size_t maxLines) {
  size_t end = text.find(kCtrlZ);
  if (end != std::string_view::npos) text = text.substr(0, end);
  std::vector<std::string> lines;
  while (!text.empty() && (maxLines == 0 || lines.size() < maxLines)) {
    size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
  }
  return lines;
}

std::vector<std::string> ReadTextLines(std::string_view path, size_t maxLines) {
  return SplitTextLines(ReadWholeFile(path), maxLines);
}

TextReader::TextReader(std::string_view path) : lines_(ReadTextLines(path)) {}

std::string TextReader::ReadLine() {
  if (AtEnd()) throw RunTimeError(62, 0, "input past end of file");
  return lines_[next_++];
}

namespace {

// The bytes a file-size limit (ulimit -f) lets the program have in a file:
// a write past it fails, even over bytes the file already holds.
size_t FileSizeLimit() {
  rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  return static_cast<size_t>(limit.rlim_cur);
}

// A file rewritten where it is, ending as the old text or as the new one.
// A new text longer than a size limit allows is refused before anything is
// written. What the new text has beyond the old end is written first: when
// that fails (a full disk) the file is cut back to its old length. The rest
// goes over bytes the file already has, which needs no new room; should it
// still fail part way, the old bytes are put back over the part written.
void RewriteInPlace(const std::string& target, std::string_view content) {
  if (content.size() > FileSizeLimit()) ThrowFileError(EFBIG, target);
  std::string resolved;
  int raw;
  bool readable = true;
  try {
    raw = OpenResolved(target, O_RDWR, resolved);
  } catch (const RunTimeError&) {
    readable = false;  // a file the program may write and not read
    raw = OpenResolved(target, O_WRONLY, resolved);
  }
  FdGuard fd(raw);
  struct stat st;
  if (fstat(fd.Get(), &st) != 0) ThrowFileError(errno, resolved);
  const size_t oldSize = static_cast<size_t>(st.st_size);
  const size_t overlap = std::min(oldSize, content.size());
  std::string old;
  if (readable) {
    if (int err = ReadAt(fd.Get(), 0, overlap, old)) ThrowFileError(err, resolved);
  }
  size_t done = 0;
  int err = 0;
  if (content.size() > oldSize) {
    err = WriteAllAt(fd.Get(), static_cast<off_t>(oldSize), content.substr(oldSize), done);
    if (err != 0) {
      (void)!ftruncate(fd.Get(), static_cast<off_t>(oldSize));
      ThrowFileError(err, resolved);
    }
  }
  err = WriteAllAt(fd.Get(), 0, content.substr(0, overlap), done);
  if (err != 0) {
    size_t putBack = 0;
    if (readable) WriteAllAt(fd.Get(), 0, std::string_view(old).substr(0, done), putBack);
    (void)!ftruncate(fd.Get(), static_cast<off_t>(oldSize));
    ThrowFileError(err, resolved);
  }
  if (ftruncate(fd.Get(), static_cast<off_t>(content.size())) != 0) err = errno;
  if (err == 0 && fsync(fd.Get()) != 0) err = errno;
  if (err != 0) ThrowFileError(err, resolved);
}

// A device or a FIFO takes the text as it is written to it, never replaced:
// /dev/full says disk full, /dev/null takes it all. Opened without blocking,
// so a FIFO nobody reads is an error, not a wait.
void WriteWhereItIs(const std::string& target, std::string_view content) {
  const int raw = OpenRetrying(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (raw < 0) ThrowFileError(errno, target);
  FdGuard fd(raw);
  if (int err = WriteAll(fd.Get(), content)) ThrowFileError(err, target);
}

}  // namespace

void ReplaceFile(std::string_view path, std::string_view content) {
  std::string target = ReplacementTarget(ResolveDosPath(path));
  struct stat present;
  if (stat(target.c_str(), &present) == 0 && !S_ISREG(present.st_mode) &&
      !S_ISDIR(present.st_mode)) {
    return WriteWhereItIs(target, content);
  }
  size_t cut = target.rfind('/') + 1;  // 0 when there is no directory part
  std::string dir = DirectoryPart(target);
  std::string temp = target.substr(0, cut) + "." + target.substr(cut) + ".XXXXXX";
  int raw = mkostemp(temp.data(), O_CLOEXEC);
  const int openErr = errno;
  if (raw < 0 && (openErr == EACCES || openErr == EPERM) && DosFileExists(target)) {
    // A directory the door may not write (the BBS's node directory, owned
    // by another user) with a file in it the door may: the file is
    // rewritten where it is, as the BBS meant, rather than not at all.
    return RewriteInPlace(target, content);
  }
  if (raw < 0) ThrowFileError(openErr, target);
  FdGuard fd(raw);

  struct stat old;
  bool hadOld = stat(target.c_str(), &old) == 0;
  int err = 0;
  if (hadOld) {
    if (fchmod(fd.Get(), old.st_mode & 07777) != 0) err = errno;
    // Owner kept where we may; a door running as another user cannot.
    if (fchown(fd.Get(), old.st_uid, old.st_gid) != 0) {
    }
  } else if (fchmod(fd.Get(), 0666 & ~CurrentUmask()) != 0) {
    err = errno;
  }
  if (err == 0) err = WriteAll(fd.Get(), content);
  if (err == 0 && fsync(fd.Get()) != 0) err = errno;
  if (err == 0 && rename(temp.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) {
    unlink(temp.c_str());
    ThrowFileError(err, target);
  }
  // The rename itself is made durable with the directory.
  int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    fsync(dirFd);
    close(dirFd);
  }
}

void AppendToFile(std::string_view path, std::string_view content) {
  std::string resolved;
  FdGuard fd(OpenResolved(path, O_WRONLY | O_APPEND | O_CREAT, resolved));
  struct stat before;
  bool sized = fstat(fd.Get(), &before) == 0;
  int err = WriteAll(fd.Get(), content);
  if (err != 0) {
    if (sized && ftruncate(fd.Get(), before.st_size) != 0) {
    }
    ThrowFileError(err, resolved);
  }
}

void IgnoreFileSizeSignal() { signal(SIGXFSZ, SIG_IGN); }

RecordFile::RecordFile(std::string_view path, size_t recordLength, Lock lock, Access access)
    : recordLength_(recordLength) {
  fd_ = OpenResolved(path, access == Access::ReadOnly ? O_RDONLY : O_RDWR | O_CREAT, path_);
  if (lock == Lock::None) return;
  int op = lock == Lock::Shared ? LOCK_SH : LOCK_EX;
  int rc;
  do {
    rc = flock(fd_, op);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    int err = errno;
    close(fd_);
    fd_ = -1;
    ThrowFileError(err, path_);
  }
}

RecordFile::~RecordFile() {
  if (fd_ >= 0) close(fd_);
}

int64_t RecordFile::Length() const {
  struct stat st;
  if (fstat(fd_, &st) != 0) ThrowFileError(errno, path_);
  return st.st_size;
}

int64_t RecordFile::RecordCount() const {
  return recordLength_ == 0 ? 0 : Length() / static_cast<int64_t>(recordLength_);
}

namespace {

off_t RecordOffset(int64_t recordNo, size_t recordLength) {
  if (recordNo < 1 || recordLength == 0 ||
      recordNo - 1 > INT64_MAX / static_cast<int64_t>(recordLength)) {
    throw RunTimeError(63, 0, "bad record number " + std::to_string(recordNo));
  }
  return static_cast<off_t>((recordNo - 1) * static_cast<int64_t>(recordLength));
}

}  // namespace

std::string RecordFile::Read(int64_t recordNo) {
  off_t offset = RecordOffset(recordNo, recordLength_);
  std::string record;
  if (int err = ReadAt(fd_, offset, recordLength_, record)) ThrowFileError(err, path_);
  record.resize(recordLength_, '\0');  // past the end of the file: zeros
  return record;
}

void RecordFile::ReadRecords(int64_t recordNo, size_t count, std::string& out) {
  off_t offset = RecordOffset(recordNo, recordLength_);
  if (count > SIZE_MAX / recordLength_) count = SIZE_MAX / recordLength_;
  if (int err = ReadAt(fd_, offset, count * recordLength_, out)) ThrowFileError(err, path_);
}

void RecordFile::Write(int64_t recordNo, std::string_view record) {
  if (record.size() > recordLength_) {
    throw RunTimeError(59, 0, "bad record length " + std::to_string(record.size()));
  }
  off_t offset = RecordOffset(recordNo, recordLength_);
  std::string whole(record);
  whole.resize(recordLength_, '\0');
  const int64_t oldLength = Length();
  int err = 0;
  size_t put = 0;
  while (put < recordLength_ && err == 0) {
    ssize_t n = pwrite(fd_, whole.data() + put, recordLength_ - put, offset + put);
    if (n < 0) {
      if (errno != EINTR) err = errno;
    } else if (n == 0) {
      err = ENOSPC;
    } else {
      put += static_cast<size_t>(n);
    }
  }
  if (err == 0) return;
  // What the failed write added past the old end goes again, so the file
  // ends after a whole record as before. Bytes it put over what the file
  // held are not taken back; writing over them needs no new room.
  // A cut that fails leaves nothing better to do than report the write.
  struct stat st;
  if (fstat(fd_, &st) == 0 && st.st_size > oldLength) (void)!ftruncate(fd_, oldLength);
  ThrowFileError(err, path_);
}

RecordFile::Identity RecordFile::FileIdentity() const {
  struct stat st;
  if (fstat(fd_, &st) != 0) ThrowFileError(errno, path_);
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

namespace {

// The records of a look-up are read this many bytes at a time (about 128
// KiB), into memory of the look-up's own that goes back to the system when
// it ends: a buffer from the heap would stay with the process after it.
constexpr size_t kFindBlockBytes = 128 * 1024;

}  // namespace

int64_t RecordFile::FindRecordWith(int64_t recordNo, int64_t count, MatchFunction match,
                                   const void* context) {
  const off_t start = RecordOffset(recordNo, recordLength_);  // error 63 for a bad number
  const int64_t whole = RecordCount() - (recordNo - 1);
  if (count > whole) count = whole;
  if (count <= 0) return 0;
  const auto perBlock = static_cast<size_t>(std::min<int64_t>(
      count, static_cast<int64_t>(std::max<size_t>(1, kFindBlockBytes / recordLength_))));
  MappedBuffer buffer(perBlock * recordLength_);
  char* block = buffer.Data();
  if (block == nullptr) ThrowFileError(ENOMEM, path_);
  for (int64_t done = 0; done < count;) {
    const auto want =
        static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(perBlock), count - done)) *
        recordLength_;
    const off_t offset = start + static_cast<off_t>(done * static_cast<int64_t>(recordLength_));
    size_t got = 0;
    while (got < want) {
      ssize_t n = pread(fd_, block + got, want - got, offset + static_cast<off_t>(got));
      if (n < 0) {
        if (errno == EINTR) continue;
        ThrowFileError(errno, path_);
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    const size_t records = got / recordLength_;
    const size_t at = match(block, records, context);
    if (at < records) return recordNo + done + static_cast<int64_t>(at);
    if (got < want) break;  // the file is shorter than it was a moment ago
    done += static_cast<int64_t>(records);
  }
  return 0;
}

}  // namespace glintra
