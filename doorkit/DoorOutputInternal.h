// Shared by the framework's own modules: the two output paths below
// DoorPrint.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "Line.h"

namespace glintra {

// Sends bytes to the caller (nothing without a line or after carrier loss);
// a carrier loss the send raises is delivered at once.
void SendToCaller(std::string_view bytes);

// Writes bytes through the local screen's interpreter.
void LocalWrite(std::string_view bytes);

// Recomputes NowMinute, MinutesInDoor, MinutesOnline and TimeLeft.
void UpdateTimeValues();

// Blocks until the line or the console has input, or timeoutMs passes.
void WaitForInput(int timeoutMs, bool withConsole = true);

// Pauses like WaitSeconds; a key on the sysop's console ends it early.
void WaitSecondsOrKey(int seconds);

// Makes line the caller's line: the UTF-8 wrapper when --utf8 asked for it,
// the door's clock for its waits, the time watch while a send waits, and
// the carrier handler.
void SetUpCallerLine(std::unique_ptr<Line> line);

// WatchTime as a send that waits for the caller runs it: limits only, the
// line is never refreshed from inside its own send.
void WatchTimeDuringSend();

// Appends a line to the error log PORTIVA.ERR in the current directory.
void AppendErrorLog(const std::string& line);

// " 53 ": a number as the error log writes it, sign place and trailing blank.
std::string ErrorLogNumber(int value);

}  // namespace glintra
