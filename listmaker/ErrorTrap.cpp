/*
 * Runs a step again until it returns normally, turning run-time errors and failed allocations into
 * numbers for one shared trap.
 */
#include "ErrorTrap.h"

#include <new>

#include "Kclib31.h"
#include "RunTimeError.h"

namespace glintra {

int ErrorCount = 0;

namespace {
constexpr int kOutOfMemory = 7;
constexpr int kFatalErrorCount = 3;
constexpr int kExitAfterErrors = 1;
}  // namespace

void MakerErrorTrap(int errorNumber) {
  ++ErrorCount;
  // The count runs on across steps, and the third error throws before a box is shown.
  if (ErrorCount >= kFatalErrorCount) throw MakerEnd{kExitAfterErrors};
  ErrorBox(errorNumber);
}

void RunTrapped(const std::function<void()>& step) {
  for (;;) {
    int number = 0;
    try {
      step();
      return;
    } catch (const RunTimeError& e) {
      number = e.Number();
    } catch (const std::bad_alloc&) {
      number = kOutOfMemory;
    }
    MakerErrorTrap(number);
  }
}

}  // namespace glintra
