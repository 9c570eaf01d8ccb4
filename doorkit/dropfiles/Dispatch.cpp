// Picking the reader by the drop-file name and the writer by the kind.
#include "DropFileRules.h"
#include "DropFiles.h"

namespace glintra {

using namespace dropfiles;

namespace {

// USERINFO.DAT comes with the DOOR.SYS of its directory, read first; the
// drop-file path names USERINFO.DAT again afterwards, whatever happens.
void ReadUserinfoSession(DoorSession& s, const DateTime& now) {
  s.SavedDropPath = s.DropFilePath;
  size_t keep = s.DropFilePath.size() < 12 ? 0 : s.DropFilePath.size() - 12;
  s.DropFilePath = LeftOf(s.DropFilePath, keep) + "DOOR.SYS";
  struct Restore {
    DoorSession& session;
    ~Restore() { session.DropFilePath = session.SavedDropPath; }
  } restore{s};
  ReadDoorSysBesideUserinfo(s, now);
}

}  // namespace

void ReadDropFile(DoorSession& s, const DateTime& now) {
  switch (DropFileKindForPath(UpperCase(TrimSpaces(s.DropFilePath)))) {
    case 1:
      ReadPcboardSys(s, now);
      return;
    case 2:
      ReadUsersSys(s, now);
      return;
    case 3:
      ReadDoorSys(s, now);
      return;
    case 4:
      ReadCallinfoBbs(s, now);
      return;
    case 6:
      ReadDorinfoDef(s, now);
      return;
    case 7:
      ReadSfdoorsDat(s, now);
      return;
    case 8:
      ReadUserinfoSession(s, now);
      ReadUserinfoDat(s, now);
      return;
    case 9:
      ReadGtuserBbs(s, now);
      return;
    case 10:
      ReadTribbsSys(s, now);
      return;
    case 11:
      ReadDoor32Sys(s, now);
      return;
    default:
      throw UnknownDropFileKind{};
  }
}

void WriteDropFile(DoorSession& s, const DateTime& now) {
  switch (s.DropFileKind) {
    case 1:
      WritePcboardSys(s, now);
      return;
    case 2:
      WriteUsersSys(s, now);
      return;
    case 3:
      WriteDoorSys(s);
      return;
    case 4:
      WriteCallinfoBbs(s);
      return;
    case 5:
      return;  // a kind no reader sets: nothing to write
    case 6:
      WriteDorinfoDef(s);
      return;
    case 7:
      WriteSfdoorsDat(s);
      return;
    case 8:
      WriteUserinfoDat(s);
      return;
    case 9:
      return;  // GTUSER.BBS is only read
    case 10:
      WriteTribbsSys(s);
      return;
    case 11:
      return;  // DOOR32.SYS is only read: no BBS reads it back
    default:
      throw UnknownDropFileKind{};
  }
}

}  // namespace glintra
