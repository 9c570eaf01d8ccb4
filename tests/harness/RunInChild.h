// Runs a piece of a test in a forked child, for what must not touch the test
// program itself: exits, signals, a lowered user id.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace glintra::test {

// Runs body in a forked child and returns its exit code (-1 when it did not
// exit normally). The child never returns into the test framework.
inline int RunInChild(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    int code = 1;
    try {
      code = body();
    } catch (...) {
      code = 99;
    }
    _exit(code);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The same as the user nobody (65534) when the tests run as root, for what
// root's rights would hide; as the current user otherwise.
inline int RunAsNobody(const std::function<int()>& body) {
  return RunInChild([&] {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 98;
    return body();
  });
}

}  // namespace glintra::test
