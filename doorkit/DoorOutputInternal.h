// Shared by the framework's own modules: the two output paths below
// DoorPrint.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Line.h"
#include "RunTimeError.h"

namespace glintra {

class WaitSet;

// Sends bytes to the caller (nothing without a line or after carrier loss);
// a carrier loss the send raises is delivered at once.
void SendToCaller(std::string_view bytes);

// Writes bytes through the local screen's interpreter (nothing when the
// runtime's FeedLocalScreen is off).
void LocalWrite(std::string_view bytes);
// Whether text goes to the local screen: it shows the caller's screen and
// is fed.
bool LocalTextShown();

// Recomputes NowMinute, MinutesInDoor, MinutesOnline and TimeLeft.
void UpdateTimeValues();

// The inactivity and time limits of WatchTime, without the idle refresh of
// the port; returns the idle seconds. May end the session.
int32_t WatchLimits();

// Gives the caller's line the door's clock, the watch it runs while a send
// waits for a caller who is slow to take output, and makes it hold what is
// sent until the door flushes it.
void WatchLine(Line& line);

// Every wait of the door starts here: the caller's line writes what it
// holds (what is due, on a paced line), and the wait is told what it needs
// for the rest (room to write, the moment of the next paced byte or of the
// stall limit). A carrier loss it raises is delivered by the next look at
// the line.
void FlushCallerLine(WaitSet& wait);

// Blocks until the line or the console has input, or timeoutMs passes (or
// earlier, when a key sequence, paced output or the line's carrier needs
// a look).
void WaitForInput(int timeoutMs, bool withConsole = true);

// Pauses like WaitSeconds; a key on the sysop's console ends it early.
void WaitSecondsOrKey(int seconds);

// Makes line the caller's line: the UTF-8 wrapper when --utf8 asked for it,
// the door's clock and the watch while a send waits (WatchLine), and the
// carrier handler.
void SetUpCallerLine(std::unique_ptr<Line> line);

// Appends a line to the error log PORTIVA.ERR in the current directory.
void AppendErrorLog(const std::string& line);

// The gallery's list: a directory holding it is a gallery.
inline constexpr const char* kGalleryListFile = "ANSIINFO.DAT";
bool InAGallery();  // the current directory

// Tells the sysop at once, before any pause, what ended the door: the line
// "WHAT (error N)" in syslog, and after "glintdoor: " on standard error
// unless that is the caller's line (when it is the terminal of the sysop's
// console, once the console has given it back). Outside a gallery a second
// line says that the current directory holds none, naming it (not for a
// bad command line: galleryNote false). Said once a run: the first call
// describes the end, later ones add nothing.
void SayFailure(const std::string& what, int errCode, bool galleryNote = true);
// The same for a command line the door cannot go on with: on standard
// error always (who the caller is was not settled yet), with the short
// usage after it when withUsage, and without the gallery note.
void SayCommandLineFailure(const std::string& what, int errCode, bool withUsage);

// The reason a run-time error gives about the file at path: its text
// without the name of that file in front.
std::string ReasonAbout(const RunTimeError& error, const std::string& path);

// Changes to the directory of --gallery, when given, before anything else
// is read; --dropfile and the configuration file are then taken from the
// directory the door was started in. A directory the door cannot enter is
// a bad command line.
void EnterGallery();
// A path of the command line as it is to be opened: a relative one taken
// from the directory the door was started in, once --gallery moved it.
std::string FromStartDirectory(const std::string& path);

// " 53 ": a number as the error log writes it, sign place and trailing blank.
std::string ErrorLogNumber(int value);

}  // namespace glintra
