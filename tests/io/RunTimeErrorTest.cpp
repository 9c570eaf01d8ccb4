/*
 * Checks how operating system file errors become numbered run-time errors. A table pins errno
 * values to numbers, then real paths in a temporary directory show what decides between 53 and 76
 * for ENOENT. The last test covers the exception by itself.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "IoTestSupport.h"
#include "RunTimeError.h"

namespace glintra {
namespace {

TEST(ErrorNumberFromErrno, MapsFileErrors) {
  struct Case {
    int err;
    // In this table the flag matters for ENOENT, which turns from 53 into 76; EACCES stays 70
    // either way.
    bool pathMissing;
    int number;
  } cases[] = {
      {ENOENT, false, 53},  {ENOENT, true, 76},  {EACCES, false, 70}, {EPERM, false, 70},
      {EROFS, false, 70},   {ENOSPC, false, 61}, {EDQUOT, false, 61}, {EFBIG, false, 61},
      {EIO, false, 57},     {EMFILE, false, 67}, {ENFILE, false, 67}, {EISDIR, false, 75},
      {ENOTDIR, false, 76}, {EACCES, true, 70},  {EINVAL, false, 57}, {ENXIO, false, 57},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    EXPECT_EQ(ErrorNumberFromErrno(c.err, c.pathMissing), c.number);
  }
}

TEST(ThrowFileError, TellsAMissingFileFromAMissingDirectory) {
  TempDir tmp;
  // Node1 exists and Node2 does not. The NODE1\DOOR.SYS row also expects 53, so letter case and
  // backslashes must not make the directory look missing.
  tmp.Write("Node1/x", "");
  struct Case {
    std::string path;
    int number;
  } cases[] = {
      {tmp / "Node1/door.sys", 53},
      {tmp / "NODE1\\DOOR.SYS", 53},
      {tmp / "Node2/door.sys", 76},
      {"door.sys", 53},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      ThrowFileError(ENOENT, c.path);
      FAIL() << "no throw";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.Number(), c.number);
      EXPECT_EQ(e.LineCode(), 0);
      EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos);
    }
  }
}

TEST(RunTimeError, CarriesNumberAndLineCode) {
  RunTimeError e(62, 7);
  EXPECT_EQ(e.Number(), 62);
  EXPECT_EQ(e.LineCode(), 7);
  e.SetLineCode(9);
  EXPECT_EQ(e.LineCode(), 9);
  EXPECT_STREQ(RunTimeError(53, 0, "gone").what(), "gone");
}

}  // namespace
}  // namespace glintra
