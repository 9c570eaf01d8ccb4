// glintmak's command line: no words runs the list maker's form; --add,
// --list, --remove, --check, --help and --version do their work and end.
#pragma once

#include <optional>

namespace glintra {

// The exit code when the command line asked for something that ends the
// program (a list command, a check, the help, the version, a usage error);
// nullopt when the form is to run.
std::optional<int> RunGlintMakOptions(int argc, char** argv);

}  // namespace glintra
