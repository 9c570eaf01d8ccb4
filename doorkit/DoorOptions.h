// The options a BBS of today passes in front of the historic command-line
// words: the gallery to work in, the drop file itself, the node, the names
// of the BBS and the sysop, a socket to talk on, and the caller's character
// set.
#pragma once

#include <string>
#include <vector>

namespace glintra {

struct StartOptions {
  std::string Gallery;  // --gallery: the directory to work in ("": where started)
  bool HasDropFile = false;
  std::string DropFile;  // --dropfile: the drop file itself
  bool HasNode = false;
  int Node = 0;  // --node
  bool HasBbs = false;
  std::string Bbs;  // --bbs
  bool HasSysop = false;
  std::string Sysop;    // --sysop "FIRST LAST"
  int SocketFd = -1;    // --socket: an inherited, connected socket
  int ConnectPort = 0;  // --connect: 127.0.0.1:PORT
  int Telnet = -1;      // --telnet 1, --no-telnet 0, -1: the line's default
  bool Utf8 = false;    // --utf8
  int Baud = 0;         // --baud: the caller's line paced to this many bits a second; 0: off
  bool Local = false;   // --local: as the word LOCAL
};

enum class OptionsOutcome { Run, Help, Version, Usage };

struct ParsedOptions {
  OptionsOutcome Outcome = OptionsOutcome::Run;
  StartOptions Options;
  // The historic words left for the old scan, joined by blanks.
  std::string Words;
  // Why the command line was refused (Usage).
  std::string Error;
};

// Reads the options (getopt_long, stopping at the first word that is not an
// option) and leaves the rest of the line as it was given. An option after
// the historic words is refused, since the old scan would read it as a word.
ParsedOptions ParseDoorOptions(int argc, char** argv);

// The texts --help and --version print, and the short usage of a refusal.
std::string DoorHelpText();
std::string DoorVersionText();
std::string DoorUsageText();

}  // namespace glintra
