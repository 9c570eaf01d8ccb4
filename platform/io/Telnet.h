// The telnet side of a socket line, over libtelnet: the door's option
// offers and answers, commands and subnegotiations taken out of what the
// caller sends, CR NUL and CR LF made one CR, IAC doubled on the way out.
// Are You There is answered with kAreYouThereAnswer; Erase Character comes
// out as Backspace (08h) and Erase Line as Ctrl-U (15h) among the caller's
// bytes.
#pragma once

#include <functional>
#include <string>
#include <string_view>

struct telnet_t;
union telnet_event_t;

namespace glintra {

class Telnet {
 public:
  // What the caller sees in answer to Are You There.
  static constexpr std::string_view kAreYouThereAnswer = "\r\n[Glintra: yes]\r\n";

  // What send is handed: the door's data, one data byte doubled (IAC
  // IAC), or the door's own negotiation.
  enum class Bytes { Data, Escaped, Command };
  // send receives every byte for the wire: escaped data and the door's
  // own negotiation.
  explicit Telnet(std::function<void(std::string_view, Bytes)> send);
  ~Telnet();
  Telnet(const Telnet&) = delete;
  Telnet& operator=(const Telnet&) = delete;

  // Sends the door's offers: WILL ECHO, WILL SUPPRESS-GO-AHEAD, WILL BINARY
  // and DO BINARY.
  void Start();
  // Bytes from the wire; the caller's data is appended to out.
  void Receive(const char* data, size_t size, std::string& out);
  // Data for the caller, escaped.
  void Send(std::string_view text);
  // The last NAWS report; false before one with both sizes arrived.
  bool WindowSize(int& columns, int& rows) const;

 private:
  static void OnEvent(telnet_t* telnet, telnet_event_t* event, void* self);
  void Data(const char* data, size_t size);
  void Command(unsigned char command);
  void Key(char key);
  void Subnegotiation(unsigned char option, const char* data, size_t size);

  std::function<void(std::string_view, Bytes)> send_;
  telnet_t* telnet_ = nullptr;
  bool sendingData_ = false;  // inside Send: what libtelnet hands over is data
  std::string* out_ = nullptr;  // where Receive puts data meanwhile
  bool afterCr_ = false;        // the last data byte was CR
  int columns_ = 0;
  int rows_ = 0;
};

}  // namespace glintra
