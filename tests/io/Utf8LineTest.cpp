#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Cp437.h"
#include "IoTestSupport.h"
#include "Line.h"

namespace glintra {
namespace {

using namespace std::string_literals;

// A UTF-8 caller on a socket without telnet: the caller's end is `caller`.
class Utf8LineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    caller = sv[1];
    line = WithUtf8(OpenSocketLine(sv[0], SocketLineOptions{false}));
    line->SetCarrierHandler([this] { ++losses; });
    line->EnableCarrierEvent(true);
  }
  void TearDown() override {
    line.reset();
    if (caller >= 0) close(caller);
  }
  void Write(const std::string& bytes) {
    ASSERT_EQ(write(caller, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Everything the line gives for what the caller wrote so far.
  std::string Keys() {
    pollfd p{line->PollFd(), POLLIN, 0};
    poll(&p, 1, 5000);
    std::string got;
    while (line->CharReady()) got += static_cast<char>(line->ReadChar());
    return got;
  }
  int caller = -1;
  std::unique_ptr<Line> line;
  int losses = 0;
};

TEST_F(Utf8LineTest, CodePage437GoesOutAsUtf8) {
  struct Case {
    const char* name;
    std::string cp437;
    std::string utf8;
  } cases[] = {
      {"ASCII", "Hello, caller!", "Hello, caller!"},
      {"box and shade", "\xc9\xcd\xbb\xb3\xb0\xb1\xb2\xdb", "╔═╗│░▒▓█"},
      {"letters", "\x82\x94\x9a\xe1", "éöÜß"},
      {"controls stay", "\x1b[1;37m\r\n\b\x07\t\f"s + '\0', "\x1b[1;37m\r\n\b\x07\t\f"s + '\0'},
      {"other controls show their glyphs", "\x01\x0e\x10\x1a\x7f", "☺♫►→⌂"},
      {"0xFF is the no-break space", "\xff", "\xc2\xa0"},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    line->SendString(t.cp437);
    EXPECT_EQ(ReadFd(caller, t.utf8.size()), t.utf8);
  }
}

TEST_F(Utf8LineTest, Utf8ComesInAsCodePage437) {
  struct Case {
    const char* name;
    std::vector<std::string> reads;
    std::string keys;
  } cases[] = {
      {"ASCII", {"abc\r"}, "abc\r"},
      {"two-byte letters", {"é ñ"}, "\x82 \xa4"},
      {"three-byte box", {"─┼"}, "\xc4\xc5"},
      {"split after the lead", {"\xe2", "\x94\x80"}, "\xc4"},
      {"split at every byte", {"\xe2", "\x96", "\x91", "x"}, "\xb0x"},
      {"not in code page 437", {"a€b😀c"}, "abc"},
      {"stray continuation bytes",
       {"a\x80\xbf"
        "b"},
       "ab"},
      {"impossible bytes",
       {"a\xc0\xc1\xf5\xff"
        "b"},
       "ab"},
      {"overlong NUL and slash",
       {"a\xc0\x80\xe0\x80\xaf"
        "b"},
       "ab"},
      {"surrogate",
       {"a\xed\xa0\x80"
        "b"},
       "ab"},
      {"sequence cut by ASCII", {"\xe2\x94", "q"}, "q"},
      {"sequence cut by a new lead", {"\xe2\x94\xc3\xa9"}, "\x82"},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    std::string keys;
    for (const std::string& read : t.reads) {
      Write(read);
      keys += Keys();
    }
    EXPECT_EQ(keys, t.keys);
  }
}

TEST_F(Utf8LineTest, EveryByteComesBackAsItself) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  line->SendString(all);
  // What the caller's terminal received, typed back at the door.
  std::string utf8;
  for (;;) {
    pollfd p{caller, POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) break;
    char buf[1024];
    ssize_t n = read(caller, buf, sizeof buf);
    if (n <= 0) break;
    utf8.append(buf, static_cast<size_t>(n));
  }
  Write(utf8);
  EXPECT_EQ(ReadLine(*line, all.size()), all);
}

// The line sends each byte's ready-made sequence. It must give exactly what
// encoding the byte on its own gives: the byte itself for ASCII and the
// controls the local screen acts on (NUL, BEL, BS, TAB, LF, FF, CR, ESC),
// the UTF-8 of its code page 437 glyph for every other byte. Each byte alone,
// then all of them in runs long enough to need room the line does not keep.
TEST_F(Utf8LineTest, EveryByteGoesOutAsItsGlyphEncodedOnItsOwn) {
  auto encoded = [](unsigned char b) {
    const bool itself = b < 0x80 && b != 0x7F &&
                        (b >= 0x20 || b == 0x00 || b == 0x07 || b == 0x08 || b == 0x09 ||
                         b == 0x0A || b == 0x0C || b == 0x0D || b == 0x1B);
    std::string out;
    if (itself) {
      out += static_cast<char>(b);
    } else {
      AppendUtf8(out, Cp437ToUnicode(b));
    }
    return out;
  };
  std::string all, allEncoded;
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const std::string want = encoded(static_cast<unsigned char>(b));
    line->SendString(std::string(1, static_cast<char>(b)));
    EXPECT_EQ(ReadFd(caller, want.size()), want);
    all += static_cast<char>(b);
    allEncoded += want;
  }
  for (size_t times : {1, 3, 100}) {
    SCOPED_TRACE(times);
    std::string text, want;
    for (size_t i = 0; i < times; ++i) {
      text += all;
      want += allEncoded;
    }
    line->SendString(text);
    EXPECT_EQ(ReadFd(caller, want.size()), want);
  }
  EXPECT_EQ(Cp437ToUtf8(all), [&] {
    std::string glyphs;
    for (unsigned char b : all) AppendUtf8(glyphs, Cp437ToUnicode(b));
    return glyphs;
  }()) << "the local screen's own text of every glyph";
}

// The text goes through four bytes a round and the rest one by one: every
// length up to two rounds and a remainder, glyphs of one, two and three
// bytes mixed, comes out whole and in order.
TEST_F(Utf8LineTest, TextsOfEveryShortLengthGoOutWhole) {
  const std::string mixed = "a\xb0\x1b[\x01\x81\xdb\r\n\x7f\xe9";
  for (size_t length = 0; length <= mixed.size(); ++length) {
    SCOPED_TRACE(length);
    std::string want;
    for (size_t i = 0; i < length; ++i) {
      const unsigned char b = static_cast<unsigned char>(mixed[i]);
      if (b == 'a' || b == '[' || b == 0x1b || b == '\r' || b == '\n') {
        want += static_cast<char>(b);
      } else {
        AppendUtf8(want, Cp437ToUnicode(b));
      }
    }
    line->SendString(mixed.substr(0, length) + "|");
    EXPECT_EQ(ReadFd(caller, want.size() + 1), want + "|");
  }
}

TEST_F(Utf8LineTest, CarrierLossAndFlushPassThrough) {
  Write("\xe2\x94");  // half a character, then a flush: it is forgotten
  Keys();
  line->Flush();
  Write("\x80z");
  EXPECT_EQ(Keys(), "z");
  close(caller);
  caller = -1;
  EXPECT_FALSE(line->CharReady());
  line->DeliverCarrier();
  EXPECT_EQ(losses, 1);
  EXPECT_TRUE(line->NoCarrier());
  line->EnableCarrierEvent(false);
  line->SendString("gone");
  line->DeliverCarrier();
  EXPECT_EQ(losses, 1);
}

}  // namespace
}  // namespace glintra
