// Stand-ins until the socket line lands in platform/io (removed then).
#pragma once
#include <memory>
#include "Line.h"
namespace glintra {
struct SocketLineOptions {
  bool Telnet = true;
};
std::unique_ptr<Line> OpenSocketLine(int fd, const SocketLineOptions& options);
int ConnectLoopback(int port);
std::unique_ptr<Line> OpenSerialLineOnFd(int fd);
std::unique_ptr<Line> WithUtf8(std::unique_ptr<Line> inner);
}  // namespace glintra
