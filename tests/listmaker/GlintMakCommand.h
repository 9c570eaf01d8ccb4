// Runs glintmak as a shell runs it, for its command-line modes (--add,
// --list, --remove, --check): in a directory, its output caught whole.
#pragma once

#include <string>
#include <vector>

namespace glintra::test {

struct RunResult {
  int Code = -1;  // -1 when it did not exit by itself in time
  std::string Out, Err;
};

struct RunOptions {
  std::string Program = GLINTMAK_PATH;
  std::vector<std::string> Prefix;  // a command that runs it (prlimit ..., setpriv ...)
  // A program that hangs is killed after this long: only a fault waits for it.
  int TimeoutMs = 20000;
};

RunResult RunGlintMak(const std::string& dir, const std::vector<std::string>& args,
                      const RunOptions& options = {});

// A copy of glintmak that the user nobody may run, made once: the build may
// lie under a directory only its owner may enter (root's home, a checkout in
// a mktemp -d directory).
const std::string& GlintMakForNobody();

// The command that runs a program as nobody when the tests run as root;
// empty otherwise (the program then runs as the current user).
std::vector<std::string> AsNobodyPrefix();

}  // namespace glintra::test
