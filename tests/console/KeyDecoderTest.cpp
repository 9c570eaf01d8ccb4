/*
 * Feeds terminal bytes to KeyDecoder and checks the DOS keys that come out. Time is an argument of
 * both feeding and reading, so the wait that tells a lone Escape from a sequence can be tested to
 * the millisecond without sleeping. One table of sequences serves two tests, fed whole and cut at
 * every place. The other tests cover what depends on time, on settings or on input that is broken,
 * over-long or taken late.
 */
#include <gtest/gtest.h>

#include <vector>

#include "KeyDecoder.h"

namespace glintra {
namespace {

// An extended key is a zero byte and a scan code. The zero comes from the count constructor,
// because the literal "\0" would be taken as a C string of no length.
std::string Ext(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

// Every key that comes out at time nowMs.
std::vector<std::string> Drain(KeyDecoder& d, int64_t nowMs) {
  std::vector<std::string> keys;
  // An empty string means no key at this time. It can also mean that a sequence has begun and is
  // still waiting.
  for (std::string k = d.Next(nowMs); !k.empty(); k = d.Next(nowMs)) keys.push_back(k);
  return keys;
}

struct Case {
  std::string bytes;
  std::vector<std::string> keys;
};

// Both tests that use this table expect an entry's keys without the wait running out, so each
// entry must be complete in itself. A lone Escape cannot stand here.
const std::vector<Case>& TerminalSequences() {
  // Some literals are split after \x1b because a hex digit follows: "\x1ba" would be read as one
  // escape, not as ESC and a.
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
    // Read at the very time of the feed: a complete sequence must not have to wait.
    EXPECT_EQ(Drain(whole, 1000), c.keys);
    // -1 means that nothing is pending, so the entry's bytes were used up.
    EXPECT_EQ(whole.PendingTimeout(1000), -1);
  }
}

TEST(KeyDecoderTest, SequencesSplitAcrossFeedsWithinTheWait) {
  for (const auto& c : TerminalSequences()) {
    // The cut runs from after the first byte to before the last, so both parts always hold
    // something.
    for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
      SCOPED_TRACE(testing::PrintToString(c.bytes) + " cut at " + std::to_string(cut));
      KeyDecoder d;
      std::vector<std::string> keys;
      d.Feed(c.bytes.substr(0, cut), 1000);
      // At 1040 the wait of 50 that began at 1000 is still running, so a cut sequence gives
      // nothing yet. Entries with several keys may give some already, which is why both reads are
      // collected.
      for (auto& k : Drain(d, 1040)) keys.push_back(k);
      // One millisecond before the wait ends, the latest time at which the rest still joins.
      d.Feed(c.bytes.substr(cut), 1049);
      for (auto& k : Drain(d, 1049)) keys.push_back(k);
      EXPECT_EQ(keys, c.keys);
    }
  }
}

TEST(KeyDecoderTest, LoneEscapeAfterTheWait) {
  KeyDecoder d;
  d.Feed("\x1b", 100);
  // The wait is 50, so an Escape fed at 100 is due at 150: 50 are left now and 1 at 149. The key
  // comes at 150 itself, not after it.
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
  // Counted from the Escape, the wait would have ended at 50; the [ at 40 moved the end to 90. The
  // 1 at 89 moves it to 139, so the ~ at 138 is still in time and completes Home.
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
    // The new time has to settle the old bytes before the new ones are added. At 49, ESC and [A
    // would have been Up; at 50 they are three keys.
    d.Feed(c.second, 50);  // not read in between: the time still counts
    EXPECT_EQ(Drain(d, 50), c.keys);
  }
}

TEST(KeyDecoderTest, EscapeBeforeAnotherKey) {
  KeyDecoder d;
  d.Feed("\x1b\x1b", 0);
  // A second Escape shows that the first is not the start of a sequence, so the first comes at
  // once. The second starts a wait of its own and is due at 50.
  EXPECT_EQ(d.Next(0), "\x1b");
  EXPECT_EQ(d.Next(10), "");
  EXPECT_EQ(d.Next(50), "\x1b");
  d.Feed(
      "\x1b"
      "1",
      60);
  // There is no extended key for Alt-1 here, so Escape and 1 both come without a wait.
  EXPECT_EQ(Drain(d, 60), (std::vector<std::string>{"\x1b", "1"}));
}

TEST(KeyDecoderTest, PendingTimeoutIsZeroWhileKeysWait) {
  KeyDecoder d;
  EXPECT_EQ(d.PendingTimeout(0), -1);
  d.Feed("ab", 0);
  // 0 tells the caller to take a key now and not sleep.
  EXPECT_EQ(d.PendingTimeout(0), 0);
  d.Clear();
  EXPECT_EQ(d.PendingTimeout(0), -1);
  EXPECT_EQ(d.Next(0), "");
  d.Feed("\x1b[", 0);
  // Clear also forgets a sequence that has begun, so the A that follows is a letter and not the
  // end of Up.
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
      {"\xe2\x98\xba"
       "a",
       {"a"}},  // the smiley's byte is Ctrl-A: no key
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
  // Two of the three bytes are in, so the character has to wait for its last byte rather than come
  // out as broken.
  EXPECT_EQ(split.Next(0), "");
  split.Feed("\x93", 5);
  EXPECT_EQ(split.Next(5), "\xb2");
}

TEST(KeyDecoderTest, WhatEscapeBeforeAnotherKeyStandsFor) {
  using Alt = KeyDecoder::AltKeys;
  // The three lists are what the same bytes give in each mode. ESC x is Alt-X when Extended, two
  // keys when Separate and nothing when Dropped. Dropped takes away an Escape together with the
  // byte after it, so ESC ESC x leaves x. Before a known sequence only the first Escape goes and
  // Up remains; before the unknown ESC [ E the pair goes and [, E and x are read as typed.
  struct Case {
    std::string bytes;
    std::vector<std::string> extended, separate, dropped;
  } cases[] = {
      {"\x1bx", {Ext(0x2D)}, {"\x1b", "x"}, {}},
      {"\x1b"
       "1",
       {"\x1b", "1"},
       {"\x1b", "1"},
       {}},
      {"\x1b\r", {"\x1b", "\r"}, {"\x1b", "\r"}, {}},
      {"\x1b\x1b[A", {"\x1b", Ext(0x48)}, {"\x1b", Ext(0x48)}, {Ext(0x48)}},
      {"\x1b\x1b[Ex", {"\x1b", "x"}, {"\x1b", "x"}, {"[", "E", "x"}},
      {"\x1b\x1bx", {"\x1b", Ext(0x2D)}, {"\x1b", "\x1b", "x"}, {"x"}},
      {"\x1bxy", {Ext(0x2D), "y"}, {"\x1b", "x", "y"}, {"y"}},
  };
  for (const auto& c : cases) {
    for (auto [mode, want] :
         {std::pair{Alt::Extended, c.extended}, std::pair{Alt::Separate, c.separate},
          std::pair{Alt::Dropped, c.dropped}}) {
      SCOPED_TRACE(testing::PrintToString(c.bytes) + " mode " + std::to_string(int(mode)));
      KeyDecoder d;
      d.SetAltKeys(mode);
      d.Feed(c.bytes, 0);
      // Read at time 0, so in no mode does the second byte leave anything to wait for.
      EXPECT_EQ(Drain(d, 0), want);
    }
  }
}

TEST(KeyDecoderTest, UnfinishedSequencesCanBeDropped) {
  struct Case {
    std::string first, second;
    std::vector<std::string> keys;
  } cases[] = {
      {"\x1b[", "A", {"A"}},
      {"\x1b[1;5", "Cx", {"C", "x"}},
      {"\x1bO", "P", {"P"}},
      {"\x1b", "[A", {"\x1b", "[", "A"}},  // a lone Escape is still the Escape key
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.first + "|" + c.second));
    KeyDecoder d;
    d.SetDropUnfinished(true);
    // A wait other than the usual 50 shows that the setting counts: at 999 one millisecond is
    // left, and the bytes at 1000 come too late to join.
    d.SetEscapeWaitMs(1000);
    d.Feed(c.first, 0);
    EXPECT_EQ(Drain(d, 999), std::vector<std::string>{});
    EXPECT_EQ(d.PendingTimeout(999), 1);
    d.Feed(c.second, 1000);
    EXPECT_EQ(Drain(d, 1000), c.keys);
  }
}

TEST(KeyDecoderTest, OverLongSequencesAreDroppedUpToTheirFinalByte) {
  std::string params;
  // 200 times two bytes, so 400 parameter bytes.
  for (int i = 0; i < 200; ++i) params += "1;";
  // A and P would make Up and F1 after a short sequence. Here they only end the one that is being
  // dropped, and the letters around them prove that no more and no less is lost.
  const std::string bytes = "a\x1b[" + params + "Ab\x1bO" + std::string(100, '5') + "Pc";
  KeyDecoder whole;
  whole.Feed(bytes, 0);
  EXPECT_EQ(Drain(whole, 0), (std::vector<std::string>{"a", "b", "c"}));
  KeyDecoder trickle;
  std::vector<std::string> keys;
  // Fed singly, the decoder has to remember between feeds that it is dropping, or the remaining
  // digits would come out as keys.
  for (char b : bytes) {
    trickle.Feed(std::string(1, b), 0);
    for (auto& k : Drain(trickle, 0)) keys.push_back(k);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "c"}));
  // A stray byte ends the long sequence and is a key of its own.
  KeyDecoder stray;
  stray.Feed("\x1b[" + params + "\rx", 0);
  EXPECT_EQ(Drain(stray, 0), (std::vector<std::string>{"\r", "x"}));
  // A flood of parameter bytes costs no more than reading them.
  KeyDecoder flood;
  flood.Feed("\x1b[", 0);
  const std::string chunk(4096, '9');
  // 256 chunks of 4096 bytes are 1 MiB inside one sequence. The ~ then ends it, and z is the first
  // key.
  for (int i = 0; i < 256; ++i) flood.Feed(chunk, 0);
  flood.Feed("~z", 0);
  EXPECT_EQ(Drain(flood, 0), std::vector<std::string>{"z"});
}

// A read of many bytes is decoded as its keys are taken. Keys taken after
// the wait has run out are still the keys that came; only a sequence the
// bytes end in is given up. A flush drops the keys not taken yet and keeps
// a sequence that has begun.
TEST(KeyDecoderTest, KeysTakenLateAreTheKeysThatCame) {
  std::string params;
  // With 80 parameter bytes the sequence is already too long, so its A gives no Up, though a short
  // ESC [ 1 ; 5 A would.
  for (int i = 0; i < 40; ++i) params += "1;";
  KeyDecoder d;
  d.Feed("ab\x1b[Ac\x1bOPd\x1b[" + params + "Ae\x1b[", 0);
  EXPECT_EQ(d.PendingTimeout(0), 0);
  EXPECT_EQ(d.Next(0), "a");
  // At 100 the wait is long over, yet ESC [ A is Up, since all its bytes came. Only the ESC [ at
  // the end, which nothing completed, falls apart into two keys.
  EXPECT_EQ(Drain(d, 100),
            (std::vector<std::string>{"b", Ext(0x48), "c", Ext(0x3B), "d", "e", "\x1b", "["}));

  KeyDecoder flushed;
  flushed.Feed("xyz\x1b[", 0);
  EXPECT_EQ(flushed.Next(0), "x");
  // Drops y and z but not the ESC [ behind them, unlike Clear. The A at 20 is within its wait and
  // completes Up.
  flushed.ClearKeys();
  EXPECT_EQ(flushed.Next(10), "");
  flushed.Feed("A", 20);
  EXPECT_EQ(Drain(flushed, 20), std::vector<std::string>{Ext(0x48)});
}

TEST(KeyDecoderTest, MouseReports) {
  // Reports with < give code, column and row in decimal, with M for a press and m for a release.
  // The older form is three bytes, each 32 too high: @ * + are 64, 42 and 43, so code 32, column
  // 10, row 11. It has no release letter; code 3 says it, as in the # case. A report with a number
  // missing is no mouse event.
  struct Case {
    std::string bytes;
    bool mouse;
    TerminalMouse report;
  } cases[] = {
      {"\x1b[<0;10;5M", true, {0, 10, 5, false}},
      {"\x1b[<0;10;5m", true, {0, 10, 5, true}},
      {"\x1b[<32;3;4M", true, {32, 3, 4, false}},
      {"\x1b[<2;120;40M", true, {2, 120, 40, false}},
      {"\x1b[M !!", true, {0, 1, 1, false}},
      {"\x1b[M#%&", true, {3, 5, 6, true}},
      {"\x1b[M@*+", true, {32, 10, 11, false}},
      {"\x1b[<0;10M", false, {}},
      {"\x1b[<0;;5M", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    KeyDecoder d;
    d.SetMouse(true);
    // The x shows where the report ends: it must be the next key after a good report and the first
    // one after a bad one.
    d.Feed(c.bytes + "x", 0);
    DecodedKey key;
    ASSERT_TRUE(d.NextEvent(0, key));
    EXPECT_EQ(key.IsMouse, c.mouse);
    if (c.mouse) {
      EXPECT_EQ(key.Mouse.Code, c.report.Code);
      EXPECT_EQ(key.Mouse.X, c.report.X);
      EXPECT_EQ(key.Mouse.Y, c.report.Y);
      EXPECT_EQ(key.Mouse.Release, c.report.Release);
      ASSERT_TRUE(d.NextEvent(0, key));
    }
    EXPECT_EQ(key.Key, "x");
    // Without mouse reports the same bytes are no key (X10's three bytes
    // then read as typed, since nothing asked the terminal for them).
    KeyDecoder off;
    off.Feed(c.bytes.substr(0, 3) == "\x1b[<" ? c.bytes + "x" : "x", 0);
    EXPECT_EQ(Drain(off, 0), std::vector<std::string>{"x"});
  }
}

TEST(KeyDecoderTest, ATableOfItsOwnReplacesTheBuiltInOne) {
  KeyDecoder d;
  // The table holds whole sequences and replaces the built-in ones, so ESC [ A and ESC [ 1 ~ give
  // nothing below. Modifiers no longer fall back to the base key either: 1;5D is listed and found,
  // 1;5C is not. ESC A is found here before the Dropped mode applies, while ESC x, which is not
  // listed, is dropped.
  d.SetKeyTable({{"\x1bOA", Ext(0x48)},
                 {"\x1b[1;5D", Ext(0x73)},
                 {"\x1b[24~", Ext(0x86)},
                 {"\x1b"
                  "A",
                  Ext(0x48)}});
  d.SetAltKeys(KeyDecoder::AltKeys::Dropped);
  struct Case {
    std::string bytes;
    std::vector<std::string> keys;
  } cases[] = {
      {"\x1bOA", {Ext(0x48)}},
      {"\x1b[A", {}},
      {"\x1b[1;5D", {Ext(0x73)}},
      {"\x1b[1;5C", {}},
      {"\x1b[24~", {Ext(0x86)}},
      {"\x1b[1~", {}},
      {"\x1b"
       "A",
       {Ext(0x48)}},
      {"\x1bx", {}},
      {"q", {"q"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    // One decoder takes all the cases in turn, so bytes left over from one would spoil the next.
    d.Feed(c.bytes, 0);
    EXPECT_EQ(Drain(d, 0), c.keys);
  }
}

}  // namespace
}  // namespace glintra
