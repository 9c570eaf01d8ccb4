/*
 * Parses glintmak's command line and either runs the command asked for or tells the caller to open
 * the form. The option loop settles on one mode, the words left over become its arguments, and a
 * switch checks their number before handing them to the list commands or the gallery check. Help
 * and version print and return from inside the loop. Usage errors give exit code 2.
 */
#include "GlintMakOptions.h"

#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "GalleryCheck.h"
#include "ListCommands.h"

#ifndef GLINTRA_VERSION
#error "GLINTRA_VERSION comes from the project's version in CMakeLists.txt"
#endif

namespace glintra {

namespace {

// Shared by the help, which goes to standard output, and by usage errors, which go to standard
// error.
constexpr const char* kUsage =
    "Usage: glintmak             edit ANSIINFO.DAT in the current directory\n"
    "       glintmak --add FILE...\n"
    "       glintmak --list | --remove NAME...\n"
    "       glintmak --check [DIR]\n"
    "       glintmak --help | --version\n";

constexpr const char* kHelp =
    "glintmak, the list maker of the Glintra gallery door.\n"
    "\n"
    "Without options: a full-screen form (80 x 25 or larger) of the 100 names of\n"
    "ANSIINFO.DAT in the current directory. F1 help, F3 save, F10 leave.\n"
    "\n"
    "  -a, --add FILE...     add screens to the list in the current directory:\n"
    "                        a NAME.ANS of the gallery is listed as NAME; a screen\n"
    "                        file from elsewhere is copied in as NAME.ANS, NAME\n"
    "                        made a DOS name; an art pack (zip, 7z, rar, lha, tar)\n"
    "                        adds its .ANS, .ASC and .ICE members. One line per\n"
    "                        file; nothing changes unless all of them go in.\n"
    "  -l, --list            print the list: number and name, one a line\n"
    "  -r, --remove NAME...  take names out of the list (the files stay)\n"
    "  -c, --check [DIR]     check the gallery in DIR (default: the current\n"
    "                        directory) as the door will show it: one line per\n"
    "                        entry, then warnings; exit 1 when a screen is missing\n"
    "                        or a file is damaged. Writes nothing.\n"
    "  -h, --help            print this help and exit\n"
    "  -V, --version         print the version and exit\n"
    "\n"
    "See glintmak(1), glintdoor(1) and glintra(5).\n";

// problem is null when getopt has already printed its own message, so only the usage follows.
int UsageError(const char* problem) {
  if (problem) std::cerr << "glintmak: " << problem << "\n";
  std::cerr << kUsage << "Try 'glintmak --help' for more information.\n";
  return 2;
}

enum class Mode { Form, Add, List, Remove, Check };

}  // namespace

// nullopt comes back in just one case: no mode was chosen and no words are left.
std::optional<int> RunGlintMakOptions(int argc, char** argv) {
  // No option takes an argument of its own, not even --add, so several files can follow as plain
  // words. Each long option returns the letter of its short form, so one switch handles both.
  static const option kOptions[] = {
      {"add", no_argument, nullptr, 'a'},
      {"list", no_argument, nullptr, 'l'},
      {"remove", no_argument, nullptr, 'r'},
      {"check", no_argument, nullptr, 'c'},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {nullptr, 0, nullptr, 0},
  };
  // Form doubles as "nothing asked yet", which the test for a second mode relies on.
  Mode mode = Mode::Form;
  opterr = 1;  // getopt names an unknown option itself
  for (int c; (c = getopt_long(argc, argv, "alrchV", kOptions, nullptr)) != -1;) {
    Mode asked = Mode::Form;
    switch (c) {
      case 'a':
        asked = Mode::Add;
        break;
      case 'l':
        asked = Mode::List;
        break;
      case 'r':
        asked = Mode::Remove;
        break;
      case 'c':
        asked = Mode::Check;
        break;
      case 'h':
        std::cout << kUsage << "\n" << kHelp;
        return 0;
      case 'V':
        std::cout << "glintmak (Glintra) " << GLINTRA_VERSION << "\n";
        return 0;
      default:
        return UsageError(nullptr);
    }
    // Repeating the same option is accepted; a different one is refused, so --list --list passes
    // and --list --check does not.
    if (mode != Mode::Form && mode != asked) {
      return UsageError("--add, --list, --remove and --check go one at a time");
    }
    mode = asked;
  }
  // After the loop optind is the index of the first word that is not an option: "--add A.ANS
  // B.ANS" leaves the two file names.
  const std::vector<std::string> words(argv + optind, argv + argc);
  switch (mode) {
    case Mode::Form:
      if (words.empty()) return std::nullopt;
      return UsageError(
          "the list maker takes no words; a directory goes with --check, files with --add");
    case Mode::Add:
      if (words.empty()) return UsageError("--add takes one or more files");
      return AddScreens(words, std::cout, std::cerr);
    case Mode::List:
      if (!words.empty()) return UsageError("--list takes no words");
      return ListScreens(std::cout, std::cerr);
    case Mode::Remove:
      if (words.empty()) return UsageError("--remove takes one or more names");
      return RemoveScreens(words, std::cout, std::cerr);
    case Mode::Check:
      break;
  }
  if (words.size() > 1) return UsageError("--check takes one directory");
  // CheckGallery looks in the current directory, so DIR has to be entered first. This changes the
  // directory of the whole process, which is harmless only because the program ends after the
  // check. Failure gives 1, not the 2 of a usage error.
  if (words.size() == 1 && chdir(words.front().c_str()) != 0) {
    std::cerr << "glintmak: " << words.front() << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  return CheckGallery(std::cout);
}

}  // namespace glintra
