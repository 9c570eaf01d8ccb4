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

}  // namespace

NameList NamesOfListFile(std::string_view fileBytes) {
  NameList names;
  names.fill(kBlankName);
  // Every whole record read in turn, as the form reads them, leaves the last.
  const size_t records = fileBytes.size() / kRecordLength;
  if (records == 0) return names;
  const std::string_view last = fileBytes.substr((records - 1) * kRecordLength, kRecordLength);
  for (int i = 0; i < kNameCount; ++i) {
    names[i] = std::string(last.substr(static_cast<size_t>(i) * kNameLength, kNameLength));
  }
  return names;
}

void ReadListFile() {
  RecordFile file(ResolveDosPath(kListFileName), kRecordLength);
  // The last whole record is the one every record read in turn leaves.
  const int64_t records = file.RecordCount();
  ScreenNames = NamesOfListFile(records > 0 ? file.Read(records) : std::string());
}

namespace {

std::string BuildRecord() {
  std::string record;
  for (const std::string& name : ScreenNames) {
    std::string slot = name.substr(0, kNameLength);
    slot.resize(kNameLength, ' ');
    record += slot;
  }
  return record;
}

}  // namespace

// Record 1 is the new list; whatever the file holds after it stays. The
// file is written whole to a temporary file beside it and renamed over it
// (ReplaceFile), so a full disk or a size limit leaves the old list as it
// was, byte for byte, and the file keeps its permissions. The list is first
// opened for writing where it is, as before: a write-protected file is
// refused (70) rather than replaced, and a directory in its place is 75.
// Only a regular file has bytes after the list: a device in its place (a
// link to /dev/null) is never read, and ReplaceFile writes to it as it is.
void WriteListFile() {
  const std::string path = ResolveDosPath(kListFileName);
  std::string content = BuildRecord();
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    RecordFile check(path, kRecordLength);
    if (S_ISREG(st.st_mode)) {
      std::string old = ReadRegularFile(path);
      if (old.size() > kRecordLength) content += old.substr(kRecordLength);
    }
  }
  ReplaceFile(path, content);
}

namespace {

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
