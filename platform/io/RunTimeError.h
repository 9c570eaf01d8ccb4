// Run-time errors: the numbered failures both programs report (53 file not
// found, 61 disk full, 62 input past end, ...). Raised as an exception and
// caught by the trap of the module that asked for the operation.
#pragma once

#include <stdexcept>
#include <string>

namespace glintra {

class RunTimeError : public std::runtime_error {
 public:
  RunTimeError(int number, int lineCode = 0, const std::string& what = {});
  int Number() const { return number_; }
  int LineCode() const { return lineCode_; }
  void SetLineCode(int lineCode) { lineCode_ = lineCode; }

 private:
  int number_;
  int lineCode_;
};

// errno of a failed file operation as the run-time error number:
// ENOENT 53 (76 when a directory on the way is missing: pass pathMissing),
// EACCES/EPERM/EROFS 70, ENOSPC/EDQUOT/EFBIG 61, EIO 57, EMFILE/ENFILE 67,
// EISDIR 75 (a directory where a file was wanted), ENOTDIR 76 (a file
// where a directory was wanted), anything else 57.
int ErrorNumberFromErrno(int err, bool pathMissing = false);

// Throws RunTimeError for errno of an operation on path (decides 53 or 76 by
// whether the directory of path exists).
[[noreturn]] void ThrowFileError(int err, const std::string& path);

}  // namespace glintra
