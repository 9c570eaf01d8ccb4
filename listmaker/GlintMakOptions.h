// glintmak's command line: no words runs the list maker's form; --check,
// --help and --version print and end.
#pragma once

#include <optional>

namespace glintra {

// The exit code when the command line asked for something that ends the
// program (a check, the help, the version, a usage error); nullopt when the
// form is to run.
std::optional<int> RunGlintMakOptions(int argc, char** argv);

}  // namespace glintra
