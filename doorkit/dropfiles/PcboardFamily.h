// The steps PCBOARD.SYS (kind 1) and USERS.SYS (kind 2) share: the
// PCBOARD.SYS record, PCBOARD.DAT and the caller's record in the users file.
#pragma once

#include <string>

#include "DoorSession.h"

namespace glintra::dropfiles {

constexpr size_t kPcbSysLength = 128;
constexpr size_t kUsersRecordLength = 400;

// Reads record 1 of the PCBOARD.SYS at path into s.PcbSysRecord and takes
// the fields the kind reads. Throws PcboardSysTooShort when the file is
// missing or shorter than a record, SilentEnd when its connect speed is empty.
void ReadPcbSysRecord(DoorSession& s, const std::string& path, int kind);
// Puts the written-back fields into s.PcbSysRecord and replaces the file.
void WritePcbSysRecord(DoorSession& s, const std::string& path, int kind);

// Reads record UserRecord of the users file into s.UsersRecord and takes
// the fields the kind reads.
void ReadUsersRecord(DoorSession& s, int kind);

// RunTimeError 6 (overflow) when a value bound for a one-byte field of the
// users file does not fit; checked before anything is written.
void CheckUsersRecordBytes(const DoorSession& s);
void CheckByteField(int value);

// RunTimeError for a file that is not there (53, or 76 when its directory
// is missing) instead of the empty file opening a record file would create.
void RequireExistingFile(const std::string& path);

// The whole file with the first bytes replaced by the record: anything the
// BBS keeps after the record goes back as it was.
void ReplaceRecordAtStart(const std::string& path, const std::string& record);

}  // namespace glintra::dropfiles
