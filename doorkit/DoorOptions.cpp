/*
 * Turns the door's command line into a ParsedOptions value and holds the texts for usage, help and
 * version. ParseDoorOptions walks the leading options with getopt_long, checks numeric arguments
 * through WholeNumber, then joins the remaining words into one string. It prints nothing itself:
 * the outcome field tells the caller whether to run, show a text or report the refusal. The parser
 * works through getopt's global variables, so two calls must not overlap.
 */
#include "DoorOptions.h"

#include <getopt.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#ifndef GLINTRA_VERSION
// Used only when the build does not define a version of its own.
#define GLINTRA_VERSION "0.0.0"
#endif

namespace glintra {

namespace {

// These options have no short letter. Numbering starts at 256, above every character code, so none
// can collide with a letter in the parser's switch.
enum LongOnly {
  kBbs = 256,
  kSysop,
  kConnect,
  kTelnet,
  kNoTelnet,
  kUtf8,
  kBaud,
};

// With a null flag pointer getopt_long returns the last column, so --node and -N reach the same
// case. The all-zero row ends the table and must stay last.
const option kLongOptions[] = {
    {"gallery", required_argument, nullptr, 'G'},
    {"dropfile", required_argument, nullptr, 'D'},
    {"node", required_argument, nullptr, 'N'},
    {"bbs", required_argument, nullptr, kBbs},
    {"sysop", required_argument, nullptr, kSysop},
    {"socket", required_argument, nullptr, 'S'},
    {"connect", required_argument, nullptr, kConnect},
    {"telnet", no_argument, nullptr, kTelnet},
    {"no-telnet", no_argument, nullptr, kNoTelnet},
    {"utf8", no_argument, nullptr, kUtf8},
    {"baud", required_argument, nullptr, kBaud},
    {"local", no_argument, nullptr, 'L'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// A whole decimal number from low to high, nothing else in the text.
bool WholeNumber(const char* text, long low, long high, int& out) {
  // Without this test empty text would pass as 0 wherever 0 is in range, because strtol would stop
  // at once on the terminator.
  if (text == nullptr || *text == '\0') return false;
  // strtol sets errno on overflow but does not clear it on success, so an older error would spoil
  // a good number.
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  // For "12x" strtol yields 12 but leaves end on the x, so the text is refused. On any refusal out
  // keeps its former value.
  if (errno != 0 || *end != '\0' || value < low || value > high) return false;
  out = static_cast<int>(value);
  return true;
}

}  // namespace

std::string DoorUsageText() {
  return "Usage: glintdoor [OPTION]... [CONFIGFILE] [/FD] [/n] [%IRQ%]\n"
         "       glintdoor [OPTION]... LOCAL\n"
         "Try 'glintdoor --help' for more information.\n";
}

// The synopsis, the baud range and the telnet defaults are written out by hand here, so a change
// in the parser or in DoorUsageText needs the same change in this text.
std::string DoorHelpText() {
  return "Usage: glintdoor [OPTION]... [CONFIGFILE] [/FD] [/n] [%IRQ%]\n"
         "       glintdoor [OPTION]... LOCAL\n"
         "Glintra, a gallery of ANSI screens, as a BBS door.\n"
         "\n"
         "Options come first; the configuration file and the words after it follow.\n"
         "  -G, --gallery DIR    work in the gallery DIR; paths on the command line are\n"
         "                       taken from the directory the door was started in\n"
         "  -D, --dropfile PATH  the drop file the BBS wrote (no configuration file\n"
         "                       needed); its name picks the format, DOOR32.SYS included\n"
         "  -N, --node N         the node number, for drop files that carry none\n"
         "      --bbs NAME       the BBS name (default: the drop file's, else \"the BBS\")\n"
         "      --sysop \"FIRST LAST\"  the sysop's name (default: Sysop)\n"
         "  -S, --socket FD      the caller is on the inherited, connected socket FD\n"
         "      --connect PORT   connect to 127.0.0.1:PORT and talk to the caller there\n"
         "      --telnet         the socket carries telnet (default for --socket and\n"
         "                       DOOR32.SYS comm type 2)\n"
         "      --no-telnet      the socket is raw (default for --connect)\n"
         "      --utf8           the caller's terminal is UTF-8\n"
         "      --baud BPS       deliver to the caller at BPS bits a second (300 to\n"
         "                       115200), as a modem would; a key skips the screen\n"
         "  -L, --local          a local session for the sysop (as the word LOCAL)\n"
         "  -h, --help           show this help and exit\n"
         "  -V, --version        show the version and exit\n"
         "\n"
         "Without --dropfile the first word names the configuration file (drop-file path,\n"
         "BBS name, sysop's first and last name). /FD: the caller is on the standard\n"
         "streams. LOCAL: a local session.\n"
         "\n"
         "Exit codes: 0 an orderly end, 1 a run-time error, 2 a bad command line,\n"
         "3 no configuration or no known drop-file name, 4 a damaged drop file.\n"
         "Errors are said on standard error and in syslog, and logged in PORTIVA.ERR\n"
         "in the gallery.\n";
}

std::string DoorVersionText() {
  return std::string("glintdoor (Glintra) ") + GLINTRA_VERSION + "\n";
}

ParsedOptions ParseDoorOptions(int argc, char** argv) {
  ParsedOptions parsed;
  StartOptions& o = parsed.Options;
  // Returns a copy of parsed, including whatever options were stored before the refusal; callers
  // must look at Outcome first.
  auto refuse = [&](const std::string& why) {
    parsed.Outcome = OptionsOutcome::Usage;
    parsed.Error = why;
    return parsed;
  };
  // getopt keeps its place in globals: start it afresh ("+": stop at the
  // first word that is not an option; ":": report a missing argument
  // ourselves, so every refusal has one message).
  optind = 0;
  // Keeps getopt from printing its own message for an unknown option.
  opterr = 0;
  int c = 0;
  bool help = false, version = false;
  while ((c = getopt_long(argc, argv, "+:G:D:N:S:LhV", kLongOptions, nullptr)) != -1) {
    // Null for options that take no argument, so only the cases declared with one may use it.
    const char* arg = optarg;
    switch (c) {
      case 'G':
        o.Gallery = arg;
        // An empty directory is refused because an empty Gallery already means that the option was
        // not given.
        if (o.Gallery.empty()) return refuse("--gallery needs a directory");
        break;
      case 'D':
        o.HasDropFile = true;
        o.DropFile = arg;
        if (o.DropFile.empty()) return refuse("--dropfile needs a path");
        break;
      case 'N':
        if (!WholeNumber(arg, 1, 32767, o.Node))
          return refuse("--node needs a number from 1 to 32767");
        o.HasNode = true;
        break;
      case kBbs:
        // The flag separates an empty name given on purpose from no name at all; --sysop works the
        // same way.
        o.HasBbs = true;
        o.Bbs = arg;
        break;
      case kSysop:
        o.HasSysop = true;
        o.Sysop = arg;
        break;
      case 'S':
        // Descriptor 0 is valid, which is why -1 marks an absent socket.
        if (!WholeNumber(arg, 0, INT_MAX, o.SocketFd)) {
          return refuse("--socket needs a descriptor number");
        }
        break;
      case kConnect:
        if (!WholeNumber(arg, 1, 65535, o.ConnectPort)) {
          return refuse("--connect needs a port from 1 to 65535");
        }
        break;
      case kTelnet:
        // When --telnet and --no-telnet both appear, the later one wins.
        o.Telnet = 1;
        break;
      case kNoTelnet:
        o.Telnet = 0;
        break;
      case kUtf8:
        o.Utf8 = true;
        break;
      case kBaud:
        if (!WholeNumber(arg, 300, 115200, o.Baud)) {
          return refuse("--baud needs a speed from 300 to 115200 bits a second");
        }
        break;
      case 'L':
        o.Local = true;
        break;
      case 'h':
        help = true;
        break;
      case 'V':
        version = true;
        break;
      case ':':
        // The option lacking its argument was the last word, and getopt has already stepped past
        // it, so it sits just before optind.
        return refuse(std::string("option '") + argv[optind - 1] + "' needs an argument");
      default:
        return refuse(std::string("unknown option '") + argv[optind - 1] + "'");
    }
  }
  // Checked after the loop, so "--help --node 0" is still refused for the node. Help wins over
  // version, and both skip the checks below.
  if (help) {
    parsed.Outcome = OptionsOutcome::Help;
    return parsed;
  }
  if (version) {
    parsed.Outcome = OptionsOutcome::Version;
    return parsed;
  }
  // Tests against the unset values, -1 for the socket and 0 for the port.
  if (o.SocketFd >= 0 && o.ConnectPort > 0)
    return refuse("--socket and --connect exclude each other");
  // For "glintdoor -N 2 door.cfg /FD" optind is 3 and Words becomes "door.cfg /FD". The first word
  // is exempt from the dash test, since it may follow a "--".
  for (int i = optind; i < argc; ++i) {
    const std::string word = argv[i];
    // The historic words never start with '-': an option here would be
    // read as a word (or ignored) by the old scan, so it is refused.
    if (i > optind && word.size() > 1 && word[0] == '-') {
      return refuse("option '" + word + "' after the configuration file: options come first");
    }
    if (!parsed.Words.empty()) parsed.Words += ' ';
    parsed.Words += word;
  }
  // Outcome still has its default, Run, as every other result returned earlier.
  return parsed;
}

}  // namespace glintra
