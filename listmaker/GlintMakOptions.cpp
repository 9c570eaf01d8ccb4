#include "GlintMakOptions.h"

#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "GalleryCheck.h"

#ifndef GLINTRA_VERSION
#error "GLINTRA_VERSION comes from the project's version in CMakeLists.txt"
#endif

namespace glintra {

namespace {

constexpr const char* kUsage =
    "Usage: glintmak             edit ANSIINFO.DAT in the current directory\n"
    "       glintmak --check [DIR]\n"
    "       glintmak --help | --version\n";

constexpr const char* kHelp =
    "glintmak, the list maker of the Glintra gallery door.\n"
    "\n"
    "Without options: a full-screen form (80 x 25 or larger) of the 100 names of\n"
    "ANSIINFO.DAT in the current directory. F1 help, F3 save, F10 leave.\n"
    "\n"
    "  -c, --check [DIR]  check the gallery in DIR (default: the current directory)\n"
    "                     as the door will show it: one line per list entry, then\n"
    "                     warnings; exit 1 when a screen is missing or a file is\n"
    "                     damaged. Writes nothing.\n"
    "  -h, --help         print this help and exit\n"
    "  -V, --version      print the version and exit\n"
    "\n"
    "See glintmak(1), glintdoor(1) and glintra(5).\n";

int UsageError(const char* problem) {
  if (problem) std::cerr << "glintmak: " << problem << "\n";
  std::cerr << kUsage << "Try 'glintmak --help' for more information.\n";
  return 2;
}

}  // namespace

std::optional<int> RunGlintMakOptions(int argc, char** argv) {
  static const option kOptions[] = {
      {"check", no_argument, nullptr, 'c'},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {nullptr, 0, nullptr, 0},
  };
  bool check = false;
  opterr = 1;  // getopt names an unknown option itself
  for (int c; (c = getopt_long(argc, argv, "chV", kOptions, nullptr)) != -1;) {
    switch (c) {
      case 'c':
        check = true;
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
  }
  const int operands = argc - optind;
  if (!check) {
    if (operands == 0) return std::nullopt;
    return UsageError("the list maker takes no words; a directory goes with --check");
  }
  if (operands > 1) return UsageError("--check takes one directory");
  if (operands == 1 && chdir(argv[optind]) != 0) {
    std::cerr << "glintmak: " << argv[optind] << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  return CheckGallery(std::cout);
}

}  // namespace glintra
