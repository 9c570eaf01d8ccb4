/*
 * Turns the errno of a failed file call into a numbered exception: ThrowFileError finds out
 * whether the directory is missing, ErrorNumberFromErrno picks the number, and RunTimeError
 * carries it with a message.
 */
#include "RunTimeError.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "DosFile.h"

namespace glintra {

namespace {

std::string DefaultText(int number) { return "run-time error " + std::to_string(number); }

struct ErrnoNumber {
  int err;
  int number;
};

// errno values as the run-time error numbers DOS programs reported.
constexpr ErrnoNumber kErrnoNumbers[] = {
    {ENOENT, 53}, {EACCES, 70}, {EPERM, 70},  {EROFS, 70},  {ENOSPC, 61}, {EDQUOT, 61},
    {EFBIG, 61},  {EIO, 57},    {EMFILE, 67}, {ENFILE, 67}, {EISDIR, 75}, {ENOTDIR, 76},
};

// The directory part of path ("." when it has none).
std::string DirectoryOf(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  // For "/X.DAT" the general case would cut to an empty string, not the root.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A stat that fails for whatever reason counts as no directory, which turns ENOENT into 76.
bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

RunTimeError::RunTimeError(int number, int lineCode, const std::string& what)
    : std::runtime_error(what.empty() ? DefaultText(number) : what),
      number_(number),
      lineCode_(lineCode) {}

int ErrorNumberFromErrno(int err, bool pathMissing) {
  // Must come before the table, whose ENOENT row would answer 53.
  if (err == ENOENT && pathMissing) return 76;
  for (const ErrnoNumber& row : kErrnoNumbers) {
    if (row.err == err) return row.number;
  }
  return 57;
}

void ThrowFileError(int err, const std::string& path) {
  // err is a copy, so the stat made here may overwrite errno without losing the cause.
  bool pathMissing = err == ENOENT && !IsDirectory(ResolveDosPath(DirectoryOf(path)));
  int number = ErrorNumberFromErrno(err, pathMissing);
  throw RunTimeError(number, 0, path + ": " + std::strerror(err));
}

}  // namespace glintra
