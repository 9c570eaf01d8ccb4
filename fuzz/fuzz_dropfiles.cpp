// Any bytes as every kind of drop file: each reader fills the session or
// stops the way readers stop (the header's exceptions, a run-time error,
// never the door's internal fault 5), a text drop file that reads names a
// caller, and what it read goes back through its writer without a fault.
//
// The text kinds all read the input itself. For the PCBOARD.SYS family the
// low two bits of the first byte pick which of its four files the input
// stands for; the other three hold a small valid node.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "DropFileRules.h"
#include "DropFiles.h"
#include "RunTimeError.h"

namespace {

using glintra::DoorSession;

std::string ScratchDirectory() {
  // Memory-backed when there is one: the writers sync what they write.
  std::string base = std::filesystem::is_directory("/dev/shm")
                         ? "/dev/shm"
                         : std::filesystem::temp_directory_path().string();
  std::string pattern = base + "/glintra-fuzz-drop-XXXXXX";
  return mkdtemp(pattern.data());
}

// Made once and removed at exit; never freed, so the exit handler can
// still use it after the statics are gone.
const std::string& Dir() {
  static const std::string* dir = [] {
    auto* made = new std::string(ScratchDirectory());
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(Dir(), ignored);
    });
    return made;
  }();
  return *dir;
}

std::string PathOf(const char* name) { return Dir() + "/" + name; }

void Put(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void Field(std::string& image, size_t offset, std::string_view text) {
  image.replace(offset, text.size(), text);
}

std::string ValidPcbSys() {
  std::string image(128, ' ');
  Field(image, 0, "-1 0-1 0");
  Field(image, 11, "Y");
  Field(image, 13, "38400");
  Field(image, 18, "14400");
  image[23] = 1;  // user record 1
  image[24] = 0;
  image[109] = 45;
  image[110] = 0;
  image[111] = 1;
  return image;
}

std::string ValidPcbDat() {
  std::string text;
  for (int line = 1; line <= 119; ++line) {
    text += (line == 29 ? PathOf("USERS") : line == 78 ? "-1" : "X") + std::string("\r\n");
  }
  return text;
}

std::string ValidUsersFile() {
  std::string records(800, ' ');
  Field(records, 87, "960315");
  records[107] = 20;
  return records;
}

std::string ValidUsersSys() {
  std::string image(258, '\0');
  image[0] = static_cast<char>(1499 & 0xFF);
  image[1] = static_cast<char>(1499 >> 8);
  return image;
}

// One session through one reader and, when it read, its writer.
void ReadAndWrite(const std::string& path) {
  DoorSession s;
  s.DropFilePath = path;
  try {
    glintra::ReadDropFile(s, glintra::DateTime{1996, 3, 15, 10, 10, 0});
    // The binary PCBoard family aside, a drop file that reads names a caller.
    const bool pcboardFamily = s.DropFileKind == 1 || s.DropFileKind == 2;
    if (!pcboardFamily && !glintra::dropfiles::CallerNameFault(s.UserName).empty()) {
      __builtin_trap();
    }
    s.TimeLeft = s.TimeLeftAtStart;
    glintra::WriteDropFile(s, glintra::DateTime{1996, 3, 15, 10, 40, 0});
  } catch (const glintra::DropFileMissing&) {
  } catch (const glintra::SilentEnd&) {
  } catch (const glintra::PcboardSysTooShort&) {
  } catch (const glintra::DamagedDropFile&) {
  } catch (const glintra::UnknownDropFileKind&) {
    __builtin_trap();  // every name used here has a reader and a writer rule
  } catch (const glintra::RunTimeError& e) {
    if (e.Number() == 5) __builtin_trap();  // the door's own fault, never the file's
  }
}

void PcboardFamily(std::string_view bytes) {
  const int which = bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]) & 3;
  Put(PathOf("PCBOARD.SYS"), which == 0 ? bytes : ValidPcbSys());
  Put(PathOf("USERS"), which == 1 ? bytes : ValidUsersFile());
  Put(PathOf("PCBOARD.DAT"), which == 2 ? bytes : ValidPcbDat());
  Put(PathOf("USERS.SYS"), which == 3 ? bytes : ValidUsersSys());
  ReadAndWrite(PathOf("PCBOARD.SYS"));
  Put(PathOf("PCBOARD.SYS"), which == 0 ? bytes : ValidPcbSys());
  ReadAndWrite(PathOf("USERS.SYS"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    unsetenv("PCBDAT");
    return true;
  }();
  (void)once;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const char* name : {"DOOR.SYS", "CALLINFO.BBS", "DORINFO1.DEF", "SFDOORS.DAT", "GTUSER.BBS",
                           "TRIBBS.SYS", "DOOR32.SYS"}) {
    Put(PathOf(name), bytes);
    ReadAndWrite(PathOf(name));
  }
  // USERINFO.DAT reads the DOOR.SYS beside it first: both hold the input.
  Put(PathOf("DOOR.SYS"), bytes);
  Put(PathOf("USERINFO.DAT"), bytes);
  ReadAndWrite(PathOf("USERINFO.DAT"));
  PcboardFamily(bytes);
  return 0;
}
