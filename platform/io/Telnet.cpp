#include "Telnet.h"

#include <libtelnet.h>

namespace glintra {

namespace {

// What the door agrees to: ECHO and SUPPRESS-GO-AHEAD on its side, BINARY
// both ways (all three offered at connect, BINARY asked of the caller too,
// so that a strict client passes the art's bytes above 127), NAWS and
// SUPPRESS-GO-AHEAD from the caller. libtelnet refuses every option not
// listed, and the caller's own ECHO, so the terminal never echoes what the
// door echoes already.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_NAWS, TELNET_WONT, TELNET_DO},
    {-1, 0, 0},
};

// The keys the caller's Erase Character and Erase Line stand for at the
// door's prompts: Backspace, and Ctrl-U, which takes back the whole answer.
constexpr char kEraseCharacterKey = '\b';
constexpr char kEraseLineKey = '\x15';

}  // namespace

Telnet::Telnet(std::function<void(std::string_view, Bytes)> send) : send_(std::move(send)) {
  telnet_ = telnet_init(kOptions, &Telnet::OnEvent, 0, this);
}

Telnet::~Telnet() {
  if (telnet_ != nullptr) telnet_free(telnet_);
}

void Telnet::Start() {
  if (telnet_ == nullptr) return;
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
}

void Telnet::Receive(const char* data, size_t size, std::string& out) {
  if (telnet_ == nullptr) return;
  out_ = &out;
  telnet_recv(telnet_, data, size);
  out_ = nullptr;
}

void Telnet::Send(std::string_view text) {
  if (telnet_ == nullptr || text.empty()) return;
  sendingData_ = true;
  telnet_send(telnet_, text.data(), text.size());
  sendingData_ = false;
}

bool Telnet::WindowSize(int& columns, int& rows) const {
  if (columns_ <= 0 || rows_ <= 0) return false;
  columns = columns_;
  rows = rows_;
  return true;
}

void Telnet::OnEvent(telnet_t* /*telnet*/, telnet_event_t* event, void* self) {
  auto* me = static_cast<Telnet*>(self);
  switch (event->type) {
    case TELNET_EV_DATA:
      me->Data(event->data.buffer, event->data.size);
      break;
    case TELNET_EV_SEND: {
      // libtelnet hands data over in runs, and each 0xFF of it on its own
      // as IAC IAC.
      const std::string_view bytes(event->data.buffer, event->data.size);
      Bytes kind = Bytes::Command;
      if (me->sendingData_) kind = bytes == "\xff\xff" ? Bytes::Escaped : Bytes::Data;
      me->send_(bytes, kind);
      break;
    }
    case TELNET_EV_SUBNEGOTIATION:
      me->Subnegotiation(event->sub.telopt, event->sub.buffer, event->sub.size);
      break;
    case TELNET_EV_IAC:
      me->Command(event->iac.cmd);
      break;
    default:
      break;  // answers, warnings: nothing for the door
  }
}

// Are You There gets a short line the caller can see; Erase Character and
// Erase Line become the keys the prompts take for them; every other command
// (break, interrupt, go-ahead, ...) is dropped.
void Telnet::Command(unsigned char command) {
  switch (command) {
    case TELNET_AYT:
      send_(kAreYouThereAnswer, Bytes::Command);  // an answer, not art: never paced
      break;
    case TELNET_EC:
      Key(kEraseCharacterKey);
      break;
    case TELNET_EL:
      Key(kEraseLineKey);
      break;
    default:
      break;
  }
}

void Telnet::Key(char key) {
  if (out_ == nullptr) return;
  afterCr_ = false;
  *out_ += key;
}

// The Enter key of a telnet client comes as CR NUL or CR LF: one CR here.
void Telnet::Data(const char* data, size_t size) {
  if (out_ == nullptr) return;
  for (size_t i = 0; i < size; ++i) {
    const char c = data[i];
    if (afterCr_ && (c == '\0' || c == '\n')) {
      afterCr_ = false;
      continue;
    }
    afterCr_ = c == '\r';
    *out_ += c;
  }
}

void Telnet::Subnegotiation(unsigned char option, const char* data, size_t size) {
  if (option != TELNET_TELOPT_NAWS || size < 4) return;
  const auto byte = [data](size_t i) { return static_cast<unsigned char>(data[i]); };
  columns_ = byte(0) << 8 | byte(1);
  rows_ = byte(2) << 8 | byte(3);
}

}  // namespace glintra
