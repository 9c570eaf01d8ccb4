// The BBS drop files: reading each format into the session record at
// start-up and writing it back with the changed values at the end.
//
// Readers and writers do file work and conversions only; they show nothing.
// The ways a reader stops the visit are exceptions the session core turns
// into the screens and error reports the door shows:
//   DropFileMissing     - CheckDropFileExists found no file (line code)
//   SilentEnd           - PCBOARD.SYS with an empty connect speed
//   PcboardSysTooShort  - the PCBOARD.SYS beside USERS.SYS is under 128 bytes
//   DamagedDropFile     - a drop file that names no caller, or a DOOR32.SYS
//                         that cannot be read as one (line code, error
//                         number, what is wrong)
//   UnknownDropFileKind - EndSession with a kind that has no writer rule
//   RunTimeError        - everything else (with its number; line code 0)
// Each names the file it is about (Path), for the sysop's error line.
#pragma once

#include <string>
#include <string_view>

#include "Clock.h"
#include "DoorSession.h"

namespace glintra {

struct DropFileMissing {
  int LineCode;
  std::string Path;
};
struct SilentEnd {
  std::string Path;
};
struct PcboardSysTooShort {
  std::string Path;
};
struct UnknownDropFileKind {};
struct DamagedDropFile {
  int LineCode;
  int ErrorNumber;  // 13 a value that is not of its kind, 62 too short
  std::string Path;
  std::string Why;  // e.g. "line 10 (the caller's name) is empty"
};

// The kind StartSession picks for an upper-cased, trimmed drop-file path:
// 1 PCBOARD.SYS, 2 USERS.SYS, 3 DOOR.SYS, 4 CALLINFO.BBS, 6 DORINFOx.DEF,
// 7 SFDOORS.DAT, 8 USERINFO.DAT, 9 GTUSER.BBS, 10 TRIBBS.SYS, 11 DOOR32.SYS;
// 0 for none.
int DropFileKindForPath(std::string_view upperPath);

// Reads the drop file s.DropFilePath names (for USERINFO.DAT: the DOOR.SYS
// beside it first, then USERINFO.DAT). For GTUSER.BBS the caller has set
// ComPort, ComPortText and Node from the configuration file already.
void ReadDropFile(DoorSession& s, const DateTime& now);

// Writes the drop file of s.DropFileKind back (kinds 5, 9 and 11: nothing).
// The time values (TimeLeft, MinutesOnline) must be up to date.
void WriteDropFile(DoorSession& s, const DateTime& now);

// The readers and writers one by one.
void CheckDropFileExists(std::string_view path, int lineCode);
void ReadPcboardSys(DoorSession& s, const DateTime& now);
void ReadPcboardDat(DoorSession& s);
void WritePcboardSys(DoorSession& s, const DateTime& now);
void WriteUsersRecord(DoorSession& s);
void ReadUsersSys(DoorSession& s, const DateTime& now);
void WriteUsersSys(DoorSession& s, const DateTime& now);
int PcbJulianDate(int year, int month, int day);
void ReadDoorSys(DoorSession& s, const DateTime& now);
// The DOOR.SYS a USERINFO.DAT session reads first: USERINFO.DAT names the
// caller, so this one need not.
void ReadDoorSysBesideUserinfo(DoorSession& s, const DateTime& now);
void WriteDoorSys(DoorSession& s);
void ReadCallinfoBbs(DoorSession& s, const DateTime& now);
void WriteCallinfoBbs(DoorSession& s);
void ReadDorinfoDef(DoorSession& s, const DateTime& now);
void WriteDorinfoDef(DoorSession& s);
void ReadGtuserBbs(DoorSession& s, const DateTime& now);
void ReadSfdoorsDat(DoorSession& s, const DateTime& now);
void WriteSfdoorsDat(DoorSession& s);
void ReadUserinfoDat(DoorSession& s, const DateTime& now);
void WriteUserinfoDat(DoorSession& s);
void ReadTribbsSys(DoorSession& s, const DateTime& now);
void WriteTribbsSys(DoorSession& s);
void ReadDoor32Sys(DoorSession& s, const DateTime& now);

}  // namespace glintra
