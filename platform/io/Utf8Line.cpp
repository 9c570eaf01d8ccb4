// A line to a caller whose terminal speaks UTF-8: code page 437 out as the
// UTF-8 of the glyphs the local screen shows, UTF-8 in as code page 437.
// Nothing above the line knows the difference.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>

#include "Cp437.h"
#include "Line.h"

namespace glintra {

namespace {

// Bytes the local screen's interpreter acts on rather than draws: they go
// out as themselves, so the caller's terminal acts on them too.
constexpr bool IsControl(unsigned char b) {
  switch (b) {
    case 0x00:
    case 0x07:
    case 0x08:
    case 0x09:
    case 0x0A:
    case 0x0C:
    case 0x0D:
    case 0x1B:
      return true;
    default:
      return false;
  }
}

// What each byte goes out as: itself for ASCII and the controls above, the
// UTF-8 of its glyph for the rest. Made by the compiler, so that it is
// shared by every door like the code.
constexpr std::array<Utf8Glyph, 256> kOutTable = [] {
  std::array<Utf8Glyph, 256> t{};
  for (int b = 0; b < 256; ++b) {
    const auto c = static_cast<unsigned char>(b);
    if (c < 0x80 && (c >= 0x20 || IsControl(c)) && c != 0x7F) {
      t[c] = {{static_cast<char>(c), 0, 0}, 1};
    } else {
      t[c] = kCp437Utf8Glyphs[c];
    }
  }
  return t;
}();

// Where a glyph's length byte sits in the four bytes of its table entry
// taken as one word.
constexpr int kSizeShift = std::endian::native == std::endian::little ? 24 : 0;

// Appends the sequence of byte c at end (four bytes written, its length
// byte riding along to be written over by the next) and returns the new
// end. The entry is taken as one word, whose length comes from the
// register rather than read back after the store.
inline char* PutGlyph(char* end, char c) {
  uint32_t word;
  std::memcpy(&word, &kOutTable[static_cast<unsigned char>(c)], sizeof word);
  std::memcpy(end, &word, sizeof word);
  return end + ((word >> kSizeShift) & 0xFF);
}

// UTF-8 decoding one byte at a time. A character completes when its last
// byte arrives; malformed bytes (stray continuations, overlong forms,
// surrogates, leads that cannot start a character) are dropped.
class Utf8Decoder {
 public:
  // The code point b completes, or -1 when none (yet).
  long Feed(unsigned char b) {
    if (need_ > 0) {
      if ((b & 0xC0) == 0x80 && b >= low_ && b <= high_) {
        code_ = code_ << 6 | (b & 0x3F);
        low_ = 0x80;
        high_ = 0xBF;
        if (--need_ == 0) return static_cast<long>(code_);
        return -1;
      }
      need_ = 0;  // the sequence broke off: b starts afresh
    }
    if (b < 0x80) return b;
    low_ = 0x80;
    high_ = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      need_ = 1;
      code_ = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need_ = 2;
      code_ = b & 0x0F;
      if (b == 0xE0) low_ = 0xA0;   // no overlong forms
      if (b == 0xED) high_ = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      need_ = 3;
      code_ = b & 0x07;
      if (b == 0xF0) low_ = 0x90;
      if (b == 0xF4) high_ = 0x8F;  // nothing past U+10FFFF
    }
    return -1;
  }
  void Reset() { need_ = 0; }

 private:
  int need_ = 0;
  unsigned long code_ = 0;
  unsigned char low_ = 0x80, high_ = 0xBF;  // range of the next continuation byte
};

class Utf8Line : public Line {
 public:
  explicit Utf8Line(std::unique_ptr<Line> inner) : inner_(std::move(inner)) {
    // Losses of the inner line are handed on by this line's own event.
    inner_->SetCarrierHandler([this] { RaiseCarrierLost(); });
    inner_->EnableCarrierEvent(true);
  }
  ~Utf8Line() override { inner_->SetCarrierHandler(nullptr); }

  void Close() override {
    inner_->Close();
    Pass();
  }
  void Flush() override {
    inner_->Flush();
    Pass();
    ready_.clear();
    decoder_.Reset();
  }
  bool CharReady() override {
    Pump();
    return !ready_.empty();
  }
  int ReadChar() override {
    Pump();
    if (ready_.empty()) return 0;
    const unsigned char b = ready_.front();
    ready_.pop_front();
    return b;
  }
  bool ReadWaiting(std::string& out) override {
    const size_t before = out.size();
    out.append(ready_.begin(), ready_.end());
    ready_.clear();
    raw_.clear();
    if (inner_->ReadWaiting(raw_)) Decode(raw_, out);
    Pass();
    return out.size() > before;
  }
  bool NoCarrier() override {
    const bool down = inner_->NoCarrier();
    Pass();
    return down;
  }
  void SendString(std::string_view text) override {
    // Each byte's sequence goes in with one four-byte copy, four bytes of
    // the text a round.
    const size_t room = text.size() * 3 + 1;
    if (room > outSize_) {
      out_ = std::make_unique_for_overwrite<char[]>(room);
      outSize_ = room;
    }
    char* end = out_.get();
    const char* in = text.data();
    const char* const last = in + text.size();
    for (; last - in >= 4; in += 4) {
      end = PutGlyph(end, in[0]);
      end = PutGlyph(end, in[1]);
      end = PutGlyph(end, in[2]);
      end = PutGlyph(end, in[3]);
    }
    for (; in < last; ++in) end = PutGlyph(end, *in);
    inner_->SendString(std::string_view(out_.get(), static_cast<size_t>(end - out_.get())));
    // A long text (an animation sent whole) does not keep its room.
    if (outSize_ > kKeptRoom) {
      out_.reset();
      outSize_ = 0;
    }
    Pass();
  }
  int PollFd() const override { return inner_->PollFd(); }
  bool WindowSize(int& columns, int& rows) const override {
    return inner_->WindowSize(columns, rows);
  }
  void SetClock(Clock* clock) override { inner_->SetClock(clock); }
  void SetSendWatch(std::function<void()> watch) override {
    inner_->SetSendWatch(std::move(watch));
  }
  void SendWithoutWaiting() override { inner_->SendWithoutWaiting(); }
  void HoldOutput() override { inner_->HoldOutput(); }
  bool OutputPending() const override { return inner_->OutputPending(); }
  int OutputFd() const override { return inner_->OutputFd(); }
  int64_t OutputDueMs() const override { return inner_->OutputDueMs(); }
  void DrainOutput() override {
    inner_->DrainOutput();
    Pass();
  }
  void Hurry() override {
    inner_->Hurry();
    Pass();
  }
  // Each byte the door sends is one UTF-8 character on the wire.
  void SetPace(int bps, PaceUnit) override { inner_->SetPace(bps, PaceUnit::Utf8Character); }
  void EndOfScreen() override { inner_->EndOfScreen(); }
  int CarrierCheckMs() const override { return inner_->CarrierCheckMs(); }

 private:
  // Decodes what the inner line holds until a character is complete.
  void Pump() {
    std::string cp437;
    while (ready_.empty() && inner_->CharReady()) {
      raw_.clear();
      if (!inner_->ReadWaiting(raw_)) break;
      cp437.clear();
      Decode(raw_, cp437);
      ready_.insert(ready_.end(), cp437.begin(), cp437.end());
    }
    Pass();
  }
  // UTF-8 in, code page 437 out (characters it lacks are dropped).
  void Decode(const std::string& utf8, std::string& out) {
    for (char c : utf8) {
      const long code = decoder_.Feed(static_cast<unsigned char>(c));
      if (code < 0) continue;
      if (code < 0x80) {
        out += static_cast<char>(code);
        continue;
      }
      const int b = UnicodeToCp437(static_cast<char32_t>(code));
      if (b >= 0) out += static_cast<char>(b);
    }
  }
  void Pass() { inner_->DeliverCarrier(); }

  // Room kept between sends for the UTF-8 of a text (a screen's line fits).
  static constexpr size_t kKeptRoom = 16 * 1024;

  std::unique_ptr<Line> inner_;
  std::unique_ptr<char[]> out_;
  size_t outSize_ = 0;
  Utf8Decoder decoder_;
  std::deque<unsigned char> ready_;
  std::string raw_;  // what the inner line gave, before decoding
};

}  // namespace

std::unique_ptr<Line> WithUtf8(std::unique_ptr<Line> inner) {
  return std::make_unique<Utf8Line>(std::move(inner));
}

}  // namespace glintra
