// ANSIINFO.DAT on the list maker's side: one record of 100 slots of 8
// bytes, written compacted, never shortened.
#include <sys/stat.h>

#include <string>

#include "DosFile.h"
#include "ErrorTrap.h"
#include "ListMaker.h"
#include "WindowKit.h"

namespace glintra {
namespace {

constexpr size_t kRecordLength = kNameCount * kNameLength;  // 800
const std::string kBlankName(kNameLength, ' ');

constexpr int kSavingWindow = 10;
constexpr uint8_t kSavingFrame = 0x6E, kSavingText = 0x6F;
constexpr int kSavePauseMs = 1000;

void ReadListFile() {
  RecordFile file(ResolveDosPath(kListFileName), kRecordLength);
  int64_t records = file.RecordCount();
  // Every whole record is read in turn, so a longer file shows its last one.
  for (int64_t n = 1; n <= records; ++n) {
    std::string record = file.Read(n);
    record.resize(kRecordLength, ' ');
    for (int i = 0; i < kNameCount; ++i)
      ScreenNames[i] = record.substr(i * kNameLength, kNameLength);
  }
}

std::string BuildRecord() {
  std::string record;
  for (const std::string& name : ScreenNames) {
    std::string slot = name.substr(0, kNameLength);
    slot.resize(kNameLength, ' ');
    record += slot;
  }
  return record;
}

// Record 1 is the new list; whatever the file holds after it stays. The
// file is written whole to a temporary file beside it and renamed over it
// (ReplaceFile), so a full disk or a size limit leaves the old list as it
// was, byte for byte, and the file keeps its permissions. The list is first
// opened for writing where it is, as before: a write-protected file is
// refused (70) rather than replaced, and a directory in its place is 75.
void WriteListFile() {
  const std::string path = ResolveDosPath(kListFileName);
  std::string content = BuildRecord();
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    RecordFile check(path, kRecordLength);
    std::string old = ReadWholeFile(path);
    if (old.size() > kRecordLength) content += old.substr(kRecordLength);
  }
  ReplaceFile(path, content);
}

void ShowSavingBox() {
  WinOpen(23, 10, 57, 14, kWinSingle | kWinShadow | kWinShadowKeep | kWinExpand, kSavingFrame,
          "PLEASE WAIT", kSavingWindow);
  WinSetColor(kSavingWindow, kSavingText);
  WinClear(kSavingWindow);
  WinPrint(kSavingWindow, 2, 1, kSavingText, "Saving information to disk...");
}

}  // namespace

void LoadNames() { RunTrapped(ReadListFile); }

void CompactNames() {
  NameList work = ScreenNames;
  int count = 0;
  for (const std::string& name : work) {
    if (name != kBlankName) ScreenNames[count++] = name;
  }
  for (int i = count; i < kNameCount; ++i) ScreenNames[i] = kBlankName;
}

void SaveNames() {
  ShowSavingBox();
  RunTrapped(WriteListFile);
  KitKeyWaiting(kSavePauseMs);  // a key ends the pause and stays for the form
  WinClose(kSavingWindow);
}

}  // namespace glintra
