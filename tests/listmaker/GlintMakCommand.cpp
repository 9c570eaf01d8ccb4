/*
 * Runs a program in a child process, its output going to files in a scratch directory, and returns
 * its exit code and both outputs. The other two functions serve runs under user id 65534: one
 * gives a path that user can execute, the other the words to put before the program.
 */
#include "GlintMakCommand.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "TempDir.h"

namespace glintra::test {

RunResult RunGlintMak(const std::string& dir, const std::vector<std::string>& args,
                      const RunOptions& options) {
  TempDir scratch;
  const std::string out = scratch / "out", err = scratch / "err";
  std::vector<std::string> words = options.Prefix;
  words.push_back(options.Program);
  words.insert(words.end(), args.begin(), args.end());
  // The pointers lead into the strings of words, so words must not change until execvp has used
  // them.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int i = open("/dev/null", O_RDONLY);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    // Setup failures exit with 97 and a failed exec with 96, so both reach the caller as ordinary
    // exit codes.
    if (i < 0 || o < 0 || e < 0 || dup2(i, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 ||
        chdir(dir.c_str()) != 0) {
      _exit(97);
    }
    execvp(argv[0], argv.data());
    _exit(96);
  }
  RunResult r;
  if (pid < 0) return r;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(options.TimeoutMs);
  int status = 0;
  pid_t done = 0;
  while ((done = waitpid(pid, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // A child killed here, or ended by a signal, leaves Code at -1; output written before that is
  // still returned.
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  } else if (done == pid && WIFEXITED(status)) {
    r.Code = WEXITSTATUS(status);
  }
  r.Out = FileBytes(out);
  r.Err = FileBytes(err);
  return r;
}

const std::string& GlintMakForNobody() {
  static TempDir place;
  static const std::string copy = [] {
    const std::string path = place / "glintmak";
    std::filesystem::copy_file(GLINTMAK_PATH, path);
    chmod(place.Path().c_str(), 0755);
    chmod(path.c_str(), 0755);
    return path;
  }();
  return copy;
}

std::vector<std::string> AsNobodyPrefix() {
  if (geteuid() != 0) return {};
  return {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
}

}  // namespace glintra::test
