#include <gtest/gtest.h>

#include <vector>

#include "KeyDecoder.h"

namespace glintra {
namespace {

std::string Ext(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

// Every key that comes out at time nowMs.
std::vector<std::string> Drain(KeyDecoder& d, int64_t nowMs) {
  std::vector<std::string> keys;
  for (std::string k = d.Next(nowMs); !k.empty(); k = d.Next(nowMs)) keys.push_back(k);
  return keys;
}

struct Case {
  std::string bytes;
  std::vector<std::string> keys;
};

const std::vector<Case>& TerminalSequences() {
  static const std::vector<Case> cases = {
      {"a", {"a"}},
      {"\r", {"\r"}},
      {"\x01", {"\x01"}},
      {"\x7f", {"\x08"}},
      {"\xb0", {"\xb0"}},
      // xterm function keys
      {"\x1bOP", {Ext(0x3B)}},
      {"\x1bOQ", {Ext(0x3C)}},
      {"\x1bOR", {Ext(0x3D)}},
      {"\x1bOS", {Ext(0x3E)}},
      {"\x1b[15~", {Ext(0x3F)}},
      {"\x1b[17~", {Ext(0x40)}},
      {"\x1b[18~", {Ext(0x41)}},
      {"\x1b[19~", {Ext(0x42)}},
      {"\x1b[20~", {Ext(0x43)}},
      {"\x1b[21~", {Ext(0x44)}},
      // VT220 style F1-F4
      {"\x1b[11~", {Ext(0x3B)}},
      {"\x1b[12~", {Ext(0x3C)}},
      {"\x1b[13~", {Ext(0x3D)}},
      {"\x1b[14~", {Ext(0x3E)}},
      // Linux console F1-F5
      {"\x1b[[A", {Ext(0x3B)}},
      {"\x1b[[B", {Ext(0x3C)}},
      {"\x1b[[C", {Ext(0x3D)}},
      {"\x1b[[D", {Ext(0x3E)}},
      {"\x1b[[E", {Ext(0x3F)}},
      // cursor keys, normal and application mode
      {"\x1b[A", {Ext(0x48)}},
      {"\x1b[B", {Ext(0x50)}},
      {"\x1b[C", {Ext(0x4D)}},
      {"\x1b[D", {Ext(0x4B)}},
      {"\x1bOA", {Ext(0x48)}},
      {"\x1bOB", {Ext(0x50)}},
      {"\x1bOC", {Ext(0x4D)}},
      {"\x1bOD", {Ext(0x4B)}},
      // editing keys
      {"\x1b[H", {Ext(0x47)}},
      {"\x1b[1~", {Ext(0x47)}},
      {"\x1bOH", {Ext(0x47)}},
      {"\x1b[7~", {Ext(0x47)}},
      {"\x1b[F", {Ext(0x4F)}},
      {"\x1b[4~", {Ext(0x4F)}},
      {"\x1bOF", {Ext(0x4F)}},
      {"\x1b[8~", {Ext(0x4F)}},
      {"\x1b[5~", {Ext(0x49)}},
      {"\x1b[6~", {Ext(0x51)}},
      {"\x1b[2~", {Ext(0x52)}},
      {"\x1b[3~", {Ext(0x53)}},
      {"\x1b[Z", {Ext(0x0F)}},
      // modified keys give the base key
      {"\x1b[1;5A", {Ext(0x48)}},
      {"\x1b[1;2P", {Ext(0x3B)}},
      {"\x1b[3;2~", {Ext(0x53)}},
      {"\x1b[15;5~", {Ext(0x3F)}},
      {"\x1bO2Q", {Ext(0x3C)}},
      // Alt-letter, either case
      {"\x1bx", {Ext(0x2D)}},
      {"\x1bX", {Ext(0x2D)}},
      {"\x1bn", {Ext(0x31)}},
      {"\x1bq", {Ext(0x10)}},
      {"\x1b"
       "a",
       {Ext(0x1E)}},
      {"\x1bz", {Ext(0x2C)}},
      {"\x1bm", {Ext(0x32)}},
      {"\x1bp", {Ext(0x19)}},
      // unknown sequences are swallowed whole
      {"\x1b[99~x", {"x"}},
      {"\x1b[Ex", {"x"}},
      {"\x1b[?1;2cx", {"x"}},
      {"\x1b[[Zx", {"x"}},
      {"\x1bOxy", {"y"}},
      // several keys in one read
      {"ab\x1b[Ac", {"a", "b", Ext(0x48), "c"}},
      {"\x1b[A\x1b[B", {Ext(0x48), Ext(0x50)}},
  };
  return cases;
}

TEST(KeyDecoderTest, TerminalSequencesGiveDosKeys) {
  for (const auto& c : TerminalSequences()) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    KeyDecoder whole;
    whole.Feed(c.bytes, 1000);
    EXPECT_EQ(Drain(whole, 1000), c.keys);
    EXPECT_EQ(whole.PendingTimeout(1000), -1);
  }
}

TEST(KeyDecoderTest, SequencesSplitAcrossFeedsWithinTheWait) {
  for (const auto& c : TerminalSequences()) {
    for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
      SCOPED_TRACE(testing::PrintToString(c.bytes) + " cut at " + std::to_string(cut));
      KeyDecoder d;
      std::vector<std::string> keys;
      d.Feed(c.bytes.substr(0, cut), 1000);
      for (auto& k : Drain(d, 1040)) keys.push_back(k);
      d.Feed(c.bytes.substr(cut), 1049);
      for (auto& k : Drain(d, 1049)) keys.push_back(k);
      EXPECT_EQ(keys, c.keys);
    }
  }
}

TEST(KeyDecoderTest, LoneEscapeAfterTheWait) {
  KeyDecoder d;
  d.Feed("\x1b", 100);
  EXPECT_EQ(d.PendingTimeout(100), 50);
  EXPECT_EQ(d.Next(149), "");
  EXPECT_EQ(d.PendingTimeout(149), 1);
  EXPECT_EQ(d.Next(150), "\x1b");
  EXPECT_EQ(d.Next(150), "");
  EXPECT_EQ(d.PendingTimeout(150), -1);
}

TEST(KeyDecoderTest, EachByteRestartsTheWait) {
  KeyDecoder d;
  d.Feed("\x1b", 0);
  d.Feed("[", 40);
  EXPECT_EQ(d.Next(89), "");
  d.Feed("1", 89);
  d.Feed("~", 138);
  EXPECT_EQ(d.Next(138), Ext(0x47));
}

TEST(KeyDecoderTest, BytesAfterTheWaitAreKeysOfTheirOwn) {
  struct Late {
    std::string first, second;
    std::vector<std::string> keys;
  } cases[] = {
      {"\x1b", "[A", {"\x1b", "[", "A"}},
      {"\x1b", "x", {"\x1b", "x"}},
      {"\x1b[", "A", {"\x1b", "[", "A"}},
      {"\x1bO", "P", {Ext(0x18), "P"}},  // ESC O that stops is Alt-O
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.first + "|" + c.second));
    KeyDecoder d;
    d.Feed(c.first, 0);
    d.Feed(c.second, 50);  // not read in between: the time still counts
    EXPECT_EQ(Drain(d, 50), c.keys);
  }
}

TEST(KeyDecoderTest, EscapeBeforeAnotherKey) {
  KeyDecoder d;
  d.Feed("\x1b\x1b", 0);
  EXPECT_EQ(d.Next(0), "\x1b");
  EXPECT_EQ(d.Next(10), "");
  EXPECT_EQ(d.Next(50), "\x1b");
  d.Feed(
      "\x1b"
      "1",
      60);
  EXPECT_EQ(Drain(d, 60), (std::vector<std::string>{"\x1b", "1"}));
}

TEST(KeyDecoderTest, PendingTimeoutIsZeroWhileKeysWait) {
  KeyDecoder d;
  EXPECT_EQ(d.PendingTimeout(0), -1);
  d.Feed("ab", 0);
  EXPECT_EQ(d.PendingTimeout(0), 0);
  d.Clear();
  EXPECT_EQ(d.PendingTimeout(0), -1);
  EXPECT_EQ(d.Next(0), "");
  d.Feed("\x1b[", 0);
  d.Clear();
  d.Feed("A", 10);
  EXPECT_EQ(d.Next(10), "A");
}

TEST(KeyDecoderTest, Utf8CharactersBecomeCodePage437) {
  struct U {
    std::string bytes;
    std::vector<std::string> keys;
  } cases[] = {
      {"\xc3\xa9", {"\x82"}},      // e acute
      {"\xe2\x96\x91", {"\xb0"}},  // light shade
      {"\xe2\x82\xac"
       "a",
       {"a"}},  // the euro sign has no byte: dropped
      {"\xc3"
       "a",
       {"\xc3", "a"}},  // broken sequence: bytes as they are
      {"\xc3\xa9\x1b[A", {"\x82", Ext(0x48)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    KeyDecoder d;
    d.SetUtf8(true);
    d.Feed(c.bytes, 0);
    EXPECT_EQ(Drain(d, 0), c.keys);
  }
  KeyDecoder split;
  split.SetUtf8(true);
  split.Feed("\xe2\x96", 0);
  EXPECT_EQ(split.Next(0), "");
  split.Feed("\x93", 5);
  EXPECT_EQ(split.Next(5), "\xb2");
}

}  // namespace
}  // namespace glintra
