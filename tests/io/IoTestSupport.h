// Scratch directories and forked children for the io tests.
#pragma once

#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "Line.h"
#include "RunInChild.h"
#include "TempDir.h"

namespace glintra {

using test::FileBytes;
using test::RunAsNobody;
using test::RunInChild;
using test::TempDir;

// Up to n bytes that fd delivers within a few seconds.
inline std::string ReadFd(int fd, size_t n) {
  std::string got;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (got.size() < n && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[512];
    ssize_t r = read(fd, buf, std::min(sizeof buf, n - got.size()));
    if (r <= 0) break;
    got.append(buf, static_cast<size_t>(r));
  }
  return got;
}

// Up to n bytes that the line delivers within a few seconds.
inline std::string ReadLine(Line& line, size_t n) {
  std::string got;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (got.size() < n && std::chrono::steady_clock::now() < deadline) {
    if (!line.CharReady()) {
      if (line.PollFd() < 0) break;
      pollfd p{line.PollFd(), POLLIN, 0};
      poll(&p, 1, 100);
      continue;
    }
    got += static_cast<char>(line.ReadChar());
  }
  return got;
}

}  // namespace glintra
