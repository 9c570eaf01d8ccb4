// A small door for the sysop-key tests: a coloured screen with blinking
// text, then lines read at row 20 until the caller says Q. The sysop's keys
// are served while it waits, as in every door.
#include "Door.h"

using namespace glintra;

int main(int argc, char** argv) {
  return RunDoor(argc, argv, [] {
    auto& s = Session();
    s.ProgramTitle = "Sysop Door";
    s.ProgramVersion = "  Version 1.0";
    StartSession();
    DetectTerminal();
    DoorCls(0);
    DoorPrint("Sysop Door", 14, 1, 0, 0, 2, 0, 0, 1, 0, 0);
    DoorPrint("NEW!", 12, 0, 1, 0, 4, 10, 0, 0, 0, 0);
    DoorPrint("in colour", 3, 4, 0, 0, 5, 10, 0, 0, 0, 0);
    DoorPrint(std::string(79, '\xb1'), 2, 1, 0, 0, 22, 1, 0, 0, 0, 0);
    for (;;) {
      DoorInput(40, 0, 15, 0, 0, "Say: ", 10, 0, 20, 1, 1);
      if (s.Answer == "Q" || s.Answer == "q") EndSession("Y");
      ClrEol(21, 1, 0);
      DoorPrint("You said: " + s.Answer, 7, 0, 0, 0, 21, 1, 0, 0, 0, 0);
    }
  });
}
