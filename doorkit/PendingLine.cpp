/*
 * Three of these functions throw run-time error 68 whatever they are given; WithUtf8 passes
 * ownership straight back, unchanged.
 */
#include "PendingLine.h"
#include "RunTimeError.h"
namespace glintra {
std::unique_ptr<Line> OpenSocketLine(int, const SocketLineOptions&) { throw RunTimeError(68); }
int ConnectLoopback(int) { throw RunTimeError(68); }
std::unique_ptr<Line> OpenSerialLineOnFd(int) { throw RunTimeError(68); }
std::unique_ptr<Line> WithUtf8(std::unique_ptr<Line> inner) { return inner; }
}  // namespace glintra
