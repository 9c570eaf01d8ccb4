// KCLIB31: the list maker's small utility module.
#pragma once

#include <string>

namespace glintra {

// The error box's message for a run-time error number, e.g.
// "Disk full.  Code  61".
std::string ErrorMessage(int errorNumber);

// The modal "DOS ERROR" box with the message and a drawn OK button; returns
// after any key.
void ErrorBox(int errorNumber);

}  // namespace glintra
