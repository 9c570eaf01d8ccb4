/*
 * Drives a door's line over a socket from both ends: a test writes bytes as the caller, takes keys
 * from the line, and reads what was sent back. The parameterized tests run over a Unix socket pair
 * and over TCP on loopback. Telnet tests first read the opening offers, so that later reads at the
 * caller's end see just the answers. Carrier losses are counted by a handler, and tests call
 * DeliverCarrier before they check the count. The line closes the door's descriptor, while the
 * caller's is left to the test or fixture.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "IoTestSupport.h"
#include "Line.h"
#include "RunTimeError.h"

namespace glintra {
namespace {

using namespace std::string_literals;

// Telnet bytes, written out.
constexpr char IAC = '\xff', SB = '\xfa', SE = '\xf0';
constexpr char WILL = '\xfb', WONT = '\xfc', DO = '\xfd', DONT = '\xfe';
constexpr char kEcho = 1, kSga = 3, kTtype = 24, kNaws = 31, kBinary = 0, kLinemode = 34;

// Builds the string from a list of three chars, not from a C string, because kBinary is 0 and
// would otherwise end the text early.
std::string Cmd(char verb, char option) { return std::string{IAC, verb, option}; }

// What the door sends first on a telnet line: to echo, to go without
// go-ahead, and binary both ways.
const std::string kOffers =
    Cmd(WILL, kEcho) + Cmd(WILL, kSga) + Cmd(WILL, kBinary) + Cmd(DO, kBinary);
// Its answer to Are You There.
constexpr const char* kAreYouThere = "\r\n[Glintra: yes]\r\n";

// A listening socket on 127.0.0.1 at a port the kernel picks.
struct Listener {
  Listener() {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd, 4);
    socklen_t length = sizeof a;
    // The address was bound with port 0, so the chosen port is known only by asking the socket,
    // which gives it in network byte order.
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    port = ntohs(a.sin_port);
  }
  ~Listener() { Stop(); }
  void Stop() {
    if (fd >= 0) close(fd);
    // Marks the socket as closed, so that the destructor after a Stop does not close a number that
    // may since belong to another file.
    fd = -1;
  }
  int Accept() { return accept4(fd, nullptr, nullptr, SOCK_CLOEXEC); }
  int fd = -1;
  int port = 0;
};

// The two ends of a caller's connection: the door's and the caller's.
struct Connection {
  int door = -1;
  int caller = -1;
};

enum class Kind { SocketPair, Loopback };

// If the socket pair cannot be made, both ends stay -1, which SetUp's assertions catch.
Connection Connect(Kind kind) {
  Connection c;
  if (kind == Kind::SocketPair) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) == 0) {
      c.door = sv[0];
      c.caller = sv[1];
    }
  } else {
    Listener listener;
    // Connecting before accepting works in one thread because the kernel completes the connection
    // into the listen queue. The listener closes at the end of this block, but the accepted
    // connection lives on.
    c.door = ConnectLoopback(listener.port);
    c.caller = listener.Accept();
  }
  return c;
}

// Waits until the door's end has nothing unread left and the line holds no
// byte: everything the caller wrote has gone through the line.
std::string TakeAll(Line& line, int doorFd) {
  std::string got;
  // Bytes that are only telnet commands yield no key, so a false CharReady does not prove that the
  // input is used up; FIONREAD asks the kernel what is still unread. The limit of 1000 rounds
  // keeps a stuck line from hanging the test.
  for (int rounds = 0; rounds < 1000; ++rounds) {
    while (line.CharReady()) got += static_cast<char>(line.ReadChar());
    int unread = 0;
    ioctl(doorFd, FIONREAD, &unread);
    if (unread == 0) break;
  }
  return got;
}

// The door's answers: the expected count of bytes (waited for), and any
// byte beyond them that is there at once.
std::string Answers(int callerFd, size_t expected) {
  std::string got = ReadFd(callerFd, expected);
  pollfd p{callerFd, POLLIN, 0};
  // A timeout of 0 never waits: it picks up an unwanted extra answer if one is there, without
  // delaying the tests that expect none.
  while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0) {
    char buf[256];
    ssize_t n = read(callerFd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

void WriteAll(int fd, const std::string& bytes) {
  // A short write counts as a failure. ASSERT leaves only this helper, so the calling test still
  // runs on.
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

class SocketLineTest : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    c = Connect(GetParam());
    ASSERT_GE(c.door, 0);
    ASSERT_GE(c.caller, 0);
  }
  void TearDown() override {
    // The door's end is not closed here because the line opened on it does that. Closing leaves
    // the number in c, which matters to a test that calls TearDown itself.
    if (c.caller >= 0) close(c.caller);
  }
  std::unique_ptr<Line> Open(bool telnet) {
    SocketLineOptions options;
    options.Telnet = telnet;
    auto line = OpenSocketLine(c.door, options);
    line->SetCarrierHandler([this] { ++losses; });
    line->EnableCarrierEvent(true);
    return line;
  }
  // A telnet line whose opening offers the caller has read already.
  std::unique_ptr<Line> OpenTelnet() {
    auto line = Open(true);
    EXPECT_EQ(ReadFd(c.caller, kOffers.size()), kOffers);
    return line;
  }
  void CloseCaller() {
    close(c.caller);
    // The -1 tells TearDown there is nothing left to close, and tells a looping test to connect
    // again.
    c.caller = -1;
  }
  Connection c;
  int losses = 0;
};

std::string AllBytes() {
  std::string bytes;
  // Counts in an int, since an 8-bit counter could never reach 256. The result includes NUL, CR
  // and 0xFF, which a telnet line would treat specially.
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

TEST_P(SocketLineTest, WithoutTelnetEveryByteGoesBothWaysUnchanged) {
  auto line = Open(false);
  const std::string bytes = AllBytes();
  WriteAll(c.caller, bytes);
  EXPECT_EQ(ReadLine(*line, bytes.size()), bytes);
  line->SendString(bytes);
  EXPECT_EQ(ReadFd(c.caller, bytes.size()), bytes);
  EXPECT_FALSE(line->NoCarrier());
  EXPECT_EQ(Answers(c.caller, 0), "");  // no negotiation of any kind
  int columns = 0, rows = 0;
  EXPECT_FALSE(line->WindowSize(columns, rows));
}

TEST_P(SocketLineTest, TelnetOutputDoublesIac) {
  auto line = OpenTelnet();
  line->SendString(
      "a\xff"
      "b\xff\xff");
  // Five bytes were sent and three of them are 0xFF, so the caller must receive 5 + 3 = 8.
  EXPECT_EQ(ReadFd(c.caller, 8),
            "a\xff\xff"
            "b\xff\xff\xff\xff");
}

// What the caller sends, cut into the reads the door makes, and the keys
// that must come out; then what the door must have answered.
struct TelnetCase {
  const char* name;
  // Each entry is written after the line has taken the one before, so a command split over two
  // entries reaches the parser in two pieces.
  std::vector<std::string> reads;
  std::string keys;
  std::string answers;
};

TEST_P(SocketLineTest, TelnetCommandsNeverBecomeKeys) {
  const std::string naws = std::string{IAC, SB, kNaws, 0, 80, 0, 24, IAC, SE};
  // Puts a key on each side of the nine-byte report, making eleven reads of one byte. Only "km"
  // may come out; a leaked width byte, for example, would show as 'P', which is 80.
  std::vector<std::string> nawsByBytes = {"k"};
  for (char b : naws) nawsByBytes.push_back(std::string(1, b));
  nawsByBytes.push_back("m");
  const TelnetCase cases[] = {
      {"plain keys", {"abc"}, "abc", ""},
      {"IAC IAC is one 0xFF",
       {"a\xff\xff"
        "b"},
       "a\xff"
       "b",
       ""},
      {"IAC IAC split",
       {"a\xff",
        "\xff"
        "b"},
       "a\xff"
       "b",
       ""},
      {"CR NUL", {"x\r"s + '\0' + "y"}, "x\ry", ""},
      {"CR LF", {"1\r\n2"}, "1\r2", ""},
      {"CR, then NUL in the next read", {"\r", "\0z"s}, "\rz", ""},
      {"CR CR stays two", {"\r\r"}, "\r\r", ""},
      {"a lone LF stays", {"\n"}, "\n", ""},
      {"answers to the offers", {"a" + Cmd(DO, kEcho) + "b" + Cmd(DO, kSga) + "c"}, "abc", ""},
      {"the caller's yes to binary both ways needs no answer",
       {Cmd(WILL, kBinary) + "q" + Cmd(DO, kBinary)},
       "q",
       ""},
      {"the caller's no to binary needs no answer",
       {Cmd(DONT, kBinary) + "r" + Cmd(WONT, kBinary)},
       "r",
       ""},
      {"NAWS accepted", {Cmd(WILL, kNaws) + "w"}, "w", Cmd(DO, kNaws)},
      {"the caller's echo refused", {Cmd(WILL, kEcho)}, "", Cmd(DONT, kEcho)},
      {"unknown options refused",
       {"1" + Cmd(WILL, kTtype) + "2" + Cmd(DO, kLinemode) + "3"},
       "123",
       Cmd(DONT, kTtype) + Cmd(WONT, kLinemode)},
      {"DONT and WONT of what is off need no answer",
       {Cmd(DONT, kTtype) + Cmd(WONT, kNaws)},
       "",
       ""},
      {"a refused offer needs no answer", {Cmd(DONT, kEcho) + "e"}, "e", ""},
      {"a withdrawn agreement is confirmed",
       {Cmd(DO, kSga), Cmd(DONT, kSga) + "s"},
       "s",
       Cmd(WONT, kSga)},
      {"commands without options",
       {"a\xff\xf1"
        "b\xff\xf9"
        "c\xff\xf3"
        "d\xff\xf4"
        "e\xff\xf5"},
       "abcde",
       ""},
      {"Are You There is answered",
       {"a\xff\xf6"
        "b"},
       "ab",
       kAreYouThere},
      {"Are You There split after IAC",
       {"a\xff",
        "\xf6"
        "b"},
       "ab",
       kAreYouThere},
      {"Erase Character is Backspace",
       {"ab\xff\xf7"
        "c"},
       "ab\bc",
       ""},
      {"Erase Line is Ctrl-U",
       {"ab\xff\xf8"
        "c"},
       "ab\x15"
       "c",
       ""},
      {"Erase Character after CR LF", {"x\r\n\xff\xf7"}, "x\r\b", ""},
      {"a command split after IAC",
       {"a\xff", Cmd(DO, kTtype).substr(1) + "b"},
       "ab",
       Cmd(WONT, kTtype)},
      {"NAWS report split at every byte", nawsByBytes, "km", ""},
      {"an unknown subnegotiation",
       {"x" + std::string{IAC, SB, kTtype, 1, 'v', 't', IAC, SE} + "y"},
       "xy",
       ""},
      {"IAC IAC inside a subnegotiation",
       {std::string{IAC, SB, kNaws, 0, IAC, IAC, 0, 30, IAC, SE} + "!"},
       "!",
       ""},
  };
  for (const TelnetCase& t : cases) {
    SCOPED_TRACE(t.name);
    // The fixture has connected for the first case already. Later cases connect anew, so no option
    // agreed or half-read command carries over.
    if (c.caller < 0) SetUp();
    auto line = OpenTelnet();
    std::string keys;
    for (const std::string& read : t.reads) {
      WriteAll(c.caller, read);
      pollfd p{c.door, POLLIN, 0};
      // Waits for the bytes to reach the door's end; otherwise TakeAll could find nothing unread
      // and return too soon.
      poll(&p, 1, 5000);
      keys += TakeAll(*line, c.door);
    }
    EXPECT_EQ(keys, t.keys);
    // Answers also collects bytes beyond the expected count, so a needless reply fails the
    // comparison as a missing one does.
    EXPECT_EQ(Answers(c.caller, t.answers.size()), t.answers);
    EXPECT_FALSE(line->NoCarrier());
    line.reset();  // closes the door's end
    TearDown();
    // Back to -1 at both ends, so the next round calls SetUp and the fixture's own TearDown does
    // not close the caller's old number again.
    c = Connection{};
  }
}

TEST_P(SocketLineTest, NawsSizeIsNoted) {
  auto line = OpenTelnet();
  int columns = 0, rows = 0;
  EXPECT_FALSE(line->WindowSize(columns, rows));
  // The "n" follows the report in the stream, so once it has been read as a key the report before
  // it has been parsed.
  WriteAll(c.caller, Cmd(WILL, kNaws) + std::string{IAC, SB, kNaws, 0, 80, 0, 25, IAC, SE} + "n");
  EXPECT_EQ(ReadLine(*line, 1), "n");
  EXPECT_EQ(Answers(c.caller, 3), Cmd(DO, kNaws));
  ASSERT_TRUE(line->WindowSize(columns, rows));
  EXPECT_EQ(columns, 80);
  EXPECT_EQ(rows, 25);
  // A window of 255 columns carries an escaped 0xFF; a new size replaces the old.
  WriteAll(c.caller, std::string{IAC, SB, kNaws, 0, IAC, IAC, 1, 4, IAC, SE} + "k");
  EXPECT_EQ(ReadLine(*line, 1), "k");
  ASSERT_TRUE(line->WindowSize(columns, rows));
  EXPECT_EQ(columns, 255);
  // Each size is two bytes, high byte first: 0 and 255 give 255 columns, and 1 and 4 give 1 * 256
  // + 4 = 260 rows.
  EXPECT_EQ(rows, 260);
}

TEST_P(SocketLineTest, FlushKeepsTheTelnetParserInStep) {
  auto line = OpenTelnet();
  // The flush may cut the stream inside a subnegotiation: its rest must not
  // come out as keys afterwards.
  WriteAll(c.caller, "junk" + std::string{IAC, SB, kNaws, 0, 'A'});
  pollfd p{c.door, POLLIN, 0};
  // Makes sure there is something to flush; a Flush before the bytes arrived would not cut the
  // subnegotiation.
  poll(&p, 1, 5000);
  line->Flush();
  WriteAll(c.caller, std::string{'B', 0, 'C', IAC, SE} + "key");
  // Had the flush dropped bytes without parsing them, the parser would not know it was inside a
  // subnegotiation, and 'B' and 'C' would come out ahead of "key".
  EXPECT_EQ(ReadLine(*line, 3), "key");
}

TEST_P(SocketLineTest, EndOfFileIsCarrierLossAfterTheLastKeys) {
  for (bool telnet : {false, true}) {
    SCOPED_TRACE(telnet);
    if (c.caller < 0) SetUp();
    losses = 0;
    auto line = telnet ? OpenTelnet() : Open(false);
    WriteAll(c.caller, "bye");
    CloseCaller();
    EXPECT_EQ(ReadLine(*line, 3), "bye");
    line->DeliverCarrier();
    // Reading the last key must not report the loss yet. It becomes due once CharReady has looked
    // further and found the end.
    EXPECT_EQ(losses, 0);
    EXPECT_FALSE(line->CharReady());
    line->DeliverCarrier();
    EXPECT_EQ(losses, 1);
    EXPECT_TRUE(line->NoCarrier());
    // poll ignores a negative descriptor, so a line whose caller is gone cannot keep waking a
    // wait.
    EXPECT_EQ(line->PollFd(), -1);
    line->SendString("nobody there");
    line->DeliverCarrier();
    // Sending on a line already lost raises the event again, so the count goes from 1 to 2.
    EXPECT_EQ(losses, 2);
    line.reset();
    c = Connection{};
  }
}

TEST_P(SocketLineTest, WritingToAGoneCallerIsCarrierLoss) {
  auto line = Open(false);
  CloseCaller();
  // The first write may still be taken by the kernel; the ones after fail.
  for (int i = 0; i < 100 && losses == 0; ++i) {
    line->SendString(std::string(4096, 'x'));
    line->DeliverCarrier();
  }
  // The loop stops at the first loss, so 1 means that a single delivery ran the handler once.
  EXPECT_EQ(losses, 1);
  EXPECT_TRUE(line->NoCarrier());
}

TEST(SocketLine, AResetConnectionIsCarrierLoss) {
  Listener listener;
  int door = ConnectLoopback(listener.port);
  int caller = listener.Accept();
  ASSERT_GE(caller, 0);
  auto line = OpenSocketLine(door, SocketLineOptions{false});
  int losses = 0;
  line->SetCarrierHandler([&] { ++losses; });
  line->EnableCarrierEvent(true);
  line->SendString("unread");  // unread data makes close() send a reset
  // Lingering switched on with a time of 0 makes close drop the connection with a reset, so the
  // door meets an error and not an orderly end of file.
  linger hard{1, 0};
  setsockopt(caller, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  close(caller);
  pollfd p{door, POLLIN, 0};
  // Lets the reset arrive before the line is asked. poll reports errors and hang-ups even though
  // only POLLIN is requested.
  poll(&p, 1, 5000);
  EXPECT_TRUE(line->NoCarrier());
  EXPECT_FALSE(line->CharReady());
  line->DeliverCarrier();
  EXPECT_EQ(losses, 1);
}

TEST(SocketLine, OnlyAnOpenSocketIsTaken) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  TempDir tmp;
  int file = open(tmp.Write("f", "").c_str(), O_RDWR);
  // Yields a number that was valid a moment ago. Nothing may be opened between the close and the
  // loop, or the number could be in use again.
  int closed = dup(fds[0]);
  close(closed);
  for (int fd : {fds[0], file, closed, -1}) {
    SCOPED_TRACE(fd);
    try {
      OpenSocketLine(fd, SocketLineOptions{});
      ADD_FAILURE() << "taken";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.Number(), 52);
    }
  }
  for (int fd : {fds[0], fds[1], file}) close(fd);
}

TEST(ConnectLoopback, ReachesAListeningPort) {
  Listener listener;
  int door = ConnectLoopback(listener.port);
  ASSERT_GE(door, 0);
  // The flag keeps a program started by the door from inheriting the connection.
  EXPECT_NE(fcntl(door, F_GETFD) & FD_CLOEXEC, 0);
  int caller = listener.Accept();
  ASSERT_GE(caller, 0);
  auto line = OpenSocketLine(door, SocketLineOptions{false});
  WriteAll(caller, "hello");
  EXPECT_EQ(ReadLine(*line, 5), "hello");
  line->SendString("door");
  EXPECT_EQ(ReadFd(caller, 4), "door");
  // Only the caller's end is closed by hand; the door's end goes with the line.
  close(caller);
}

TEST(ConnectLoopback, FailuresAreRunTimeErrors) {
  int refusedPort;
  {
    Listener listener;
    // Keeps the number of a port that was really bound. Once the listener is gone a connection
    // there is refused, which is 57, whereas numbers outside 1 to 65535 give 52.
    refusedPort = listener.port;
  }  // nobody listens there now
  struct Case {
    int port;
    int number;
  } cases[] = {{refusedPort, 57}, {0, 52}, {65536, 52}, {-1, 52}};
  for (const Case& t : cases) {
    SCOPED_TRACE(t.port);
    try {
      // The close runs only if a connection is made against expectation, so that its descriptor
      // does not leak; a throw skips it.
      close(ConnectLoopback(t.port));
      ADD_FAILURE() << "connected";
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.Number(), t.number);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SocketLineTest, ::testing::Values(Kind::SocketPair, Kind::Loopback),
                         [](const auto& param) {
                           // Names the variants in the test output in place of an index.
                           // GoogleTest allows only letters, digits and underscores here.
                           return param.param == Kind::SocketPair ? "SocketPair" : "Loopback";
                         });

}  // namespace
}  // namespace glintra
