// A small door on the framework alone, for the end-to-end tests: it asks
// the caller's terminal for ANSI, asks a name at a fixed place, greets the
// caller, shows a file when asked and leaves through EndSession. The names
// OOM and BUG make it fail the two ways a program can beyond a run-time
// error.
#include <new>
#include <stdexcept>

#include "Door.h"

using namespace glintra;

int main(int argc, char** argv) {
  return RunDoor(argc, argv, [] {
    auto& s = Session();
    s.ProgramTitle = "Prompt Door";
    s.ProgramVersion = "  Version 1.0";
    StartSession();
    DetectTerminal();
    DoorCls(0);
    DoorPrint("Prompt Door", 14, 1, 0, 0, 2, 0, 1, 1, 0, 0);
    DoorInput(20, 0, 15, 0, 0, "Your name: ", 10, 0, 5, 10, 1);
    const std::string name = s.Answer;
    if (name == "OOM") throw std::bad_alloc();  // the door runs out of memory
    if (name == "BUG") throw std::out_of_range("a fault of the door");
    DoorPrint("Hello, @" + name + "@!", 7, 0, 0, 0, 7, 10, 1, 0, 0, 1);
    DoorInput(1, 0, 7, 0, 1, "Show a file (Y/N)? ", 13, 0, 9, 10, 1);
    if (s.Answer == "Y" || s.Answer == "y") {
      DoorCls(0);
      ShowTextFile("SHOWME.TXT");
    }
    PressEnter();
    EndSession("Y");
  });
}
